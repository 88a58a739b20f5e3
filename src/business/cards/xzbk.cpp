#include "xzbk.h"
#include "ui_xzbk.h"

#include "screens/cardlist.h"
#include "screens/fieldvalue.h"
#include "business/cards/dckxx.h"

#include "common/brdate.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

TFormxzbk::TFormxzbk(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormxzbk>())
{
    ui->setupUi(this);
    bindCardControls(*ui);
    Label11 = ui->Label11;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    setUpCardDialog(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxzbk::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxzbk::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormxzbk::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormxzbk::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormxzbk::BitBtn5Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFormxzbk::Edit1KeyPress);
}

TFormxzbk::~TFormxzbk() = default;

void TFormxzbk::BitBtn1Click()
{
    setCardFields(cards::CardFields{});
    Edit5->setText(fieldvalue::dateText(desktop::today()));
    ComboBox2->clear();
    reportErrors([this] { ComboBox2->addItems(cards::unitNames(dbhouse->main())); });
    ComboBox2->setEditText(QString());
}

void TFormxzbk::BitBtn2Click()
{
    cards::Refusal refusal;
    if (!reportErrors([&] { refusal = cards::issueCard(dbhouse->main(), cardFields()); }))
        return;
    if (!refusal.accepted()) {
        desktop::message(refusal.message);
        switch (refusal.field) {
        case cards::Refusal::Field::Number: Edit1->setFocus(); break;
        case cards::Refusal::Field::Serial: Edit2->setFocus(); break;
        case cards::Refusal::Field::Date: Edit5->setFocus(); break;
        case cards::Refusal::Field::None: break;
        }
        return;
    }
    Dataset *list = dbhouse->qbkcx;
    reportErrors([list] {
        list->requery();
        list->setCurrentRow(list->count() - 1);
    });
    BitBtn1Click();
}

void TFormxzbk::BitBtn3Click()
{
    reject();
}

void TFormxzbk::BitBtn4Click()
{
    if (lookupStockNumber(this, Edit1, Edit2))
        Edit6->setFocus();
}

void TFormxzbk::BitBtn5Click()
{
    PickDateInto(this, Edit5);
}

void TFormxzbk::Edit1KeyPress()
{
    if (!Edit1->text().isEmpty())
        BitBtn4Click();
}
