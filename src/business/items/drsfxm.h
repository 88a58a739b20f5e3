#pragma once

#include "screens/importdialog.h"
#include "ui_drsfxm.h"

// Imports single items from a workbook, or deletes every single item.
class TFormdrsfxm : public WorkbookImportDialog, public Ui::TFormdrsfxm {
    Q_OBJECT
public:
    // Components (from drsfxm.ui): BitBtn1 import, BitBtn2 delete all, BitBtn3 返回,
    // Label2 收费项目记录导入格式 (link to the template folder), pg1 the progress.
    explicit TFormdrsfxm(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void BitBtn1Click() override;
    void BitBtn2Click() override;
};
