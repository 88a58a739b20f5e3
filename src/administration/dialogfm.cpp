/*
 * Password prompt: the field takes input through NumericKeyEventFilter, and the confirm button is
 * enabled only while the field holds text, so neither the button nor Enter can accept an empty
 * password, while cancel rejects.
 */
#include "dialogfm.h"

#include "common/keyfilter.h"

TDialogfm::TDialogfm(Tdbhouse &data, QWidget *parent)
    : ScreenDialog(data, parent)
{
    setupUi(this);
    Edit1->installEventFilter(new NumericKeyEventFilter(this));
    // An empty password would lock the operator out: "确定" waits for one.
    BitBtn1->setEnabled(false);
    connect(Edit1, &QLineEdit::textChanged, this,
            [this](const QString &text) { BitBtn1->setEnabled(!text.isEmpty()); });
    connect(Edit1, &QLineEdit::returnPressed, this, &TDialogfm::Edit1KeyPress);
    connect(BitBtn1, &QPushButton::clicked, this, &TDialogfm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TDialogfm::BitBtn2Click);
}

void TDialogfm::Edit1KeyPress()
{
    // Enter clicks the button rather than calling accept, so keyboard and mouse take the same path
    // through BitBtn1Click's check.
    if (!Edit1->text().isEmpty())
        BitBtn1->click();
}

void TDialogfm::BitBtn1Click()
{
    if (!Edit1->text().isEmpty())
        accept();
}

void TDialogfm::BitBtn2Click()
{
    reject();
}
