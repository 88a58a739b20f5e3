#pragma once

#include "feedocs.h"
#include "screens/screen.h"
#include "ui_sfts.h"

class Tdbhouse;

// "收费提示": asks for the payee and the payment date of a payment run; "确定" accepts and
// payment() gives what was entered.
class TFormsfts : public ScreenDialog, public Ui::TFormsfts {
    Q_OBJECT
public:
    // Components (from sfts.ui):
    //   Label1     收款人
    //   ComboBox1  the payee, from the operator names
    //   Label2     收费日期
    //   Edit1      the payment date, today at first
    //   BitBtn1    >>> — picks the date
    //   BitBtn2    确定
    //   BitBtn3    返回
    explicit TFormsfts(Tdbhouse &data, QWidget *owner = nullptr);

    // The payee and the date as entered.
    feedocs::Payment payment() const;

public slots:
    void FormShow() override;
    void BitBtn1Click();

private:
};
