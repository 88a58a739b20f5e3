#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFormxgkye;
}

// "修改体检卡金额": new recharge and charge totals for one card. "确定" closes with Yes once
// both totals are numbers, "返回" with No; the opening screen writes them.
class TFormxgkye : public QDialog {
    Q_OBJECT
public:
    explicit TFormxgkye(QWidget *owner = nullptr);
    ~TFormxgkye() override;

    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QLabel *Label5;
    QLineEdit *Edit5;
    QLabel *Label3;
    QLineEdit *Edit3;
    QLabel *Label4;
    QLineEdit *Edit4;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFormxgkye> ui;
};
