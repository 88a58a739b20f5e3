/*
 * The base import dialog drives the rows and the progress; this class supplies how one stock row
 * is stored and how the whole stock is emptied.
 */
#include "drkkxx.h"

#include "business/cards/cards.h"

#include "data/dbhouse.h"

TFormdrkkxx::TFormdrkkxx(Tdbhouse &data, QWidget *parent)
    : WorkbookImportDialog(data, parent)
{
    setupUi(this);
    attach(BitBtn1, BitBtn2, BitBtn3, Label2, pg1);
}

void TFormdrkkxx::BitBtn1Click()
{
    importRows(cards::importStockRow);
}

void TFormdrkkxx::BitBtn2Click()
{
    deleteAll(QStringLiteral("您确定要删除所有的卡库记录吗？"), [this] { cards::emptyStock(m_data->main()); });
}
