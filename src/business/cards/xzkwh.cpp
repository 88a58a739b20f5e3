/*
 * Stock row entry dialog that stays open. Each stored row clears the edits, emits rowAdded for the
 * list behind the dialog, and puts focus back on the number.
 */
#include "xzkwh.h"

#include "business/cards/cards.h"
#include "platform/desktop/errors.h"

#include "data/dbhouse.h"

TFormxzkwh::TFormxzkwh(Tdbhouse &data, QWidget *parent)
    : ScreenDialog(data, parent)
{
    setupUi(this);
    noTitleButtons();
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxzkwh::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxzkwh::BitBtn2Click);
}

void TFormxzkwh::BitBtn1Click()
{
    // Maps the field names used in refusals to their edits, so a refused number or serial gets
    // focus.
    const FieldWidgets fields{{QStringLiteral("tjkh"), Edit1}, {QStringLiteral("kbh"), Edit2}};
    if (!reportErrors([this] { cards::addStockRow(m_data->main(), Edit1->text(), Edit2->text()); }, this, fields))
        return;
    Edit1->clear();
    Edit2->clear();
    emit rowAdded();
    Edit1->setFocus();
}

void TFormxzkwh::BitBtn2Click()
{
    reject();
}
