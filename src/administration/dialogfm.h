#pragma once

#include "screens/screen.h"

#include "ui_dialogfm.h"

// Asks for the password of an operator row being saved. "确定" accepts, "取消" rejects.
class TDialogfm : public ScreenDialog, public Ui::TDialogfm {
    Q_OBJECT
public:
    // Components (from dialogfm.ui):
    //   l1, Edit1      请输入密码 — the password
    //   Label1         提示：密码为数字,且最长不超过7位！
    //   BitBtn1        确定 — enabled while a password is typed
    //   BitBtn2        取消
    explicit TDialogfm(Tdbhouse &data, QWidget *parent = nullptr);

    // The password typed, however the dialog was closed.
    QString password() const { return Edit1->text(); }

public slots:
    void Edit1KeyPress();
    void BitBtn1Click();
    void BitBtn2Click();
};
