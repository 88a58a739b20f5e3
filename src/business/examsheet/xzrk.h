#pragma once

#include "data/dbhouse.h"
#include "business/examsheet/examsheet.h"
#include "business/examsheet/dcjcxm.h"
#include "platform/desktop/errors.h"
#include "screens/screen.h"
#include "ui_xzrk.h"

class QKeyEvent;

// "编辑体检单": charges exam items and packages against one card, with cash making up the
// rest. The lines live in the local scratch table t_xhmxb (dataset qxhmxbd); the header in
// the fields. Opened modally (desktop::execDialog) by the charge list, which clicks the
// hidden `ini` (new sheet) or `ini2` (re-read of a stored sheet it put in place); it can
// also sit in an MDI area. The controls are public members named as their components.
class TFormxzrk : public ScreenDialog, public Ui::TFormxzrk {
    Q_OBJECT
public:
    explicit TFormxzrk(Tdbhouse &data, QWidget *owner = nullptr);

    // True after `ini2` (a stored sheet being edited), false after `ini`.
    bool isEditingStoredSheet() const { return m_editing; }
    // The header as the fields hold it.
    examsheet::Sheet sheet() const;
    // The stored sheet the edit flow loaded (its header iid): the save replaces that sheet
    // only. Set after `ini2`; `ini` forgets it.
    void setStoredIid(qint64 iid) { m_storedIid = iid; }

    // Components (from xzrk.ui):
    //   Panel1     the header fields
    //   Label1     日期
    //   Edit1      日期
    //   BitBtn12   >>> — picks the date
    //   Label2     自动检体单号
    //   Edit2      自动检体单号 (read-only)
    //   Label21    体检卡号
    //   Edit9      体检卡号 — typed, then looked up
    //   BitBtn3    >>> — looks the card up
    //   Label23    卡编号
    //   Edit17     卡编号 (read-only)
    //   Label24    姓名
    //   Edit19     姓名 (read-only)
    //   Label11    性别
    //   Edit22     性别 (read-only)
    //   Label27    年龄
    //   Edit23     年龄 (read-only)
    //   Label29    联系电话
    //   Edit24     联系电话 (read-only)
    //   Label31    单位名称
    //   Edit25     单位名称 (read-only)
    //   Label30    医师
    //   ComboBox1  医师 — the doctors, or a typed name
    //   Label25    备注说明
    //   Edit20     备注说明
    //   DBGrid1    the lines (项目名称, 单价, 数量, 金额) over qxhmxbd
    //   Panel3     the buttons beside the lines
    //   BitBtn4    重填
    //   BitBtn5    打印预览
    //   BitBtn6    保存体检单
    //   BitBtn8    报表设计
    //   BitBtn9    返回
    //   ini        hidden: new-sheet reset
    //   ini2       hidden: re-read of a stored sheet
    //   btnfh      hidden: print groups
    //   prt        hidden: no action
    //   Panel4     the money fields
    //   Label33    合计金额
    //   Edit26     合计金额 (read-only)
    //   Label34    卡中金额
    //   Edit27     卡中金额 (read-only)
    //   Label35    卡中扣费
    //   Edit28     卡中扣费
    //   Label36    卡中余额
    //   Edit29     卡中余额 (read-only)
    //   Label37    现金金额
    //   Edit30     现金金额
    //   Label38    找零金额
    //   Edit31     找零金额 (read-only)

public slots:
    void iniClick();
    void ini2Click();
    void btnfhClick();
    void prtClick();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn12Click();
    // Enter in the grid, and the ellipsis button of the item column.
    void DBGrid1KeyPress();
    void DBGrid1EditButtonClick();
    // Clicking a cell, leaving a column or the grid: the current line is posted.
    void DBGrid1CellClick();
    void DBGrid1ColExit();
    void DBGrid1Exit();
    void Edit26Change();
    void Edit28Change();
    void Edit30Change();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void clearHeader();
    // The empty money fields show "0".
    void zeroFillMoney();
    // The widget of each field key of the sheet's refusals.
    FieldWidgets fieldWidgets() const;
    void loadDoctors();
    void openLines();
    void takeCard(const lookups::Card &card);
    // After a picker or a message: the sheet in front, the focus on next.
    void backFromPicker(QWidget *next);
    // Puts the grid's cursor on a field of the scratch line with this iid.
    void showLineCell(qint64 iid, const QString &field);
    void pickItem(int row);
    // Posts the current line through the grid; a refusal of the local file is shown and
    // gives false.
    bool postLine();
    void recomputeBalanceAfter();
    void recomputeChange();

    bool m_editing = false;
    qint64 m_storedIid = 0;
    qint64 m_cardIid = 0; // the card looked up; 0 after a reset or for the card of a stored sheet
    bool m_movingWithinRow = false;
};
