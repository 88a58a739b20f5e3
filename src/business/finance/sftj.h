#pragma once

#include "business/finance/financescreen.h"

#include "ui_sftj.h"

class Tdbhouse;

// "总收费用统计" (MDI child): the takings of a period (card deductions, cash, both), kept as
// one row of the local table t_sftjb.
class TFormsftj : public DateRangeScreen, public Ui::TFormsftj {
    Q_OBJECT
public:
    // Components (from sftj.ui):
    //   GroupBox1        查询条件
    //   Label2, Edit2    体检日期从 — first date; BitBtn8 ">>>" picks it
    //   Label3, Edit3    到 — last date; BitBtn9 ">>>" picks it
    //   BitBtn1          查询
    //   BitBtn7          导出明细Excel — to an .xls file only
    //   BitBtn5          返回
    //   dbgrid1          the takings row
    explicit TFormsftj(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void BitBtn1Click() override;
    void BitBtn7Click() override;
};
