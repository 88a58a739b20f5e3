/*
 * Package edit dialog over qxzxmbd of the given data module, or of the global dbhouse when none is
 * given. On show it opens the working item list. Saving stores the package, requeries qtcmx when
 * it is open, clears the working ticks and closes the dialog as accepted.
 */
#include "xgtc.h"
#include "ui_xgtc.h"

#include "business/fieldvalue.h"
#include "business/packages.h"

#include "app/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"

TFormxgtc::TFormxgtc(QWidget *parent, Tdbhouse *data)
    : PackageDialog(data ? data : dbhouse, (data ? data : dbhouse)->qxzxmbd, parent)
    , ui(std::make_unique<Ui::TFormxgtc>())
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    Label2 = ui->Label2;
    Edit2 = ui->Edit2;
    Label3 = ui->Label3;
    Edit3 = ui->Edit3;
    GroupBox1 = ui->GroupBox1;
    dbgrid1 = ui->dbgrid1;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    setUpControls();
}

TFormxgtc::~TFormxgtc() = default;

void TFormxgtc::FormShow()
{
    fieldvalue::reportErrors([this] { packages::openWorkingList(*m_data); });
}

void TFormxgtc::BitBtn1Click()
{
    const packages::Package package = takePackage();
    if (!acceptable(package))
        return;
    // A failed save changes nothing: the dialog stays open with its ticks.
    if (!fieldvalue::reportErrors([&] { packages::save(*m_data, package, false); }))
        return;
    // Runs only after the package is stored. A failure here is reported, but the success message
    // and accept still follow.
    fieldvalue::reportErrors([this] {
        if (m_data->qtcmx->isOpen())
            m_data->qtcmx->requery(QStringLiteral("iid"));
        packages::clearWorkingTicks(*m_data);
    });
    desktop::message(QStringLiteral("修改保存成功！"));
    accept();
}
