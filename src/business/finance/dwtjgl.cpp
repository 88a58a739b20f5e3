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
                {{QStringLiteral("drq"), QStringLiteral("日期")},
                 {QStringLiteral("tjkh"), QStringLiteral("体检卡号")},
                 {QStringLiteral("xm"), QStringLiteral("姓名")},
                 {QStringLiteral("xb"), QStringLiteral("性别")},
                 {QStringLiteral("nl"), QStringLiteral("年龄")},
                 {QStringLiteral("dwmc"), QStringLiteral("单位名称")},
                 {QStringLiteral("je"), QStringLiteral("金额")}},
                {QStringLiteral("je")});
    dbgrid1->setFieldWidth(QStringLiteral("drq"), 90);
    dbgrid1->setFieldWidth(QStringLiteral("tjkh"), 110);
    dbgrid1->setFieldWidth(QStringLiteral("dwmc"), 200);
}

void TFormdwtjgl::BitBtn1Click()
{
    runQuery([this] { finance::openUnitLines(*m_data, Edit2->text(), Edit3->text()); });
}
