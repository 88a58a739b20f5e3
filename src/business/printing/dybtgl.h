#pragma once

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFormdybtgl;
}

// The exam-sheet header settings: the name and address printed at the head of every
// exam sheet. An MDI child that frees itself when closed.
class TFormdybtgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormdybtgl(QWidget *parent = nullptr);
    ~TFormdybtgl() override;

    QGroupBox *GroupBox1;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TFormdybtgl *ui;
    bool m_shown = false;
};
