/*
 * Lists card recharges (date, card number, name, amount) over the qkty data set. The search text
 * and the date range in Edit2 and Edit3 go to finance::openRecharges, and the result can be
 * exported to a workbook.
 */
#include "czcx.h"
#include "ui_czcx.h"

#include "business/finance.h"

#include "app/dbhouse.h"
#include "common/exportgrid.h"

// Points at the open window while there is one. The destructor clears it only when it still points
// at this window, so a newer window's pointer is not wiped.
TFormczcx *Formczcx = nullptr;

TFormczcx::TFormczcx(QWidget *parent, Tdbhouse *data)
    : DateRangeScreen(&Tdbhouse::qkty, data, parent)
    , ui(std::make_unique<Ui::TFormczcx>())
{
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
    Label1 = ui->Label1;
    Edit1 = ui->Edit1;
    Label2 = ui->Label2;
    Edit2 = ui->Edit2;
    BitBtn8 = ui->BitBtn8;
    Label3 = ui->Label3;
    Edit3 = ui->Edit3;
    BitBtn9 = ui->BitBtn9;
    BitBtn1 = ui->BitBtn1;
    BitBtn7 = ui->BitBtn7;
    BitBtn5 = ui->BitBtn5;
    dbgrid1 = ui->dbgrid1;
    setUpScreen({{QStringLiteral("czrq"), QStringLiteral("日期")},
                 {QStringLiteral("tjkh"), QStringLiteral("体检卡号")},
                 {QStringLiteral("xm"), QStringLiteral("姓名")},
                 {QStringLiteral("czje"), QStringLiteral("充值金额")}},
                {QStringLiteral("czje")});
    dbgrid1->setFieldWidth(QStringLiteral("czrq"), 90);
    dbgrid1->setFieldWidth(QStringLiteral("tjkh"), 110);
    setUpDates();
}

TFormczcx::~TFormczcx()
{
    if (Formczcx == this)
        Formczcx = nullptr;
}

void TFormczcx::FormShow()
{
    // Each showing starts from the default search: no text, and the last thirty days.
    Edit1->clear();
    showLastThirtyDays();
    BitBtn1Click();
}

void TFormczcx::BitBtn1Click()
{
    runQuery([this] { finance::openRecharges(*m_data, Edit1->text(), Edit2->text(), Edit3->text()); });
}

void TFormczcx::BitBtn7Click()
{
    // An empty list is not exported.
    if (hasRows())
        ExportGrid(dbgrid1);
}
