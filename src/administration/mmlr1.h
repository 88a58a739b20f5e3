#pragma once

#include "screens/screen.h"

#include "ui_mmlr1.h"

// What the password dialog hands back.
struct PasswordChange {
    QString oldPassword;
    QString newPassword;
};

// Takes the old password, the new one and its confirmation. On "确定" with every check
// passed it keeps them as entered() and accepts.
class Tmmlr1_fm : public ScreenDialog, public Ui::Tmmlr1_fm {
    Q_OBJECT
public:
    // Components (from mmlr1.ui):
    //   Label1, Edit1  请输入你的旧密码: — the old password
    //   Label3, Edit2  请确认你的新密码: — the new password
    //   Label2, Edit3  请确认你的新密码: — the new password again
    //   Label4         提示：密码为数字,且最长不超过7位！
    //   BitBtn1        确定
    //   StatusBar1     (status bar)
    explicit Tmmlr1_fm(Tdbhouse &data, QWidget *parent = nullptr);

    // The passwords confirmed with "确定"; empty until then.
    PasswordChange entered() const { return m_entered; }

public slots:
    void Edit1KeyPress();
    void Edit2KeyPress();
    void BitBtn1Click();

private:
    PasswordChange m_entered;
};
