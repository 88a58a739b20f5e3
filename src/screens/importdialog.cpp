/*
 * Implements the shared import and delete dialog. attach stores the controls, adds a hidden cancel
 * button beside the progress bar and connects the buttons. importRows runs a workbook import with
 * the dialog's controls disabled. Its progress callback pumps events, so the cancel button, Esc or
 * the close box can set m_cancelled. While m_importing is set, reject and closeEvent turn into a
 * cancel.
 */
#include "importdialog.h"

#include "data/dbhouse.h"
#include "platform/desktop/errors.h"
#include "platform/desktop/desktop.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

void WorkbookImportDialog::attach(QPushButton *import, QPushButton *deleteAll, QPushButton *back, QLabel *link,
                                  QProgressBar *bar)
{
    m_link = link;
    m_bar = bar;
    m_buttons = {import, deleteAll, back};
    m_link->installEventFilter(this);
    // The cancel button shows beside the bar while an import runs.
    m_cancel = new QPushButton(QStringLiteral("取消导入"), this);
    m_cancel->setObjectName(QStringLiteral("cancelImport"));
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &WorkbookImportDialog::cancelImport);
    // The bar and the cancel button are moved into a new row only when the bar's parent uses a box
    // layout that holds the bar; otherwise the layout is left as it is.
    if (auto *box = qobject_cast<QBoxLayout *>(bar->parentWidget()->layout()); box && box->indexOf(bar) >= 0) {
        const int at = box->indexOf(bar);
        box->removeWidget(bar);
        auto *row = new QHBoxLayout;
        row->addWidget(bar, 1);
        row->addWidget(m_cancel);
        box->insertLayout(at, row);
    }
    connect(import, &QPushButton::clicked, this, &WorkbookImportDialog::BitBtn1Click);
    connect(deleteAll, &QPushButton::clicked, this, &WorkbookImportDialog::BitBtn2Click);
    connect(back, &QPushButton::clicked, this, &WorkbookImportDialog::BitBtn3Click);
}

bool WorkbookImportDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button release on the enabled link acts as its click. The event is consumed, so the
    // label does nothing else with it.
    if (watched == m_link && m_link->isEnabled() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return ScreenDialog::eventFilter(watched, event);
}

void WorkbookImportDialog::importRows(const workbookimport::RowWriter &write)
{
    const QString path = workbookimport::chooseWorkbook(this);
    // Returns on a cancelled file choice, or while an import is already running.
    if (path.isEmpty() || m_importing)
        return;
    // The dialog's own buttons are off while the import runs, and on again however it ends.
    struct Running {
        WorkbookImportDialog *dialog;
        // set also clears m_cancelled, so a cancel from an earlier run never ends the next one.
        void set(bool on) const
        {
            dialog->m_importing = on;
            dialog->m_cancelled = false;
            for (QPushButton *b : std::as_const(dialog->m_buttons))
                b->setEnabled(!on);
            dialog->m_link->setEnabled(!on);
            dialog->m_cancel->setEnabled(on);
            dialog->m_cancel->setVisible(on);
        }
        // The destructor re-enables everything when runChosen throws, because the explicit
        // set(false) below is then skipped.
        ~Running() { set(false); }
    } running{this};
    running.set(true);
    // Called during the import: it handles pending events for up to 20 ms so clicks can reach
    // cancelImport, and it returns false once a cancel was asked.
    const bool stored = workbookimport::runChosen(path, m_bar, m_data->main(), write, [this] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !m_cancelled;
    });
    running.set(false);
    if (stored)
        accept();
}

void WorkbookImportDialog::cancelImport()
{
    if (!m_importing)
        return;
    m_cancelled = true;
    // The button stays visible but disabled until Running::set(false) hides it.
    m_cancel->setEnabled(false);
}

void WorkbookImportDialog::reject()
{
    // Esc during an import cancels it instead of closing. The dialog stays open until importRows
    // returns.
    if (m_importing) {
        cancelImport();
        return;
    }
    ScreenDialog::reject();
}

void WorkbookImportDialog::closeEvent(QCloseEvent *event)
{
    // The close box also only cancels; the event is ignored, so the window stays open.
    if (m_importing) {
        cancelImport();
        event->ignore();
        return;
    }
    ScreenDialog::closeEvent(event);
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
