#pragma once

#include "business/finance/financescreen.h"

#include "ui_czcx.h"

class Tdbhouse;

// "体检卡充值查询" (MDI child): the recharges of a period, optionally of one card or holder.
class TFormczcx : public DateRangeScreen, public Ui::TFormczcx {
    Q_OBJECT
public:
    // Components (from czcx.ui):
    //   GroupBox1        查询条件
    //   Label1, Edit1    体检号卡或姓名 — search text
    //   Label2, Edit2    充值日期从 — first date; BitBtn8 ">>>" picks it
    //   Label3, Edit3    到 — last date; BitBtn9 ">>>" picks it
    //   BitBtn1          查询
    //   BitBtn7          导出明细Excel
    //   BitBtn5          返回
    //   dbgrid1          the recharges, with the sum of 充值金额
    explicit TFormczcx(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void BitBtn1Click() override;
};
