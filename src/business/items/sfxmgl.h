#pragma once

#include "screens/screen.h"
#include "ui_sfxmgl.h"

// The price list's single items (MDI child): search, new, modify, delete, export, import.
class TFormsfxmgl : public Screen, public Ui::TFormsfxmgl {
    Q_OBJECT
    // Components (from sfxmgl.ui):
    //   GroupBox1  查询条件
    //   Edit1      项目名称 — part of the name or the mnemonic
    //   BitBtn1    查询
    //   BitBtn2    新增
    //   BitBtn6    修改
    //   BitBtn3    删除
    //   BitBtn4    导出Excel
    //   BitBtn7    导入收费项目
    //   BitBtn5    返回
    //   dbgrid1    the single items found (qsfxmcx)
public:
    explicit TFormsfxmgl(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void BitBtn5Click();

private:
    // After the edit dialog: the list again, standing on the item it stored last.
    void showSaved(const QString &tjmc);
};
