#pragma once

#include "business/finance/financescreen.h"

#include "ui_sfxmcx.h"

class Tdbhouse;

// "项目收费查询" (MDI child): every charged line of a period, by sheet.
class Tformsfxmcx : public DateRangeScreen, public Ui::Tformsfxmcx {
    Q_OBJECT
public:
    // Components (from sfxmcx.ui):
    //   GroupBox1        查询条件
    //   Label2, Edit2    体检日期从 — first date; BitBtn8 ">>>" picks it
    //   Label3, Edit3    到 — last date; BitBtn9 ">>>" picks it
    //   BitBtn1          查询
    //   BitBtn7          导出明细Excel
    //   BitBtn5          返回
    //   dbgrid1          the charged lines, with the sums of 数量 and 金额
    explicit Tformsfxmcx(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void BitBtn1Click() override;
};
