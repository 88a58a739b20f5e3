#pragma once

#include "screens/screen.h"

#include "ui_xgxm.h"

// Renames an operator: the code (read-only) and the new name. "确定" accepts.
class TFormxgxm : public ScreenDialog, public Ui::TFormxgxm {
    Q_OBJECT
public:
    // Components (from xgxm.ui):
    //   Label1, Edit1  用户代号 — read-only
    //   Label2, Edit2  用户姓名 — the new name
    //   BitBtn1        确定
    //   BitBtn2        取消
    explicit TFormxgxm(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
};
