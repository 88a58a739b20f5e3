#pragma once

#include "screens/importdialog.h"

#include <memory>

namespace Ui {
class TFormdrsfxm;
}

// Imports single items from a workbook, or deletes every single item.
class TFormdrsfxm : public WorkbookImportDialog {
    Q_OBJECT
public:
    explicit TFormdrsfxm(QWidget *parent = nullptr);
    ~TFormdrsfxm() override;

public slots:
    void BitBtn1Click() override;
    void BitBtn2Click() override;

private:
    std::unique_ptr<Ui::TFormdrsfxm> ui;
};
