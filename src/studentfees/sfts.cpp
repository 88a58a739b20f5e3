/*
 * Dialog that collects the payee and payment date for a payment run. FormShow sets today's date
 * and loads the payee names. BitBtn2 accepts, and the caller then reads payment(). The combo is
 * left with no index and empty text, so no payee is preselected.
 */
#include "sfts.h"

#include "data/dbhouse.h"
#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "common/brdate.h"
#include "platform/desktop/desktop.h"

TFormsfts::TFormsfts(Tdbhouse &data, QWidget *owner)
    : ScreenDialog(data, owner)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormsfts::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

feedocs::Payment TFormsfts::payment() const
{
    return {ComboBox1->currentText(), Edit1->text()};
}

void TFormsfts::FormShow()
{
    Edit1->setText(fieldvalue::dateText(desktop::today()));
    ComboBox1->clear();
    reportErrors([this] { ComboBox1->addItems(feedocs::payees(*m_data)); });
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
}

void TFormsfts::BitBtn1Click()
{
    PickDateInto(this, Edit1);
}
