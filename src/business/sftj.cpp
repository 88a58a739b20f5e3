/*
 * Shows card, cash and total takings, together with the range's start and end dates, for the range
 * typed in Edit2 and Edit3. On show the range becomes the last thirty days and the query runs at
 * once. Export writes the grid to an xls file, and only when there are rows.
 */
#include "sftj.h"
#include "ui_sftj.h"

#include "business/finance.h"

#include "app/dbhouse.h"
#include "common/exportgrid.h"

// Points at the open screen. The destructor clears it only while it still points at that instance,
// so a newer screen is not forgotten.
TFormsftj *Formsftj = nullptr;

TFormsftj::TFormsftj(QWidget *parent, Tdbhouse *data)
    : DateRangeScreen(&Tdbhouse::qsfmxbd, data, parent)
    , ui(std::make_unique<Ui::TFormsftj>())
{
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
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
    setUpScreen({{QStringLiteral("tjkje"), QStringLiteral("体检卡收费")},
                 {QStringLiteral("xjje"), QStringLiteral("现金收费")},
                 {QStringLiteral("zje"), QStringLiteral("总收费")},
                 {QStringLiteral("ksrq"), QStringLiteral("开始日期")},
                 {QStringLiteral("jsrq"), QStringLiteral("截止日期")}},
                {});
    setUpDates();
}

TFormsftj::~TFormsftj()
{
    if (Formsftj == this)
        Formsftj = nullptr;
}

void TFormsftj::FormShow()
{
    showLastThirtyDays();
    BitBtn1Click();
}

void TFormsftj::BitBtn1Click()
{
    runQuery([this] { finance::storeTakings(*m_data, Edit2->text(), Edit3->text()); });
}

void TFormsftj::BitBtn7Click()
{
    if (hasRows())
        ExportGridToXls(m_list, dbgrid1);
}
