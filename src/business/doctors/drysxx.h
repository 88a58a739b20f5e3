#pragma once

#include "screens/importdialog.h"
#include "ui_drysxx.h"

// Imports doctors from a workbook, or deletes every doctor.
class TFormdrysxx : public WorkbookImportDialog, public Ui::TFormdrysxx {
    Q_OBJECT
public:
    // Components (from drysxx.ui): BitBtn1 import, BitBtn2 delete all, BitBtn3 返回,
    // Label2 医生记录导入格式 (link to the template folder), pg1 the progress.
    explicit TFormdrysxx(Tdbhouse &data, QWidget *parent = nullptr);

public slots:
    void BitBtn1Click() override;
    void BitBtn2Click() override;
};
