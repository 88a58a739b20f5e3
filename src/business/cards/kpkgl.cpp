/*
 * Card stock list screen over the shared qkty dataset. Each action calls a cards function on the
 * main connection, then requeries or reruns the search so the list matches the table. New rows
 * come from the TFormxzkwh dialog, and its rowAdded signal refreshes the list as each row is
 * stored. Modify and delete first capture the row as listed, so the cards layer can refuse a row
 * changed meanwhile. Importing and emptying go through TFormdrkkxx, after which the search is
 * rerun.
 */
#include "kpkgl.h"

#include "screens/cardlist.h"
#include "business/cards/cards.h"
#include "business/cards/drkkxx.h"
#include "business/cards/xgkwh.h"
#include "business/cards/xzkwh.h"

#include "data/dbhouse.h"
#include "platform/desktop/errors.h"
#include "common/exportgrid.h"
#include "platform/desktop/desktop.h"

TFormkpkgl::TFormkpkgl(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    closeOnClose(m_data->qkty);
    showCardList(dbgrid1, m_data->qkty, {QStringLiteral("tjkh"), QStringLiteral("kbh")});
    connect(BitBtn1, &QPushButton::clicked, this, &TFormkpkgl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormkpkgl::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormkpkgl::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormkpkgl::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormkpkgl::BitBtn4Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFormkpkgl::BitBtn7Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormkpkgl::BitBtn5Click);
}

void TFormkpkgl::FormShow()
{
    Edit1->clear();
    // Showing the screen clears the search text, then runs the search with it.
    BitBtn1Click();
}

void TFormkpkgl::BitBtn1Click()
{
    reportErrors([this] { cards::queryStock(*m_data, Edit1->text()); });
}

void TFormkpkgl::BitBtn2Click()
{
    TFormxzkwh form(*m_data, this);
    // Each stored row shows at once in the list behind the dialog.
    connect(&form, &TFormxzkwh::rowAdded, this, [this] { reportErrors([this] { m_data->qkty->requery(); }); });
    form.Edit1->clear();
    form.Edit2->clear();
    desktop::execDialog(&form);
}

namespace {

cards::StockRow listedStockRow(Dataset *list)
{
    // The iid together with the number and serial as listed; updateStockRow and deleteStockRow
    // compare these with the stored row.
    return {list->field(QStringLiteral("iid")), list->text(QStringLiteral("tjkh")), list->text(QStringLiteral("kbh"))};
}

} // namespace

void TFormkpkgl::BitBtn6Click()
{
    Dataset *list = m_data->qkty;
    if (!hasRows(list))
        return;
    // Captured before the dialog opens, so the check is made against what the operator saw.
    const cards::StockRow shown = listedStockRow(list);
    TFormxgkwh form(*m_data, this);
    form.Edit1->setText(shown.tjkh);
    form.Edit2->setText(shown.kbh);
    if (desktop::execDialog(&form) != QDialog::Accepted)
        return;
    // A row another desk changed or deleted is refused; the list then shows it as it is.
    if (!reportErrors([&] {
            cards::updateStockRow(m_data->main(), shown, form.Edit1->text(), form.Edit2->text());
            // Refreshes qkty by iid, but only after the update succeeded.
            list->requery(QStringLiteral("iid"));
        }))
        BitBtn1Click();
}

void TFormkpkgl::BitBtn3Click()
{
    Dataset *list = m_data->qkty;
    if (!hasRows(list))
        return;
    if (!desktop::ask(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    const cards::StockRow shown = listedStockRow(list);
    reportErrors([&] { cards::deleteStockRow(m_data->main(), shown); });
    // Runs whether or not the delete succeeded, so a refused delete also refreshes the list.
    BitBtn1Click();
}

void TFormkpkgl::BitBtn4Click()
{
    ExportGridToXls(m_data->qkty, dbgrid1);
}

void TFormkpkgl::BitBtn7Click()
{
    {
        // Scoped so the import dialog is gone before the list is searched again.
        TFormdrkkxx dialog(*m_data, this);
        desktop::execDialog(&dialog);
    }
    BitBtn1Click();
}

void TFormkpkgl::BitBtn5Click()
{
    close();
}
