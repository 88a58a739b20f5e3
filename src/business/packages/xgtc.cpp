/*
 * Modify dialog opened on the working list that the list screen filled beforehand. Its save passes
 * m_listed, so the change is stored only while the list's header row is still stored. The ticks
 * are cleared only after the save succeeded.
 */
#include "xgtc.h"

#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "business/packages/packages.h"

#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"

TFormxgtc::TFormxgtc(Tdbhouse &data, QWidget *parent)
    : PackageDialog(data, data.qxzxmbd, QStringLiteral("TFormxgtc"), QStringLiteral("修改体检套餐"), parent)
{}

void TFormxgtc::FormShow()
{
    reportErrors([this] { packages::openWorkingList(*m_data); });
}

void TFormxgtc::BitBtn1Click()
{
    const packages::Package package = takePackage();
    if (!acceptable(package))
        return;
    // A failed save changes nothing: the dialog stays open with its ticks.
    if (!reportErrors([&] { packages::save(*m_data, package, false, m_listed); }))
        return;
    // A failure to clear the ticks is reported, but the save still counts and the dialog closes.
    reportErrors([this] { packages::clearWorkingTicks(*m_data); });
    desktop::message(QStringLiteral("修改保存成功！"));
    accept();
}
