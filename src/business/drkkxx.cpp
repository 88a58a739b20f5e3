/*
 * A dialog that either imports card stock rows from a workbook through workbookimport::run with
 * cards::importStockRow, showing progress in pg1, or empties the whole stock after a confirmation.
 * Either success accepts the dialog; a failure keeps it open. A left click on Label2 opens the
 * template folder; it is caught by an event filter because QLabel has no click signal.
 */
#include "drkkxx.h"
#include "ui_drkkxx.h"

#include "business/cardlist.h"
#include "business/cards.h"
#include "business/workbookimport.h"

#include "app/dbhouse.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

#include <QMouseEvent>

TFormdrkkxx::TFormdrkkxx(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormdrkkxx>())
{
    ui->setupUi(this);
    // The pointers copied from ui let the rest of the class reach these widgets by name.
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    Label2 = ui->Label2;
    pg1 = ui->pg1;
    noDefaultButtons(this);
    Label2->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormdrkkxx::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormdrkkxx::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormdrkkxx::BitBtn3Click);
}

TFormdrkkxx::~TFormdrkkxx() = default;

bool TFormdrkkxx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label2Click();
        // Returning true consumes the release, so the label gets no further handling of it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormdrkkxx::BitBtn1Click()
{
    // When run reports false the dialog stays open and nothing is reread.
    if (!workbookimport::run(this, pg1, dbhouse->main(), cards::importStockRow))
        return;
    try {
        // A failed reread is swallowed so that a finished import still accepts the dialog.
        dbhouse->qkty->requery();
    } catch (const sql::Error &) {
        // The list screen runs its query again when the dialog has closed.
    }
    accept();
}

void TFormdrkkxx::BitBtn2Click()
{
    if (!desktop::ask(QStringLiteral("您确定要删除所有的卡库记录吗？")))
        return;
    try {
        cards::emptyStock(dbhouse->main());
    } catch (const sql::Error &e) {
        desktop::error(e.message());
        return;
    }
    desktop::message(QStringLiteral("删除成功！"));
    accept();
}

void TFormdrkkxx::BitBtn3Click()
{
    reject();
}

void TFormdrkkxx::Label2Click()
{
    workbookimport::openTemplateFolder();
}
