#include "drysxx.h"
#include "ui_drysxx.h"

#include "business/doctors/doctors.h"

#include "data/dbhouse.h"

TFormdrysxx::TFormdrysxx(QWidget *parent)
    : WorkbookImportDialog(parent)
    , ui(std::make_unique<Ui::TFormdrysxx>())
{
    ui->setupUi(this);
    attach(ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, ui->Label2, ui->pg1);
}

TFormdrysxx::~TFormdrysxx() = default;

void TFormdrysxx::BitBtn1Click()
{
    importRows(doctors::importDoctorRow, dbhouse->qygcx);
}

void TFormdrysxx::BitBtn2Click()
{
    deleteAll(QStringLiteral("您确定要删除所有的医生记录吗？"), [] { doctors::deleteAllDoctors(dbhouse->main()); });
}
