#pragma once

#include "screens/importdialog.h"

#include <memory>

namespace Ui {
class TFormdrysxx;
}

// Imports doctors from a workbook, or deletes every doctor.
class TFormdrysxx : public WorkbookImportDialog {
    Q_OBJECT
public:
    explicit TFormdrysxx(QWidget *parent = nullptr);
    ~TFormdrysxx() override;

public slots:
    void BitBtn1Click() override;
    void BitBtn2Click() override;

private:
    std::unique_ptr<Ui::TFormdrysxx> ui;
};
