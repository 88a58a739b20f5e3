#pragma once

#include "business/packages/packages.h"
#include "screens/screen.h"
#include "ui_packagedialog.h"

class Dataset;
class Tdbhouse;

// What the new-package and modify-package dialogs share: a name, the price of the ticked
// items, a remark, and a list of items with a tick box that is stored when its row posts.
class PackageDialog : public ScreenDialog, public Ui::PackageDialog {
    Q_OBJECT
    // Components (from packagedialog.ui):
    //   Edit1      套餐名称
    //   Edit2      套餐单价 — the price of the ticked items, read-only
    //   Edit3      备注说明
    //   GroupBox1  选择体检项目名称
    //   dbgrid1    the single items with their tick box "选择"
    //   BitBtn1    保存
    //   BitBtn2    返回
public slots:
    void FormShow() override = 0;
    virtual void BitBtn1Click() = 0;
    void BitBtn2Click();
    void dbgrid1CellClick();
    void dbgrid1Exit();

protected:
    // A dialog named name (the objectName) with title over the items list items.
    PackageDialog(Tdbhouse &data, Dataset *items, const QString &name, const QString &title, QWidget *parent);
    // Stores a pending tick (a failed store leaves the tick as it was) and shows the price
    // of the ticked items; returns the package the fields and ticks describe.
    packages::Package takePackage();
    // Shows a refusal of takePackage's package; true when there is none.
    bool acceptable(const packages::Package &package);
    void showPrice();

    void done(int result) override;

    Dataset *m_items;
};
