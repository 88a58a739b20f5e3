#pragma once

#include "rights.h"
#include "screens/screen.h"

#include "ui_yhsqglfm.h"

class Dataset;

// The rights editor (MDI child): top menus, their items and the rights the chosen
// operator holds, through the shared datasets funk, subfunk and yhgrant.
class Tyhsqglfm : public Screen, public Ui::Tyhsqglfm {
    Q_OBJECT
public:
    // Components (from yhsqglfm.ui):
    //   Label6            用户授权管理
    //   Label4, ComboBox1 代号 — the operator's code
    //   Label3, Edit1     姓名 — the operator's name
    //   Label1, Look1     主要功能 — the top menus (funk)
    //   Label5, look3     相关子功能 — the items of the current top menu (subfunk)
    //   Label2, Look2     当前使用功能 — the rights the operator holds (yhgrant)
    //   SB1               &S  授 权
    //   sb2               &A 全部授权
    //   SB3                撤 消   &Q
    //   SB4               全部撤消 &N
    //   BitBtn1           关闭[&C]
    //   Label7            注：权限设置好后，请重新登录系统！
    explicit Tyhsqglfm(Tdbhouse &data, QWidget *parent = nullptr);

    // The list that last had the focus; it decides what "授权" grants.
    enum class ActiveList { None, Menus, Items, Granted };
    ActiveList activeList() const { return m_active; }

public slots:
    void FormShow() override;
    void ComboBox1Change();
    void ComboBox1Exit();
    void Look1Enter();
    void look3Enter();
    void Look2Enter();
    void SB1Click();
    void Look1DblClick();
    void look3DblClick();
    void SB3Click();
    void Look2DblClick();
    void SB4Click();
    void sb2Click();
    void BitBtn1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString chosenCode() const;
    // The operator chosen, as it was read when chosen.
    rights::Grantee chosenGrantee() const;
    void markActive(ActiveList list);
    void setGranting(bool granting);
    // Grants the current top menu (items: false) or the current item with its top menu.
    void grant(bool item);
    // Withdraws the current right; protectedAsBox: the super user's refusal as a "提示" box.
    void withdraw(bool protectedAsBox);
    bool reloadGranted();

    ActiveList m_active = ActiveList::None;
    rights::Grantee m_grantee; // the operator last chosen, as read then
};
