#pragma once

#include <QWidget>

#include <memory>

class QTimer;

namespace Ui {
class TFormzxbz;
}

// The support dialog: the program's name, version and where to report problems, and the
// update button, which only animates its progress bar.
class TFormzxbz : public QWidget {
    Q_OBJECT
public:
    explicit TFormzxbz(QWidget *parent = nullptr);
    ~TFormzxbz() override;

    // What the update button says at the end: that nothing was upgraded.
    static QString noUpgradeMessage();

public slots:
    void BitBtn6Click();
    void BitBtn3Click();

private:
    void nextUpdateStep();

    std::unique_ptr<Ui::TFormzxbz> ui;
    QTimer *m_step;
    int m_stepIndex = 0;
};
