#pragma once

#include "screens/screen.h"
#include "ui_xgkwh.h"

// Changes one card stock row: "确定" closes with Yes, "返回" with No; the opener reads
// Edit1 and Edit2 and writes them.
class TFormxgkwh : public ScreenDialog, public Ui::TFormxgkwh {
    Q_OBJECT
public:
    // Components (from xgkwh.ui):
    //   Label1   体检卡号            Edit1    the number
    //   Label2   卡编号              Edit2    the serial
    //   BitBtn1  确定                BitBtn2  返回
    explicit TFormxgkwh(Tdbhouse &data, QWidget *parent = nullptr);
};
