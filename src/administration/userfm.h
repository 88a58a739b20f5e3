#pragma once

#include "operators.h"
#include "screens/screen.h"

#include "ui_userfm.h"

class QAction;
class QMenu;
class QTimer;

// The operator screen (MDI child): add, change, delete, rename and change passwords of
// the operators of userk, listed through the shared dataset quserk.
class Tuserfm : public Screen, public Ui::Tuserfm {
    Q_OBJECT
public:
    // Components (from userfm.ui):
    //   spSkinButton1   新增
    //   spSkinButton2   修改 — clicks BitBtn2
    //   spSkinButton3   删除 — clicks BitBtn3
    //   spSkinButton4   取消 — clicks BitBtn6
    //   spSkinButton5   保存 — clicks BitBtn1
    //   spSkinButton6   密码修改 — clicks BitBtn7
    //   spSkinButton7   返回 — clicks BitBtn4
    //   Label1, DBEdit1 用户代号: — the code (dm)
    //   Label2, DBEdit2 用户姓名: — the name (loginuser)
    //   BitBtn8         修改姓名
    //   Label3, DBEdit3 用户ID — two characters (userid)
    //   Label4          注：用户ID号不能有重复！
    //   Label5          admin用户是系统默认用户,用户代号不能删除和修改，密码可以修改
    //   Label6          输入用户ID后请直接回车或点上面的“保存”按钮！
    //   DBGrid1         the operators
    //   Panel1          hidden panel of the buttons the tool buttons click:
    //     BitBtn5 新增&I, BitBtn2 修改&E, BitBtn3 删除&D, BitBtn6 取消&U, BitBtn1 保存&S,
    //     BitBtn7 密码修改, BitBtn4 关闭&X
    explicit Tuserfm(Tdbhouse &data, QWidget *parent = nullptr);

    enum class Mode { Browse, Add, Modify };
    Mode mode() const { return m_mode; }
    // Whether an addition or a change waits for "保存".
    bool isPending() const { return m_mode == Mode::Add || m_changed; }
    // The code of the operator row last clicked, trimmed and upper-cased.
    QString clickedUserCode() const { return m_clickedUserCode; }

    QMenu *PopupMenu1; // the list's popup menu
    QAction *N1;       // 密码修改
    QTimer *Timer1;    // 500 ms after the show: cancel, resting on the first operator

public slots:
    void FormShow() override;
    void Timer1Timer();
    void spSkinButton1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn6Click();
    void BitBtn1Click();
    void N1Click();
    void BitBtn8Click();
    void DBGrid1CellClick(int row);
    void DBEdit1Enter();
    void DBEdit1Change();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reopenList();
    void showCurrentRow();
    void setFieldsEditable(bool editable);
    void setMode(Mode mode);
    // Shows what is stored after a write refused because the row changed elsewhere.
    void showStoredAfter(bool changedElsewhere);

    Mode m_mode = Mode::Browse;
    bool m_changed = false;    // a field of the current row was typed into
    QString m_originalCode;    // stored code of the row being changed
    operators::Listed m_shown; // the row being changed, as the list showed it
    QString m_clickedUserCode;
};
