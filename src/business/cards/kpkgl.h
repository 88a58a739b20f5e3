#pragma once

#include "screens/screen.h"
#include "ui_kpkgl.h"

// The card stock list (MDI child): search, new, modify, delete, export and import.
class TFormkpkgl : public Screen, public Ui::TFormkpkgl {
    Q_OBJECT
public:
    // Components (from kpkgl.ui):
    //   GroupBox1  查询条件
    //   Label1     体检卡号或卡编号  Edit1    number or serial, beginning with
    //   BitBtn1    查询              BitBtn2  新增              BitBtn6  修改
    //   BitBtn3    删除              BitBtn4  导出Excel         BitBtn7  导入记录
    //   BitBtn5    返回
    //   dbgrid1    the stock rows (qkty)
    explicit TFormkpkgl(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void BitBtn5Click();
};
