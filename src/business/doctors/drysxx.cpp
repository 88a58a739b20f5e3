/*
 * Connects the generic workbook import dialog to doctors: importing stores each row through
 * importDoctorRow, and delete-all clears jf_ygb.
 */
#include "drysxx.h"

#include "business/doctors/doctors.h"

#include "data/dbhouse.h"

TFormdrysxx::TFormdrysxx(Tdbhouse &data, QWidget *parent)
    : WorkbookImportDialog(data, parent)
{
    setupUi(this);
    attach(BitBtn1, BitBtn2, BitBtn3, Label2, pg1);
}

void TFormdrysxx::BitBtn1Click()
{
    importRows(doctors::importDoctorRow);
}

void TFormdrysxx::BitBtn2Click()
{
    deleteAll(QStringLiteral("您确定要删除所有的医生记录吗？"), [this] { doctors::deleteAllDoctors(m_data->main()); });
}
