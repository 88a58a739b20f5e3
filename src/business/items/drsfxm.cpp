#include "drsfxm.h"
#include "ui_drsfxm.h"

#include "business/items/items.h"

#include "data/dbhouse.h"

TFormdrsfxm::TFormdrsfxm(QWidget *parent)
    : WorkbookImportDialog(parent)
    , ui(std::make_unique<Ui::TFormdrsfxm>())
{
    ui->setupUi(this);
    attach(ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, ui->Label2, ui->pg1);
}

TFormdrsfxm::~TFormdrsfxm() = default;

void TFormdrsfxm::BitBtn1Click()
{
    importRows(items::importItemRow, dbhouse->qsfxmcx);
}

void TFormdrsfxm::BitBtn2Click()
{
    deleteAll(QStringLiteral("您确定要删除所有的收费项目记录吗？"), [] { items::deleteAllSingleItems(dbhouse->main()); });
}
