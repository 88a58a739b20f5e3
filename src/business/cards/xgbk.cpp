/*
 * Dialog for changing a card holder's data. Reading and writing the fields is delegated to
 * cardform, the same mapping the issue dialog uses, and the ">>>" buttons fill the number and
 * serial from the stock or the date from a picker. It writes nothing itself.
 */
#include "xgbk.h"

#include "business/cards/cardform.h"
#include "business/cards/dckxx.h"

#include "common/brdate.h"

TFormxgbk::TFormxgbk(Tdbhouse &data, QWidget *parent)
    : ScreenDialog(data, parent)
{
    setupUi(this);
    noTitleButtons();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormxgbk::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormxgbk::BitBtn5Click);
}

cards::CardFields TFormxgbk::cardFields() const
{
    return cardform::fields(*this);
}

void TFormxgbk::setCardFields(const cards::CardFields &card)
{
    cardform::setFields(*this, card);
}

FieldWidgets TFormxgbk::fieldWidgets() const
{
    return cardform::widgets(*this);
}

void TFormxgbk::BitBtn4Click()
{
    // A cancelled or failed lookup leaves both edits as they were.
    lookupStockNumber(*m_data, this, Edit1, Edit2);
}

void TFormxgbk::BitBtn5Click()
{
    PickDateInto(this, Edit5);
}
