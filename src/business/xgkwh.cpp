/*
 * Card stock row edit dialog whose two buttons only close it, accepted or rejected.
 */
#include "xgkwh.h"

#include "business/cardlist.h"

TFormxgkwh::TFormxgkwh(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    noDefaultButtons(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}
