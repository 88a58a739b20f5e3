#pragma once

#include "screens/screen.h"
#include "ui_ygcx.h"

class QLabel;

// The doctors list (MDI child): search by name and phone, new, modify, delete, export to
// a spreadsheet, import.
class TFormygcx : public Screen, public Ui::TFormygcx {
    Q_OBJECT
    // Components (from ygcx.ui):
    //   spSkinGroupBox2  查询条件
    //   Edit1            医生姓名 — part of the name
    //   Edit2            联系方式 — part of the phone
    //   spSkinButton4    查询 — clicks the hidden BitBtn1
    //   BitBtn1          (hidden) runs the search
    //   spSkinButton1    新增
    //   spSkinButton2    修改
    //   spSkinButton3    删除
    //   spSkinButton7    导出Excel
    //   spSkinButton5    导入医生记录
    //   spSkinButton6    返回
    //   DBGrid1          the doctors found (qygcx)
    //   sb1              status bar: "总记录数：" and the count
public:
    explicit TFormygcx(Tdbhouse &data, QWidget *parent = nullptr);

    // Panel 0 ("总记录数：") or 1 (the number of doctors listed) of sb1.
    QString statusText(int panel) const;

public slots:
    void FormShow() override;
    void spSkinButton4Click();
    void BitBtn1Click();
    void spSkinButton1Click();
    void spSkinButton2Click();
    void spSkinButton3Click();
    void spSkinButton7Click();
    void spSkinButton5Click();
    void spSkinButton6Click();

private:
    void showCount();

    QLabel *m_panels[2];
};
