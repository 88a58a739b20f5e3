#include "xzkwh.h"
#include "ui_xzkwh.h"

#include "screens/cardlist.h"
#include "business/cards/cards.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "platform/desktop/desktop.h"

TFormxzkwh::TFormxzkwh(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormxzkwh>())
{
    ui->setupUi(this);
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    setUpCardDialog(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxzkwh::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxzkwh::BitBtn2Click);
}

TFormxzkwh::~TFormxzkwh() = default;

void TFormxzkwh::BitBtn1Click()
{
    cards::Refusal refusal;
    if (!reportErrors([&] { refusal = cards::addStockRow(dbhouse->main(), Edit1->text(), Edit2->text()); }))
        return;
    if (!refusal.accepted()) {
        desktop::message(refusal.message);
        (refusal.field == cards::Refusal::Field::Serial ? Edit2 : Edit1)->setFocus();
        return;
    }
    Edit1->clear();
    Edit2->clear();
    reportErrors([] { dbhouse->qkty->requery(); });
    Edit1->setFocus();
}

void TFormxzkwh::BitBtn2Click()
{
    reject();
}
