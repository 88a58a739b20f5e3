#include "xgxm.h"
#include "ui_xgxm.h"

TFormxgxm::TFormxgxm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormxgxm>())
{
    ui->setupUi(this);
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxgxm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxgxm::BitBtn2Click);
}

TFormxgxm::~TFormxgxm() = default;

void TFormxgxm::BitBtn1Click()
{
    accept();
}

void TFormxgxm::BitBtn2Click()
{
    reject();
}
