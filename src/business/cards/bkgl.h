#pragma once

#include "screens/screen.h"
#include "ui_bkgl.h"

// The card list (MDI child): search, issue, modify and export.
class TFormbkgl : public Screen, public Ui::TFormbkgl {
    Q_OBJECT
public:
    // Components (from bkgl.ui):
    //   GroupBox1  查询条件
    //   Label1     姓名或电话        Edit1    name or phone, contained in
    //   Label2     体检卡号          Edit2    number or serial, beginning with
    //   BitBtn1    查询              BitBtn2  新增              BitBtn6  修改
    //   BitBtn4    导出Excel         BitBtn5  返回
    //   dbgrid1    the issued cards (qbkcx)
    explicit TFormbkgl(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn4Click();
    void BitBtn5Click();

private:
    // Shows the cards again with the last one, just issued, current.
    void showIssued();
};
