#include "cardlist.h"

#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>

void showCardList(QTableView *view, Dataset *dataset, const QList<QPair<QString, QString>> &columns)
{
    QStringList fields;
    for (const auto &c : columns) {
        fields << c.first;
        dataset->setCaption(c.first, c.second);
    }
    dataset->setVisibleFields(fields);
    view->setModel(dataset);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Enabling sorting sorts at once on the indicator's column: start with none.
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);
    view->verticalHeader()->setVisible(true);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, dataset,
                     [dataset](const QModelIndex &current) {
                         if (current.isValid())
                             dataset->setCurrentRow(current.row());
                     });
    QObject::connect(dataset, &Dataset::currentRowChanged, view, [view, dataset](int row) {
        if (row >= 0 && view->currentIndex().row() != row)
            view->setCurrentIndex(dataset->index(row, 0));
    });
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
    if (!event->spontaneous())
        FormShow();
}

void CardListScreen::closeEvent(QCloseEvent *event)
{
    m_list->close();
    event->accept();
}
