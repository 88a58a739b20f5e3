/*
 * Binds the item workbook dialog. Importing feeds each row to items::importItemRow, and delete-all
 * hands its question and items::deleteAllSingleItems to deleteAll.
 */
#include "drsfxm.h"

#include "business/items/items.h"

#include "data/dbhouse.h"

TFormdrsfxm::TFormdrsfxm(Tdbhouse &data, QWidget *parent)
    : WorkbookImportDialog(data, parent)
{
    setupUi(this);
    attach(BitBtn1, BitBtn2, BitBtn3, Label2, pg1);
}

void TFormdrsfxm::BitBtn1Click()
{
    importRows(items::importItemRow);
}

void TFormdrsfxm::BitBtn2Click()
{
    deleteAll(QStringLiteral("您确定要删除所有的收费项目记录吗？"),
              [this] { items::deleteAllSingleItems(m_data->main()); });
}
