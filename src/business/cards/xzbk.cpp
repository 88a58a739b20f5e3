/*
 * Card issue dialog that stays open for several issues. Each successful save emits cardIssued and
 * resets the form for the next card. Fields go through cardform as in the modify dialog, and
 * reportErrors sends a refusal from issueCard to the widget it names.
 */
#include "xzbk.h"

#include "business/cards/cardform.h"
#include "business/cards/dckxx.h"
#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"

#include "common/brdate.h"

#include "data/dbhouse.h"
#include "platform/desktop/desktop.h"

TFormxzbk::TFormxzbk(Tdbhouse &data, QWidget *parent)
    : ScreenDialog(data, parent)
{
    setupUi(this);
    noTitleButtons();
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxzbk::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxzbk::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormxzbk::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormxzbk::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormxzbk::BitBtn5Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFormxzbk::Edit1KeyPress);
}

cards::CardFields TFormxzbk::cardFields() const
{
    return cardform::fields(*this);
}

void TFormxzbk::setCardFields(const cards::CardFields &card)
{
    cardform::setFields(*this, card);
}

void TFormxzbk::BitBtn1Click()
{
    // 重填 clears every field, puts today's date in, and reloads the unit list so that units saved
    // meanwhile appear.
    setCardFields(cards::CardFields{});
    Edit5->setText(fieldvalue::dateText(desktop::today()));
    ComboBox2->clear();
    reportErrors([this] { ComboBox2->addItems(cards::unitNames(m_data->main())); });
    // Clears the edit text after the items are added, so that no unit appears chosen.
    ComboBox2->setEditText(QString());
}

void TFormxzbk::BitBtn2Click()
{
    // On failure the form keeps what was typed, so the operator can correct the field that was
    // named.
    if (!reportErrors([this] { cards::issueCard(m_data->main(), cardFields()); }, this, cardform::widgets(*this)))
        return;
    emit cardIssued();
    BitBtn1Click();
}

void TFormxzbk::BitBtn3Click()
{
    reject();
}

void TFormxzbk::BitBtn4Click()
{
    if (lookupStockNumber(*m_data, this, Edit1, Edit2))
        Edit6->setFocus();
}

void TFormxzbk::BitBtn5Click()
{
    PickDateInto(this, Edit5);
}

void TFormxzbk::Edit1KeyPress()
{
    // Enter on an empty number does not start a lookup.
    if (!Edit1->text().isEmpty())
        BitBtn4Click();
}
