/*
 * A dialog that either imports charge items from a workbook through workbookimport::run with
 * items::importItemRow, with progress in pg1, or deletes every single item after a confirmation.
 * Each success accepts the dialog and a failure keeps it open. A left click on Label2, caught by
 * an event filter, opens the template folder.
 */
#include "drsfxm.h"
#include "ui_drsfxm.h"

#include "business/cardlist.h"
#include "business/items.h"
#include "business/workbookimport.h"

#include "app/dbhouse.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

#include <QMouseEvent>

TFormdrsfxm::TFormdrsfxm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormdrsfxm>())
{
    ui->setupUi(this);
    // The copied pointers give the slots direct names for the widgets set up by ui.
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    Label2 = ui->Label2;
    pg1 = ui->pg1;
    noDefaultButtons(this);
    Label2->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormdrsfxm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormdrsfxm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormdrsfxm::BitBtn3Click);
}

TFormdrsfxm::~TFormdrsfxm() = default;

bool TFormdrsfxm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label2Click();
        // The release is consumed here, so Label2 does not handle it further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormdrsfxm::BitBtn1Click()
{
    if (!workbookimport::run(this, pg1, dbhouse->main(), items::importItemRow))
        return;
    try {
        // The search dataset is reread so the list reflects the import.
        dbhouse->qsfxmcx->requery();
    } catch (const sql::Error &) {
        // The list screen runs its search again when the dialog has closed.
    }
    accept();
}

void TFormdrsfxm::BitBtn2Click()
{
    if (!desktop::ask(QStringLiteral("您确定要删除所有的收费项目记录吗？")))
        return;
    // showDatabaseErrors reports a failure itself and returns false, which keeps the dialog open
    // without the success message.
    if (!showDatabaseErrors([] { items::deleteAllSingleItems(dbhouse->main()); }))
        return;
    desktop::message(QStringLiteral("删除成功！"));
    accept();
}

void TFormdrsfxm::BitBtn3Click()
{
    reject();
}

void TFormdrsfxm::Label2Click()
{
    workbookimport::openTemplateFolder();
}
