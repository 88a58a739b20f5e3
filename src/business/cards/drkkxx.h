#pragma once

#include "screens/importdialog.h"
#include "ui_drkkxx.h"

// Imports card stock rows from a workbook, or empties the stock.
class TFormdrkkxx : public WorkbookImportDialog, public Ui::TFormdrkkxx {
    Q_OBJECT
public:
    // Components (from drkkxx.ui):
    //   BitBtn1  导入卡库记录        BitBtn2  删除所有卡库记录  BitBtn3  返回
    //   Label2   卡库记录导入格式 — link: opens the template folder
    //   pg1      the import's progress
    explicit TFormdrkkxx(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void BitBtn1Click() override;
    void BitBtn2Click() override;
};
