#pragma once

#include "business/finance/financescreen.h"

#include "ui_dwtjgl.h"

class Tdbhouse;

// "单位体检统计" (MDI child): every charged line of a period, by date, with the holder's unit.
class TFormdwtjgl : public DateRangeScreen, public Ui::TFormdwtjgl {
    Q_OBJECT
public:
    // Components (from dwtjgl.ui):
    //   GroupBox1        查询条件
    //   Label2, Edit2    体检日期从 — first date; BitBtn8 ">>>" picks it
    //   Label3, Edit3    到 — last date; BitBtn9 ">>>" picks it
    //   BitBtn1          查询
    //   BitBtn7          导出明细Excel
    //   BitBtn5          返回
    //   dbgrid1          the charged lines, with the sum of 金额
    explicit TFormdwtjgl(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void BitBtn1Click() override;
};
