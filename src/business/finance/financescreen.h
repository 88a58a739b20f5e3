#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>

class Dataset;
class ListGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tdbhouse;

// A finance query screen: an MDI child without title-bar buttons that frees itself on
// close, runs its query when first shown, and on close switches its footer sums off and
// closes the dataset its grid shows. Subclasses set the members from their layout and
// then call setUpScreen.
class FinanceScreen : public QWidget {
    Q_OBJECT
public:
    QGroupBox *GroupBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn7 = nullptr;
    QPushButton *BitBtn5 = nullptr;
    ListGrid *dbgrid1 = nullptr;

public slots:
    virtual void FormShow() = 0;
    virtual void BitBtn1Click() = 0;
    // Exports the list in a format of the operator's choice; nothing while it is empty.
    virtual void BitBtn7Click();
    void BitBtn5Click();

protected:
    // list: the data module's dataset that the grid shows; data: the data module (nullptr:
    // the one of the run).
    FinanceScreen(Dataset *Tdbhouse::*list, Tdbhouse *data, QWidget *parent);

    // Takes the widgets every finance screen has from its generated layout.
    template <class Layout>
    void takeWidgets(const Layout &ui)
    {
        GroupBox1 = ui.GroupBox1;
        BitBtn1 = ui.BitBtn1;
        BitBtn7 = ui.BitBtn7;
        BitBtn5 = ui.BitBtn5;
        dbgrid1 = ui.dbgrid1;
    }

    using Columns = QList<QPair<QString, QString>>; // field, title
    // Shows the columns of the list in dbgrid1 with centred titles, "合计：" under the first
    // column and sums under sumFields (no footer row when there are none), and connects
    // the query, export and back buttons.
    void setUpScreen(const Columns &columns, const QStringList &sumFields);
    // Runs a query with the footer sums off; a field that does not convert or a database
    // error is shown (the query functions leave the list closed then).
    void runQuery(const std::function<void()> &query);
    // The list is open and holds a row.
    bool hasRows() const;

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    Tdbhouse *m_data;
    Dataset *m_list;

private:
    bool m_shown = false;
};

// A finance query screen over a period: "Edit2" to "Edit3", each with its ">>>" picker
// button that shows only while the field or the button has the focus.
class DateRangeScreen : public FinanceScreen {
    Q_OBJECT
public:
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QPushButton *BitBtn8 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QPushButton *BitBtn9 = nullptr;

public slots:
    // The last 30 days up to today, then the query.
    void FormShow() override;
    void Edit2Enter();
    void Edit2Exit();
    void Edit3Enter();
    void Edit3Exit();
    void BitBtn8Click();
    void BitBtn9Click();

protected:
    using FinanceScreen::FinanceScreen;

    // Takes the widgets of a screen over a period from its generated layout, hides the
    // pickers and connects them.
    template <class Layout>
    void takeWidgets(const Layout &ui)
    {
        FinanceScreen::takeWidgets(ui);
        Label2 = ui.Label2;
        Edit2 = ui.Edit2;
        BitBtn8 = ui.BitBtn8;
        Label3 = ui.Label3;
        Edit3 = ui.Edit3;
        BitBtn9 = ui.BitBtn9;
        setUpDates();
    }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpDates();
};
