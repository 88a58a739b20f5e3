/*
 * Holds the card holder edit dialog. The caller fills and reads the widget pointers copied from
 * the generated form, and exec's result tells whether "确定" or "返回" closed the dialog. Its own
 * slots only fill fields: the stock number lookup writes into Edit1 and Edit2, and the date picker
 * writes into Edit5.
 */
#include "xgbk.h"
#include "ui_xgbk.h"

#include "business/cardlist.h"
#include "business/dckxx.h"

#include "common/brdate.h"

TFormxgbk::TFormxgbk(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormxgbk>())
{
    ui->setupUi(this);
    Edit1 = ui->Edit1;
    BitBtn4 = ui->BitBtn4;
    Edit2 = ui->Edit2;
    Edit6 = ui->Edit6;
    Edit7 = ui->Edit7;
    ComboBox1 = ui->ComboBox1;
    Edit3 = ui->Edit3;
    Edit4 = ui->Edit4;
    Edit5 = ui->Edit5;
    BitBtn5 = ui->BitBtn5;
    ComboBox2 = ui->ComboBox2;
    Memo1 = ui->Memo1;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    noDefaultButtons(this);
    // The title bar carries no system buttons, so the dialog ends only through its two buttons or
    // Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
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
