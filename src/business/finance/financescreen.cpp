/*
 * Holds the list handling the finance query screens share. The constructor picks one Dataset of
 * Tdbhouse, setUpScreen binds it to a grid and wires the query, export and back buttons, and
 * runQuery wraps each query. setUpScreen must run before runQuery or an export, since both use
 * m_grid.
 */
#include "financescreen.h"

#include "screens/daterange.h"
#include "platform/desktop/errors.h"

#include "data/dbhouse.h"
#include "common/exportgrid.h"
#include "platform/db/dataset.h"
#include "platform/grid/listgrid.h"

#include <QPushButton>

FinanceScreen::FinanceScreen(Dataset *Tdbhouse::*list, Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
    , m_list(data.*list)
{
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    closeOnClose(m_list);
}

void FinanceScreen::setUpScreen(ListGrid *grid, QPushButton *query, QPushButton *exportList, QPushButton *back,
                                const Columns &columns, const QStringList &sumFields)
{
    m_grid = grid;
    m_grid->setColumns(m_list, columns);
    m_grid->setTitlesCentred(true);
    if (!sumFields.isEmpty()) {
        m_grid->setFooterVisible(true);
        // The label sits under the first column, which is drq on the unit screen, and each sum
        // sits under its own field.
        m_grid->setFooterText(columns.first().field, QStringLiteral("合计："));
        for (const QString &field : sumFields)
            m_grid->setFooterSum(field);
    }
    connect(query, &QPushButton::clicked, this, &FinanceScreen::BitBtn1Click);
    connect(exportList, &QPushButton::clicked, this, &FinanceScreen::BitBtn7Click);
    connect(back, &QPushButton::clicked, this, &FinanceScreen::BitBtn5Click);
}

void FinanceScreen::runQuery(const std::function<void()> &query)
{
    // Footer sums are switched off while the query reopens the list, and switched back on once
    // reportErrors returns.
    m_grid->setSumsActive(false);
    reportErrors(query, this);
    m_grid->setSumsActive(true);
}

bool FinanceScreen::hasRows() const
{
    return ::hasRows(m_list);
}

void FinanceScreen::BitBtn7Click()
{
    if (hasRows())
        ExportGrid(m_grid);
}

void FinanceScreen::BitBtn5Click()
{
    close();
}

void DateRangeScreen::setUpDates(QLineEdit *from, QPushButton *pickFrom, QLineEdit *to, QPushButton *pickTo)
{
    m_dates = new DateRange(this, from, pickFrom, to, pickTo);
}

void DateRangeScreen::FormShow()
{
    // The range is set to the last 30 days, and the list is queried at once.
    m_dates->setLastDays(30);
    BitBtn1Click();
}

void DateRangeScreen::BitBtn8Click()
{
    m_dates->pickFrom();
}

void DateRangeScreen::BitBtn9Click()
{
    m_dates->pickTo();
}
