/*
 * Helpers the card screens share, plus CardListScreen, an MDI screen that deletes itself on close
 * and is bound to one list dataset. showCardList sets each column's caption and grid width before
 * handing the dataset to the grid. showDatabaseErrors turns a database exception into an error box
 * and a false result.
 */
#include "cardlist.h"

#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"
#include "platform/grid/listgrid.h"

#include <QCloseEvent>
#include <QDialog>
#include <QPushButton>
#include <QShowEvent>

void showCardList(ListGrid *grid, Dataset *dataset, const QList<CardColumn> &columns)
{
    QStringList fields;
    for (const CardColumn &c : columns) {
        fields << c.field;
        dataset->setCaption(c.field, c.title);
        grid->setFieldWidth(c.field, c.width);
    }
    // The visible fields follow the order of columns, which sets the column order shown by the
    // grid.
    dataset->setVisibleFields(fields);
    grid->setDataset(dataset);
}

bool hasRows(const Dataset *dataset)
{
    return dataset->isOpen() && !dataset->isEmpty();
}

bool showDatabaseErrors(const std::function<void()> &work)
{
    try {
        work();
    } catch (const sql::Error &e) {
        desktop::error(e.message());
        return false;
    }
    return true;
}

void noDefaultButtons(QDialog *dialog)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void setUpCardDialog(QDialog *dialog)
{
    noDefaultButtons(dialog);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

CardListScreen::CardListScreen(Dataset *list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void CardListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on un-minimising; only
    // shows triggered by the application run FormShow.
    if (!event->spontaneous())
        FormShow();
}

void CardListScreen::closeEvent(QCloseEvent *event)
{
    // The list dataset is closed when the screen closes; Qt::WA_DeleteOnClose then deletes the
    // screen.
    m_list->close();
    event->accept();
}
