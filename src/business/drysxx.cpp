/*
 * A dialog that either imports doctors from a workbook through workbookimport::run with
 * doctors::importDoctorRow, with progress in pg1, or deletes every doctor after a confirmation.
 * Each success accepts the dialog; a failure leaves it open. A left click on Label2, caught by an
 * event filter, opens the template folder.
 */
#include "drysxx.h"
#include "ui_drysxx.h"

#include "business/cardlist.h"
#include "business/doctors.h"
#include "business/workbookimport.h"

#include "app/dbhouse.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

#include <QMouseEvent>

TFormdrysxx::TFormdrysxx(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormdrysxx>())
{
    ui->setupUi(this);
    // These copies of the ui pointers fill the public members declared in the header.
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    Label2 = ui->Label2;
    pg1 = ui->pg1;
    noDefaultButtons(this);
    Label2->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormdrysxx::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormdrysxx::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormdrysxx::BitBtn3Click);
}

TFormdrysxx::~TFormdrysxx() = default;

bool TFormdrysxx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label2Click();
        // Consuming the release keeps it from reaching the label.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormdrysxx::BitBtn1Click()
{
    if (!workbookimport::run(this, pg1, dbhouse->main(), doctors::importDoctorRow))
        return;
    try {
        // qygcx is the doctors list's dataset; rereading it shows the imported doctors at once.
        dbhouse->qygcx->requery();
    } catch (const sql::Error &) {
        // The list screen runs its search again when the dialog has closed.
    }
    accept();
}

void TFormdrysxx::BitBtn2Click()
{
    if (!desktop::ask(QStringLiteral("您确定要删除所有的医生记录吗？")))
        return;
    // On failure showDatabaseErrors has already reported it, and the dialog stays open.
    if (!showDatabaseErrors([] { doctors::deleteAllDoctors(dbhouse->main()); }))
        return;
    desktop::message(QStringLiteral("删除成功！"));
    accept();
}

void TFormdrysxx::BitBtn3Click()
{
    reject();
}

void TFormdrysxx::Label2Click()
{
    workbookimport::openTemplateFolder();
}
