/*
 * Wires the two buttons of the rename dialog: BitBtn1 accepts it and BitBtn2 rejects it, so the
 * caller learns the outcome from the dialog's result.
 */
#include "xgxm.h"

TFormxgxm::TFormxgxm(Tdbhouse &data, QWidget *parent)
    : ScreenDialog(data, parent)
{
    setupUi(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxgxm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxgxm::BitBtn2Click);
}

void TFormxgxm::BitBtn1Click()
{
    accept();
}

void TFormxgxm::BitBtn2Click()
{
    reject();
}
