#include "importdialog.h"

#include "screens/cardlist.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

void WorkbookImportDialog::attach(QPushButton *import, QPushButton *deleteAll, QPushButton *back, QLabel *link,
                                  QProgressBar *bar)
{
    BitBtn1 = import;
    BitBtn2 = deleteAll;
    BitBtn3 = back;
    Label2 = link;
    pg1 = bar;
    noDefaultButtons(this);
    Label2->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &WorkbookImportDialog::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &WorkbookImportDialog::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &WorkbookImportDialog::BitBtn3Click);
}

bool WorkbookImportDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void WorkbookImportDialog::importRows(const workbookimport::RowWriter &write, Dataset *list)
{
    if (!workbookimport::run(this, pg1, dbhouse->main(), write))
        return;
    try {
        list->requery();
    } catch (const sql::Error &) {
        // The list screen runs its search again when the dialog has closed.
    }
    accept();
}

void WorkbookImportDialog::deleteAll(const QString &question, const std::function<void()> &remove)
{
    if (!desktop::ask(question))
        return;
    if (!reportErrors(remove))
        return;
    desktop::message(QStringLiteral("删除成功！"));
    accept();
}

void WorkbookImportDialog::BitBtn3Click()
{
    reject();
}

void WorkbookImportDialog::Label2Click()
{
    workbookimport::openTemplateFolder();
}
