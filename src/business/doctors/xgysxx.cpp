#include "xgysxx.h"
#include "ui_xgysxx.h"

#include "screens/cardlist.h"


TFormxgysxx::TFormxgysxx(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormxgysxx>())
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    Label3 = ui->Label3;
    Edit3 = ui->Edit3;
    Label4 = ui->Label4;
    Edit4 = ui->Edit4;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    setUpCardDialog(this);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxgysxx::~TFormxgysxx() = default;

