#pragma once

#include "screens/screen.h"
#include "ui_dybtgl.h"

// The exam-sheet header settings: the name and address printed at the head of every
// exam sheet.
class TFormdybtgl : public Screen, public Ui::TFormdybtgl {
    Q_OBJECT
    // Components (from dybtgl.ui):
    //   GroupBox1  体检单抬头名称设置
    //   Edit1      体检单抬头名称
    //   Edit2      医院地址
    //   BitBtn1    保存
    //   BitBtn2    返回
public:
    explicit TFormdybtgl(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
};
