/*
 * Dialog for one stock row that only accepts or rejects; the opener reads Edit1 and Edit2 and
 * stores them.
 */
#include "xgkwh.h"

TFormxgkwh::TFormxgkwh(Tdbhouse &data, QWidget *parent)
    : ScreenDialog(data, parent)
{
    setupUi(this);
    noTitleButtons();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}
