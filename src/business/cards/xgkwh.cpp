#include "xgkwh.h"
#include "ui_xgkwh.h"

#include "screens/cardlist.h"

TFormxgkwh::TFormxgkwh(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormxgkwh>())
{
    ui->setupUi(this);
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    setUpCardDialog(this);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxgkwh::~TFormxgkwh() = default;
