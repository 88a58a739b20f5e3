#pragma once

#include "screens/screen.h"
#include "ui_xzkwh.h"

// New card stock rows, one after another until "返回".
class TFormxzkwh : public ScreenDialog, public Ui::TFormxzkwh {
    Q_OBJECT
public:
    // Components (from xzkwh.ui):
    //   Label1   体检卡号            Edit1    the number
    //   Label2   卡编号              Edit2    the serial
    //   BitBtn1  保存                BitBtn2  返回
    explicit TFormxzkwh(Tdbhouse &data, QWidget *parent = nullptr);

signals:
    // A stock row was stored: the opener shows it in its list.
    void rowAdded();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
};
