#include "drkkxx.h"
#include "ui_drkkxx.h"

#include "business/cards/cards.h"

#include "data/dbhouse.h"

TFormdrkkxx::TFormdrkkxx(QWidget *parent)
    : WorkbookImportDialog(parent)
    , ui(std::make_unique<Ui::TFormdrkkxx>())
{
    ui->setupUi(this);
    attach(ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, ui->Label2, ui->pg1);
}

TFormdrkkxx::~TFormdrkkxx() = default;

void TFormdrkkxx::BitBtn1Click()
{
    importRows(cards::importStockRow, dbhouse->qkty);
}

void TFormdrkkxx::BitBtn2Click()
{
    deleteAll(QStringLiteral("您确定要删除所有的卡库记录吗？"), [] { cards::emptyStock(dbhouse->main()); });
}
