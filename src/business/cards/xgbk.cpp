#include "xgbk.h"
#include "ui_xgbk.h"

#include "screens/cardlist.h"
#include "business/cards/dckxx.h"

#include "common/brdate.h"

TFormxgbk::TFormxgbk(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormxgbk>())
{
    ui->setupUi(this);
    bindCardControls(*ui);
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    setUpCardDialog(this);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormxgbk::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormxgbk::BitBtn5Click);
}

TFormxgbk::~TFormxgbk() = default;

void TFormxgbk::BitBtn4Click()
{
    lookupStockNumber(this, Edit1, Edit2);
}

void TFormxgbk::BitBtn5Click()
{
    PickDateInto(this, Edit5);
}
