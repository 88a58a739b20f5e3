/*
 * The takings screen for the period from Edit2 to Edit3. The query hands both date texts to
 * finance::storeTakings. The grid shows qsfmxbd without a footer row, because no sum fields are
 * given.
 */
#include "sftj.h"

#include "business/finance/finance.h"

#include "data/dbhouse.h"
#include "common/exportgrid.h"

TFormsftj::TFormsftj(Tdbhouse &data, QWidget *parent)
    : DateRangeScreen(&Tdbhouse::qsfmxbd, data, parent)
{
    setupUi(this);
    setUpDates(this);
    setUpScreen(this,
                {{QStringLiteral("tjkje"), QStringLiteral("体检卡收费")},
                 {QStringLiteral("xjje"), QStringLiteral("现金收费")},
                 {QStringLiteral("zje"), QStringLiteral("总收费")},
                 {QStringLiteral("ksrq"), QStringLiteral("开始日期")},
                 {QStringLiteral("jsrq"), QStringLiteral("截止日期")}},
                {});
}

void TFormsftj::BitBtn1Click()
{
    runQuery([this] { finance::storeTakings(*m_data, Edit2->text(), Edit3->text()); });
}

void TFormsftj::BitBtn7Click()
{
    // Replaces the inherited choice of export format with an .xls export through ExportGridToXls.
    // It runs only when the list holds a row.
    if (hasRows())
        ExportGridToXls(m_list, dbgrid1);
}
