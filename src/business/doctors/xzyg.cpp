/*
 * A dialog that adds doctors one at a time through doctors::addDoctor, which returns a refusal
 * text, or an empty one when the doctor was stored; after each success the fields clear and the
 * dialog stays open for the next doctor.
 */
#include "xzyg.h"

#include "business/doctors/doctors.h"

#include "data/dbhouse.h"
#include "platform/desktop/errors.h"
#include "platform/desktop/desktop.h"

TFormxzyg::TFormxzyg(Tdbhouse &data, QWidget *parent)
    : ScreenDialog(data, parent)
{
    setupUi(this);
    noTitleButtons();
    connect(spSkinButton4, &QPushButton::clicked, this, &TFormxzyg::spSkinButton4Click);
    connect(spSkinButton1, &QPushButton::clicked, this, &TFormxzyg::spSkinButton1Click);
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
            [&] { refusal = doctors::addDoctor(m_data->main(), Edit1->text(), Edit3->text(), Edit4->text()); }))
        return;
    if (!refusal.isEmpty()) {
        desktop::message(refusal);
        Edit1->setFocus();
        return;
    }
    // Once set, this stays true for the rest of the dialog's life, so a later refusal does not
    // hide an earlier save from saved().
    m_saved = true;
    desktop::message(QStringLiteral("保存成功！"));
    FormShow();
    Edit1->setFocus();
}

void TFormxzyg::spSkinButton1Click()
{
    reject();
}
