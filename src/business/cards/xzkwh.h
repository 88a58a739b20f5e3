#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFormxzkwh;
}

// New card stock rows, one after another until "返回".
class TFormxzkwh : public QDialog {
    Q_OBJECT
public:
    explicit TFormxzkwh(QWidget *parent = nullptr);
    ~TFormxzkwh() override;

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

private:
    std::unique_ptr<Ui::TFormxzkwh> ui;
};
