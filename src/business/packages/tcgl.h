#pragma once

#include "screens/screen.h"
#include "ui_tcgl.h"

class Tdbhouse;

// "体检套餐管理" (MDI child): the package list with its search, the items of the selected
// package, new, modify and delete of packages, and the export of either list.
class TFormtcgl : public Screen, public Ui::TFormtcgl {
    Q_OBJECT
    // Components (from tcgl.ui):
    //   GroupBox1  查询条件
    //   Edit1      套餐名称 — part of the package name
    //   BitBtn1    查询
    //   BitBtn2    新增
    //   BitBtn6    修改
    //   BitBtn3    删除
    //   BitBtn4    导出汇总Excel
    //   BitBtn7    导出明细Excel
    //   BitBtn5    返回
    //   GroupBox2  套餐汇总表
    //   dbgrid1    the packages found (qtchz)
    //   GroupBox3  套餐明细表
    //   DBGridEh1  the items of the selected package (qtcmx), with their total
public:
    explicit TFormtcgl(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void BitBtn1Click();
    void dbgrid1CellClick();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void BitBtn5Click();

private:
    bool hasPackages() const;
    void showContents(const QString &tcmc);
    void packageRowChanged(int row);
    // Runs the search again and stands on package tcmc when it is still listed.
    void searchAgain(const QString &tcmc);

    bool m_searching = false;
    QString m_contentsOf; // the package whose items DBGridEh1 shows
};
