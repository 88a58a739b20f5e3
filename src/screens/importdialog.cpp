#include "importdialog.h"

#include "data/dbhouse.h"
#include "screens/errors.h"
#include "platform/desktop/desktop.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

void WorkbookImportDialog::attach(QPushButton *import, QPushButton *deleteAll, QPushButton *back, QLabel *link,
                                  QProgressBar *bar)
{
    m_link = link;
    m_bar = bar;
    m_link->installEventFilter(this);
    connect(import, &QPushButton::clicked, this, &WorkbookImportDialog::BitBtn1Click);
    connect(deleteAll, &QPushButton::clicked, this, &WorkbookImportDialog::BitBtn2Click);
    connect(back, &QPushButton::clicked, this, &WorkbookImportDialog::BitBtn3Click);
}

bool WorkbookImportDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_link && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return ScreenDialog::eventFilter(watched, event);
}

void WorkbookImportDialog::importRows(const workbookimport::RowWriter &write)
{
    if (workbookimport::run(this, m_bar, dbhouse->main(), write))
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
