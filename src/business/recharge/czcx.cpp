/*
 * Recharge query screen over qkty built on DateRangeScreen. The constructor sets four grid columns
 * with czje summed. The search hands the text and both dates to finance::openRecharges through
 * runQuery.
 */
#include "czcx.h"

#include "business/finance/finance.h"

#include "data/dbhouse.h"
#include "platform/grid/listgrid.h"

TFormczcx::TFormczcx(Tdbhouse &data, QWidget *parent)
    : DateRangeScreen(&Tdbhouse::qkty, data, parent)
{
    setupUi(this);
    setUpDates(this);
    setUpScreen(this,
                {{QStringLiteral("czrq"), QStringLiteral("日期"), 90},
                 {QStringLiteral("tjkh"), QStringLiteral("体检卡号"), 110},
                 {QStringLiteral("xm"), QStringLiteral("姓名")},
                 {QStringLiteral("czje"), QStringLiteral("充值金额")}},
                {QStringLiteral("czje")});
}

void TFormczcx::FormShow()
{
    // The search text is cleared on each showing before the base screen sets up its dates.
    Edit1->clear();
    DateRangeScreen::FormShow();
}

void TFormczcx::BitBtn1Click()
{
    runQuery([this] { finance::openRecharges(*m_data, Edit1->text(), Edit2->text(), Edit3->text()); });
}
