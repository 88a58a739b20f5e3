#pragma once

#include "screens/screen.h"
#include "ui_czgl.h"

class DateRange;
class Tdbhouse;

// "体检卡充值管理" (MDI child): the recharge list with its search, new recharges, delete
// with reversal on the card, and export.
class TFormczgl : public Screen, public Ui::TFormczgl {
    Q_OBJECT
    // Components (from czgl.ui):
    //   GroupBox1  查询条件
    //   Edit1      姓名或电话 — part of the name or the phone
    //   Edit2      体检卡号 — start of the card number or the serial
    //   Edit3      充值日期从 — first date, with its ">>>" BitBtn7
    //   Edit4      到 — last date, with its ">>>" BitBtn8
    //   BitBtn1    查询
    //   BitBtn2    新增
    //   BitBtn3    删除
    //   BitBtn4    导出Excel
    //   BitBtn5    返回
    //   DBGridEh1  the recharges found (qkty), with the total recharged
public:
    explicit TFormczgl(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn7Click();
    void BitBtn8Click();

private:
    DateRange *m_dates;
};
