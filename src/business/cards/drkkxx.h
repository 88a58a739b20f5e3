#pragma once

#include "screens/importdialog.h"

#include <memory>

namespace Ui {
class TFormdrkkxx;
}

// Imports card stock rows from a workbook, or empties the stock.
class TFormdrkkxx : public WorkbookImportDialog {
    Q_OBJECT
public:
    explicit TFormdrkkxx(QWidget *parent = nullptr);
    ~TFormdrkkxx() override;

public slots:
    void BitBtn1Click() override;
    void BitBtn2Click() override;

private:
    std::unique_ptr<Ui::TFormdrkkxx> ui;
};
