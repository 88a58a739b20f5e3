#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TDialogfm;
}

// Asks for the password of an operator row being saved. "确定" accepts, "取消" rejects.
class TDialogfm : public QDialog {
    Q_OBJECT
public:
    explicit TDialogfm(QWidget *parent = nullptr);
    ~TDialogfm() override;

    QLabel *l1;
    QLineEdit *Edit1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QLabel *Label1;

public slots:
    void Edit1KeyPress();
    void BitBtn1Click();
    void BitBtn2Click();

private:
    std::unique_ptr<Ui::TDialogfm> ui;
};
