#include "xgsfmx.h"
#include "ui_xgsfmx.h"

#include "feedocs.h"

#include "screens/errors.h"
#include "screens/fieldvalue.h"
#include "common/brdate.h"
#include "platform/text/money.h"

TFormxgsfmx::TFormxgsfmx(QWidget *owner)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TFormxgsfmx>())
{
    ui->setupUi(this);
    Label9 = ui->Label9;
    cbbjmc = ui->cbbjmc;
    Label1 = ui->Label1;
    ComboBox1 = ui->ComboBox1;
    Label2 = ui->Label2;
    Edit1 = ui->Edit1;
    Label3 = ui->Label3;
    Edit2 = ui->Edit2;
    Label4 = ui->Label4;
    Edit3 = ui->Edit3;
    Label5 = ui->Label5;
    Edit4 = ui->Edit4;
    Label6 = ui->Label6;
    Edit5 = ui->Edit5;
    Label7 = ui->Label7;
    Edit6 = ui->Edit6;
    BitBtn3 = ui->BitBtn3;
    Label8 = ui->Label8;
    Edit7 = ui->Edit7;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    comje = ui->comje;
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    connect(comje, &QPushButton::clicked, this, &TFormxgsfmx::comjeClick);
    // The price feeds the others too: a price change alone must not leave them stale.
    for (QLineEdit *edit : {Edit1, Edit2, Edit3, Edit4, Edit5})
        connect(edit, &QLineEdit::textChanged, this, &TFormxgsfmx::Edit2Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxgsfmx::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormxgsfmx::BitBtn3Click);
}

TFormxgsfmx::~TFormxgsfmx() = default;

void TFormxgsfmx::Edit2Change()
{
    comje->click();
}

void TFormxgsfmx::comjeClick()
{
    // Texts written here change the edits again; one pass settles them.
    if (m_computing)
        return;
    m_computing = true;
    const auto put = [](QLineEdit *edit, const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    for (QLineEdit *edit : {Edit1, Edit2, Edit3, Edit4, Edit5}) {
        if (edit->text().isEmpty())
            put(edit, QStringLiteral("0"));
    }
    // The outstanding amount is taken from the text shown in Edit3, so 0.3 - 0.1 - 0.2 reads 0.
    double dj = 0;
    double yhje = 0;
    double yhhje = 0;
    double ysfje = 0;
    if (money::parse(Edit1->text(), &dj) && money::parse(Edit2->text(), &yhje)) {
        put(Edit3, money::text(dj - yhje));
        if (money::parse(Edit3->text(), &yhhje) && money::parse(Edit4->text(), &ysfje))
            put(Edit5, money::text(yhhje - ysfje));
    }
    m_computing = false;
}

void TFormxgsfmx::BitBtn1Click()
{
    feedocs::LineChange change;
    change.dj = Edit1->text();
    change.yhje = Edit2->text();
    change.yhhje = Edit3->text();
    change.ysfje = Edit4->text();
    change.wsfje = Edit5->text();
    change.sfrq = Edit6->text();
    if (reportErrors([&] { feedocs::checkLine(change); }))
        accept();
}

void TFormxgsfmx::BitBtn3Click()
{
    PickDateInto(this, Edit6);
}
