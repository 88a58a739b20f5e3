/*
 * Sets up the unit statistics screen over data.qkty: seven columns, a footer sum of je, and a
 * query that reopens qkty on the charged lines between the two typed dates.
 */
#include "dwtjgl.h"

#include "business/finance/finance.h"

#include "data/dbhouse.h"
#include "platform/grid/listgrid.h"

TFormdwtjgl::TFormdwtjgl(Tdbhouse &data, QWidget *parent)
    : DateRangeScreen(&Tdbhouse::qkty, data, parent)
{
    setupUi(this);
    setUpDates(this);
    setUpScreen(this,
                {{QStringLiteral("drq"), QStringLiteral("日期"), 90},
                 {QStringLiteral("tjkh"), QStringLiteral("体检卡号"), 110},
                 {QStringLiteral("xm"), QStringLiteral("姓名")},
                 {QStringLiteral("xb"), QStringLiteral("性别")},
                 {QStringLiteral("nl"), QStringLiteral("年龄")},
                 {QStringLiteral("dwmc"), QStringLiteral("单位名称"), 200},
                 {QStringLiteral("je"), QStringLiteral("金额")}},
                {QStringLiteral("je")});
}

void TFormdwtjgl::BitBtn1Click()
{
    // openLines closes qkty before it converts the dates, so a date that fails to convert leaves
    // the list closed.
    runQuery([this] { finance::openUnitLines(*m_data, Edit2->text(), Edit3->text()); });
}
