/*
 * Recharge management screen over qkty. It searches by name or phone, card number or serial, and a
 * date range. It adds recharges through the TFormxzcz dialog and deletes them through
 * recharge::remove, which also takes the amount back off the card. After a save or a delete
 * attempt, the list is read again.
 */
#include "czgl.h"

#include "screens/daterange.h"
#include "platform/desktop/errors.h"
#include "screens/fieldvalue.h"
#include "business/recharge/recharge.h"
#include "business/recharge/xzcz.h"

#include "data/dbhouse.h"
#include "common/exportgrid.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"

TFormczgl::TFormczgl(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    closeOnClose(m_data->qkty);
    // The date buttons' clicks reach the range through BitBtn7Click and BitBtn8Click.
    m_dates = new DateRange(this, Edit3, BitBtn7, Edit4, BitBtn8);

    Dataset *list = m_data->qkty;
    DBGridEh1->setColumns(list, {{QStringLiteral("tjkh"), QStringLiteral("体检卡号"), 110},
                                 {QStringLiteral("kbh"), QStringLiteral("卡编号")},
                                 {QStringLiteral("xm"), QStringLiteral("姓名")},
                                 {QStringLiteral("lxdh"), QStringLiteral("联系电话"), 110},
                                 {QStringLiteral("kyye"), QStringLiteral("卡中原金额")},
                                 {QStringLiteral("czje"), QStringLiteral("本次充值")},
                                 {QStringLiteral("kxye"), QStringLiteral("卡中现余额")},
                                 {QStringLiteral("czrq"), QStringLiteral("充值日期"), 90},
                                 {QStringLiteral("bzsm"), QStringLiteral("备注"), 130},
                                 {QStringLiteral("czy"), QStringLiteral("操作员"), 90}});
    DBGridEh1->setFooterVisible(true);
    DBGridEh1->setFooterText(QStringLiteral("tjkh"), QStringLiteral("合计："));
    // The footer totals czje, the amount recharged, over the rows found.
    DBGridEh1->setFooterSum(QStringLiteral("czje"));

    connect(BitBtn1, &QPushButton::clicked, this, &TFormczgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormczgl::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormczgl::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormczgl::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormczgl::BitBtn5Click);
}

void TFormczgl::FormShow()
{
    Edit1->clear();
    Edit2->clear();
    // The first search covers the last 30 days.
    m_dates->setLastDays(30);
    BitBtn1Click();
}

void TFormczgl::BitBtn1Click()
{
    // Sums are paused while qkty is reopened and resumed even when the search failed.
    DBGridEh1->setSumsActive(false);
    reportErrors([this] { recharge::openList(*m_data, {Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text()}); });
    DBGridEh1->setSumsActive(true);
}

void TFormczgl::BitBtn2Click()
{
    TFormxzcz form(*m_data, this);
    // The dialog's BitBtn1Click runs once before the dialog is shown.
    form.BitBtn1Click();
    desktop::execDialog(&form);
    // When nothing was saved, the list is left as it was.
    if (!form.saved())
        return;
    // The list stands on the last recharge stored.
    Dataset *list = m_data->qkty;
    reportErrors([list] {
        list->requery();
        list->setCurrentRow(list->count() - 1);
    });
}

void TFormczgl::BitBtn3Click()
{
    Dataset *list = m_data->qkty;
    if (!hasRows(list))
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    bool removed = false;
    // A thrown refusal, such as a balance too small to take the amount back, is reported and the
    // list stays as it is.
    if (!reportErrors([&] { removed = recharge::remove(*m_data, list->field(QStringLiteral("iid")).toLongLong()); }))
        return;
    // False means the row was already gone, deleted by another desk.
    if (!removed)
        desktop::message(recharge::removedElsewhere());
    // Removed or gone, the list is searched again with the current fields.
    BitBtn1Click();
}

void TFormczgl::BitBtn4Click()
{
    if (!hasRows(m_data->qkty))
        return;
    // Export runs only when the list has rows.
    ExportGrid(DBGridEh1);
}

void TFormczgl::BitBtn5Click()
{
    close();
}

void TFormczgl::BitBtn7Click()
{
    m_dates->pickFrom();
}

void TFormczgl::BitBtn8Click()
{
    m_dates->pickTo();
}
