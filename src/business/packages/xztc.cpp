/*
 * New-package dialog built on qxzxm. Each save passes clearTicks, so the ticks of t_jcxmb are
 * cleared inside the save's own transaction. The dialog stays open, so one package after another
 * can be composed.
 */
#include "xztc.h"

#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "business/packages/packages.h"

#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"

TFormxztc::TFormxztc(Tdbhouse &data, QWidget *parent)
    : PackageDialog(data, data.qxzxm, QStringLiteral("TFormxztc"), QStringLiteral("新增体检套餐"), parent)
{}

void TFormxztc::FormShow()
{
    Edit1->clear();
    Edit3->clear();
    // The price starts at "0" because nothing is ticked yet.
    Edit2->setText(QStringLiteral("0"));
    reportErrors([this] { packages::startComposing(*m_data); });
}

void TFormxztc::BitBtn1Click()
{
    const packages::Package package = takePackage();
    if (!acceptable(package))
        return;
    // A failed save changes nothing: fields and ticks stay for another try.
    if (!reportErrors([&] { packages::save(*m_data, package, true); }))
        return;
    // Fields are reset only after a successful save.
    Edit1->clear();
    Edit2->setText(QStringLiteral("0"));
    Edit3->clear();
    desktop::message(QStringLiteral("保存成功！"));
    Edit1->setFocus();
}
