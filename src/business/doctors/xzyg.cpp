#include "xzyg.h"

#include "business/doctors/doctors.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "platform/desktop/desktop.h"

#include <QShowEvent>

TFormxzyg::TFormxzyg(QWidget *parent)
    : ScreenDialog(parent)
{
    setupUi(this);
    noTitleButtons();
    connect(spSkinButton4, &QPushButton::clicked, this, &TFormxzyg::spSkinButton4Click);
    connect(spSkinButton1, &QPushButton::clicked, this, &TFormxzyg::spSkinButton1Click);
}

void TFormxzyg::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFormxzyg::FormShow()
{
    Edit1->clear();
    Edit3->clear();
    Edit4->clear();
}

void TFormxzyg::spSkinButton4Click()
{
    QString refusal;
    if (!reportErrors(
            [&] { refusal = doctors::addDoctor(dbhouse->main(), Edit1->text(), Edit3->text(), Edit4->text()); }))
        return;
    if (!refusal.isEmpty()) {
        desktop::message(refusal);
        Edit1->setFocus();
        return;
    }
    m_saved = true;
    desktop::message(QStringLiteral("保存成功！"));
    FormShow();
    Edit1->setFocus();
}

void TFormxzyg::spSkinButton1Click()
{
    reject();
}
