/*
 * The charged item lines of a period, shown through the same qkty dataset the card balance screen
 * uses. The query passes the two date texts to finance::openItemLines, and the footer sums
 * quantity and amount.
 */
#include "sfxmcx.h"

#include "business/finance/finance.h"

#include "data/dbhouse.h"
#include "platform/grid/listgrid.h"

Tformsfxmcx::Tformsfxmcx(Tdbhouse &data, QWidget *parent)
    : DateRangeScreen(&Tdbhouse::qkty, data, parent)
{
    setupUi(this);
    setUpDates(this);
    setUpScreen(this,
                {{QStringLiteral("drq"), QStringLiteral("日期"), 90},
                 {QStringLiteral("xmmc"), QStringLiteral("项目名称"), 200},
                 {QStringLiteral("dj"), QStringLiteral("单价")},
                 {QStringLiteral("sl"), QStringLiteral("数量")},
                 {QStringLiteral("je"), QStringLiteral("金额")}},
                {QStringLiteral("sl"), QStringLiteral("je")});
}

void Tformsfxmcx::BitBtn1Click()
{
    runQuery([this] { finance::openItemLines(*m_data, Edit2->text(), Edit3->text()); });
}
