#pragma once

#include "screens/screen.h"
#include "platform/grid/listgrid.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class DateRange;
class Dataset;
class QLineEdit;
class QPushButton;
class Tdbhouse;

// A finance query screen: an MDI screen without title-bar buttons that runs its query when
// first shown, and on close closes the dataset its grid shows. A screen inherits its
// generated form, which has "dbgrid1" and the buttons "BitBtn1" (查询), "BitBtn7" (导出) and
// "BitBtn5" (返回), and calls setUpScreen(this, ...).
class FinanceScreen : public Screen {
    Q_OBJECT
public slots:
    virtual void BitBtn1Click() = 0;
    // Exports the list in a format of the operator's choice; nothing while it is empty.
    virtual void BitBtn7Click();
    void BitBtn5Click();

protected:
    // list: the data module's dataset that the grid shows.
    FinanceScreen(Dataset *Tdbhouse::*list, Tdbhouse &data, QWidget *parent);

    using Columns = QList<GridColumn>;
    // Shows the columns of the list in form's dbgrid1 with centred titles, "合计：" under the
    // first column and sums under sumFields (no footer row when there are none), and
    // connects the query, export and back buttons.
    template <class Form>
    void setUpScreen(Form *form, const Columns &columns, const QStringList &sumFields)
    {
        setUpScreen(form->dbgrid1, form->BitBtn1, form->BitBtn7, form->BitBtn5, columns, sumFields);
    }
    // Runs a query with the footer sums off; a field that does not convert or a database
    // error is shown (the query functions leave the list closed then).
    void runQuery(const std::function<void()> &query);
    // The list is open and holds a row.
    bool hasRows() const;

    Dataset *m_list;

private:
    void setUpScreen(ListGrid *grid, QPushButton *query, QPushButton *exportList, QPushButton *back,
                     const Columns &columns, const QStringList &sumFields);

    ListGrid *m_grid = nullptr;
};

// A finance query screen over a period: "Edit2" to "Edit3", each with its ">>>" picker
// button ("BitBtn8", "BitBtn9").
class DateRangeScreen : public FinanceScreen {
    Q_OBJECT
public slots:
    // The last 30 days up to today, then the query.
    void FormShow() override;
    void BitBtn8Click();
    void BitBtn9Click();

protected:
    using FinanceScreen::FinanceScreen;

    // The date fields and pickers of form's layout.
    template <class Form>
    void setUpDates(Form *form)
    {
        setUpDates(form->Edit2, form->BitBtn8, form->Edit3, form->BitBtn9);
    }

private:
    void setUpDates(QLineEdit *from, QPushButton *pickFrom, QLineEdit *to, QPushButton *pickTo);

    DateRange *m_dates = nullptr;
};
