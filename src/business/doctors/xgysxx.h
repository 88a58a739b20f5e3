#pragma once

#include "screens/screen.h"
#include "ui_xgysxx.h"

// Changes the selected doctor: "确定" closes with Yes, "返回" with No; the list writes. No
// field is checked.
class TFormxgysxx : public ScreenDialog, public Ui::TFormxgysxx {
    Q_OBJECT
    // Components (from xgysxx.ui):
    //   Edit1    医生姓名
    //   Edit3    联系方式
    //   Edit4    备注说明
    //   BitBtn1  确定
    //   BitBtn2  返回
public:
    explicit TFormxgysxx(Tdbhouse &data, QWidget *parent = nullptr);
};
