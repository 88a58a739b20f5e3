#include "xgkye.h"
#include "ui_xgkye.h"

#include "screens/cardlist.h"
#include "screens/errors.h"
#include "screens/fieldvalue.h"

#include "common/keyfilter.h"

#include <QScreen>

TFormxgkye::TFormxgkye(QWidget *owner)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TFormxgkye>())
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    Label2 = ui->Label2;
    Edit2 = ui->Edit2;
    Label5 = ui->Label5;
    Edit5 = ui->Edit5;
    Label3 = ui->Label3;
    Edit3 = ui->Edit3;
    Label4 = ui->Label4;
    Edit4 = ui->Edit4;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    setUpCardDialog(this);
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));
    for (QLineEdit *amount : {Edit3, Edit4})
        amount->installEventFilter(new NumericKeyEventFilter(amount));
    Edit3->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxgkye::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxgkye::BitBtn2Click);
}

TFormxgkye::~TFormxgkye() = default;

void TFormxgkye::BitBtn1Click()
{
    // A total that is no number (a minus sign inside it, say) is shown with the dialog
    // still open, so the operator can put it right.
    for (QLineEdit *amount : {Edit3, Edit4}) {
        if (!reportErrors([amount] { fieldvalue::amount(amount->text()); })) {
            amount->setFocus();
            amount->selectAll();
            return;
        }
    }
    accept();
}

void TFormxgkye::BitBtn2Click()
{
    reject();
}

void TFormxgkye::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}
