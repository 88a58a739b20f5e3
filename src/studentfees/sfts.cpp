#include "sfts.h"
#include "ui_sfts.h"

#include "feedocs.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "screens/fieldvalue.h"
#include "common/brdate.h"
#include "platform/desktop/desktop.h"

TFormsfts::TFormsfts(QWidget *owner, Tdbhouse *data)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TFormsfts>())
    , m_data(data ? data : dbhouse)
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    ComboBox1 = ui->ComboBox1;
    Label2 = ui->Label2;
    Edit1 = ui->Edit1;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormsfts::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

TFormsfts::~TFormsfts() = default;

void TFormsfts::FormShow()
{
    Edit1->setText(fieldvalue::dateText(desktop::today()));
    ComboBox1->clear();
    reportErrors([this] { ComboBox1->addItems(feedocs::payees(*m_data)); });
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
}

void TFormsfts::BitBtn1Click()
{
    PickDateInto(this, Edit1);
}
