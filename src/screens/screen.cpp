/*
 * Implements the base classes of screens and dialogs. Both run FormShow once from showEvent,
 * guarded by m_shown. When a screen closes, it also closes the datasets registered with
 * closeOnClose. It holds them through QPointer, so a dataset that was deleted in the meantime is
 * skipped.
 */
#include "screen.h"

#include "platform/db/dataset.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QShowEvent>

Screen::Screen(Tdbhouse &data, QWidget *parent)
    : QWidget(parent)
    , m_data(&data)
{
    // Closing deletes the screen, so closeEvent closes its datasets before the screen goes.
    setAttribute(Qt::WA_DeleteOnClose);
}

void Screen::FormShow()
{}

void Screen::closeOnClose(Dataset *dataset)
{
    m_datasets.append(dataset);
}

void Screen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, such as a restore after minimising, skip FormShow.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Screen::closeEvent(QCloseEvent *event)
{
    for (const QPointer<Dataset> &dataset : std::as_const(m_datasets)) {
        if (dataset)
            dataset->close();
    }
    event->accept();
}

ScreenDialog::ScreenDialog(Tdbhouse &data, QWidget *parent)
    : QDialog(parent)
    , m_data(&data)
{}

void ScreenDialog::noTitleButtons()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void ScreenDialog::FormShow()
{}

void ScreenDialog::showEvent(QShowEvent *event)
{
    const bool first = !m_shown;
    if (first) {
        m_shown = true;
        // Done before QDialog::showEvent, so no button can become the default on this first show.
        noDefaultButtons(this);
    }
    QDialog::showEvent(event);
    if (first)
        FormShow();
}

bool hasRows(const Dataset *dataset)
{
    return dataset->isOpen() && !dataset->isEmpty();
}

void noDefaultButtons(QDialog *dialog)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}
