#pragma once

#include "business/finance/financescreen.h"

#include "ui_kyecx.h"

class QAction;
class QMenu;
class Tdbhouse;

// "体检卡余额查询" (MDI child): card accounts with their totals and balance; "修改" in the
// list's popup menu corrects a card's totals.
class TFormkyecx : public FinanceScreen, public Ui::TFormkyecx {
    Q_OBJECT
public:
    // Components (from kyecx.ui):
    //   GroupBox1        查询条件
    //   Label1, Edit1    体检号卡或姓名或电话 — search text
    //   BitBtn1          查询
    //   BitBtn7          导出Excel
    //   BitBtn5          返回
    //   dbgrid1          the card accounts, with the sum of 卡余额
    explicit TFormkyecx(Tdbhouse &data, QWidget *parent = nullptr);

    QMenu *PopupMenu1; // the list's popup menu
    QAction *N1;       // 修改

public slots:
    void FormShow() override;
    void BitBtn1Click() override;
    void N1Click();
};
