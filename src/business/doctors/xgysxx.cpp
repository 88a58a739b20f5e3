#include "xgysxx.h"

// Builds the doctor dialog: its first button accepts it and its second rejects it.
TFormxgysxx::TFormxgysxx(QWidget *parent)
    : ScreenDialog(parent)
{
    setupUi(this);
    noTitleButtons();
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}
