#include "xgkwh.h"

TFormxgkwh::TFormxgkwh(QWidget *parent)
    : ScreenDialog(parent)
{
    setupUi(this);
    noTitleButtons();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}
