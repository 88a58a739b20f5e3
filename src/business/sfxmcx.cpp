/*
 * Lists the item lines over the qkty dataset for the range in Edit2 and Edit3: date, item name,
 * unit price, quantity and amount. Quantity and amount are named in the second list given to
 * setUpScreen. On show the range becomes the last thirty days and the query runs at once.
 */
#include "sfxmcx.h"
#include "ui_sfxmcx.h"

#include "business/finance.h"

#include "app/dbhouse.h"
#include "common/exportgrid.h"

// Cleared by the destructor only while it still points at the instance being destroyed.
Tformsfxmcx *formsfxmcx = nullptr;

Tformsfxmcx::Tformsfxmcx(QWidget *parent, Tdbhouse *data)
    : DateRangeScreen(&Tdbhouse::qkty, data, parent)
    , ui(std::make_unique<Ui::Tformsfxmcx>())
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
    setUpScreen({{QStringLiteral("drq"), QStringLiteral("日期")},
                 {QStringLiteral("xmmc"), QStringLiteral("项目名称")},
                 {QStringLiteral("dj"), QStringLiteral("单价")},
                 {QStringLiteral("sl"), QStringLiteral("数量")},
                 {QStringLiteral("je"), QStringLiteral("金额")}},
                {QStringLiteral("sl"), QStringLiteral("je")});
    // The date and item name columns get widths of 90 and 200; the other columns keep the grid's
    // default width.
    dbgrid1->setFieldWidth(QStringLiteral("drq"), 90);
    dbgrid1->setFieldWidth(QStringLiteral("xmmc"), 200);
    setUpDates();
}

Tformsfxmcx::~Tformsfxmcx()
{
    if (formsfxmcx == this)
        formsfxmcx = nullptr;
}

void Tformsfxmcx::FormShow()
{
    showLastThirtyDays();
    BitBtn1Click();
}

void Tformsfxmcx::BitBtn1Click()
{
    runQuery([this] { finance::openItemLines(*m_data, Edit2->text(), Edit3->text()); });
}

void Tformsfxmcx::BitBtn7Click()
{
    // Export runs only when there are rows, and goes through ExportGrid on the grid alone.
    if (hasRows())
        ExportGrid(dbgrid1);
}
