#include "xgbk.h"

#include "business/cardlist.h"
#include "business/dckxx.h"

TFormxgbk::TFormxgbk(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    noDefaultButtons(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormxgbk::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormxgbk::BitBtn5Click);
}

void TFormxgbk::BitBtn4Click()
{
    lookupStockNumber(this, Edit1, Edit2);
}

void TFormxgbk::BitBtn5Click()
{
    pickDateInto(this, Edit5);
}
