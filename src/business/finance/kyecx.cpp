/*
 * The card balance screen. The constructor lays out the account columns over the qkty dataset and
 * formats the three money columns. It also adds a popup menu whose one action opens the totals
 * correction dialog. Showing the screen empties the search text and runs the query. N1Click reads
 * the current row's totals before the dialog opens, then writes the correction and requeries the
 * list inside one runQuery call.
 */
#include "kyecx.h"

#include "business/finance/finance.h"
#include "business/cards/xgkye.h"

#include "data/dbhouse.h"
#include "platform/db/dataset.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"
#include "platform/text/money.h"

#include <QLineEdit>
#include <QMenu>

TFormkyecx::TFormkyecx(Tdbhouse &data, QWidget *parent)
    : FinanceScreen(&Tdbhouse::qkty, data, parent)
{
    setupUi(this);
    setUpScreen(this,
                {{QStringLiteral("tjkh"), QStringLiteral("体检卡号"), 110},
                 {QStringLiteral("kbh"), QStringLiteral("卡编号")},
                 {QStringLiteral("xm"), QStringLiteral("姓名")},
                 {QStringLiteral("xb"), QStringLiteral("性别")},
                 {QStringLiteral("nl"), QStringLiteral("年龄")},
                 {QStringLiteral("lxdh"), QStringLiteral("联系电话"), 110},
                 {QStringLiteral("zczje"), QStringLiteral("充值金额")},
                 {QStringLiteral("zxhje"), QStringLiteral("消费金额")},
                 {QStringLiteral("ye"), QStringLiteral("卡余额")},
                 {QStringLiteral("lb"), QStringLiteral("卡状态")}},
                {QStringLiteral("ye")});
    // The charged, spent and balance columns show one decimal place. The sum under ye comes from
    // the sumFields given to setUpScreen.
    for (const char *money : {"zczje", "zxhje", "ye"})
        dbgrid1->setDisplayFormat(QString::fromLatin1(money), QStringLiteral("0.0"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("修改"));
    N1->setObjectName(QStringLiteral("N1"));
    dbgrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // pos arrives in the viewport's coordinates, so it is mapped to global from the viewport and
    // not from the grid. This makes the menu open at the clicked point.
    connect(dbgrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(dbgrid1->viewport()->mapToGlobal(pos)); });
    connect(N1, &QAction::triggered, this, &TFormkyecx::N1Click);
}

void TFormkyecx::FormShow()
{
    Edit1->clear();
    BitBtn1Click();
}

void TFormkyecx::BitBtn1Click()
{
    runQuery([this] { finance::openBalances(*m_data, Edit1->text()); });
}

void TFormkyecx::N1Click()
{
    // With no open list holding a row there is no current card to read, so the action does
    // nothing.
    if (!hasRows())
        return;
    // The card of the list row, with the totals the list read, is corrected, whatever the
    // dialog's fields show.
    finance::CardTotals shown;
    shown.iid = m_list->field(QStringLiteral("iid")).toLongLong();
    shown.tjkh = m_list->text(QStringLiteral("tjkh"));
    shown.zczje = m_list->number(QStringLiteral("zczje"));
    shown.zxhje = m_list->number(QStringLiteral("zxhje"));
    TFormxgkye form(*m_data, this);
    form.Edit1->setText(shown.tjkh);
    form.Edit2->setText(m_list->text(QStringLiteral("kbh")));
    form.Edit5->setText(m_list->text(QStringLiteral("xm")));
    form.Edit3->setText(money::text(shown.zczje));
    form.Edit4->setText(money::text(shown.zxhje));
    if (desktop::execDialog(&form) != QDialog::Accepted)
        return;
    // Starts true, so an exception from correctTotals or the requery shows only runQuery's error
    // and not the totals message as well.
    bool corrected = true;
    runQuery([&] {
        corrected = finance::correctTotals(*m_data, shown, form.Edit3->text(), form.Edit4->text());
        // The requery sits in the same guarded call as the correction, so a correction that throws
        // skips the requery.
        m_list->requery();
    });
    // A false result from correctTotals is reported as the card's totals having changed, not as an
    // error.
    if (!corrected)
        desktop::message(finance::totalsChanged(shown.tjkh));
}
