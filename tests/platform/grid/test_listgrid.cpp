/*
 * Drives ListGrid, a table view over a Dataset, and the Dataset itself, each test on fresh
 * databases. The tests cover title-click sorting, the current row shared by grid and list, footer
 * texts and sums, display formats, ticks posted to the database, failed posts, find, and hidden or
 * sized columns. Most tests seed t_jcxmb with addItems and build a Screen, which opens the list
 * over it, makes sfxz a tick column posted back by iid, and shows the grid in an active window so
 * clicks, keys and focus changes reach it. A FakeDesktop, where made, records the boxes the grid
 * shows, so tests check their kind and text.
 */
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/grid/finddialog.h"
#include "platform/grid/listgrid.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlRecord>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Items in iid order 1..5: name, price, tick.
void addItems(const QSqlDatabase &db)
{
    // An invalid price stands for a null amount.
    struct Item {
        const char *name;
        QVariant price;
        bool tick;
    };
    const Item items[] = {{"血常规", 20.5, false},
                          {"B超", 80.0, true},
                          {"心电图", 30.0, false},
                          {"alpha", QVariant(), false},
                          {"Beta", 30.0, false}};
    // Rows are inserted in array order, giving iids 1 to 5. A null price is bound as a typed null
    // Double, so je is SQL NULL for alpha.
    for (const Item &i : items) {
        sql::exec(db, "insert into t_jcxmb (tjmc, je, lb, sfxz) values (:n, :j, :l, :s)",
                  {{":n", QString::fromUtf8(i.name)},
                   {":j", i.price.isValid() ? i.price : QVariant(QMetaType(QMetaType::Double))},
                   {":l", QStringLiteral("非套餐")},
                   {":s", i.tick}});
    }
}

// A window with the grid over t_jcxmb and a line edit to take the focus away.
struct Screen {
    // grid and other are children of window and are deleted with it.
    QWidget window;
    ListGrid *grid;
    QLineEdit *other;
    Dataset items{QStringLiteral("qitems")};

    explicit Screen(const QSqlDatabase &db)
    {
        auto *layout = new QVBoxLayout(&window);
        grid = new ListGrid(&window);
        other = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        // Ordering by iid makes row r hold iid r+1 until a sort.
        items.open(db, "select iid, tjmc, je, sfxz from t_jcxmb order by iid");
        items.setCheckableFields({QStringLiteral("sfxz")});
        // The poster writes only sfxz, keyed by iid, when a row is posted.
        items.setPoster(rowUpdater(QStringLiteral("t_jcxmb"), QStringLiteral("iid"), {QStringLiteral("sfxz")}));
        grid->setDataset(&items);
        window.resize(600, 300);
        window.show();
        // Making the window active lets key clicks and focus changes reach the grid.
        QApplication::setActiveWindow(&window);
        grid->setFocus();
    }

    // Returns the iids in the list's current row order, compared with the expected orders below.
    QList<int> order() const
    {
        QList<int> ids;
        for (int r = 0; r < items.count(); ++r)
            ids << items.value(r, "iid").toInt();
        return ids;
    }
    QPoint cellCentre(int row, const QString &field) const
    {
        return grid->visualRect(items.index(row, items.columnOfField(field))).center();
    }
    void clickCell(int row, const QString &field)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(row, field));
    }
    void clickTitle(const QString &field, Qt::KeyboardModifiers modifiers = {})
    {
        QHeaderView *h = grid->horizontalHeader();
        const int section = items.columnOfField(field);
        // Clicks the middle of the field's header section, in header viewport coordinates.
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, modifiers, at);
    }
};

// Reads the database instead of the list, to tell a posted tick from a pending one.
bool storedTick(const QSqlDatabase &db, int iid)
{
    return sql::scalar(db, "select sfxz from t_jcxmb where iid=:i", {{":i", iid}}).toBool();
}

} // namespace

class TestListGrid : public QObject {
    Q_OBJECT

private slots:
    // The list is opened only after the grid is shown, so column widths must be fitted again when
    // its rows arrive.
    void columnsFitValuesOfAListOpenedAfterItWasShown()
    {
        EXAMDESK_FRESH_DATABASES(db);
        const QString longName = QStringLiteral("全身健康体检套餐（含胸部透视及腹部彩超）");
        sql::exec(db.main(), "insert into t_jcxmb (tjmc, je) values (:n, 1)", {{":n", longName}});
        Dataset items(QStringLiteral("qlate"));
        items.setVisibleFields({QStringLiteral("tjmc"), QStringLiteral("je")});
        ListGrid grid;
        grid.setDataset(&items);
        grid.show();
        items.open(db.main(), "select tjmc, je from t_jcxmb");
        QVERIFY(grid.columnWidth(0) >= grid.fontMetrics().horizontalAdvance(longName));
    }

    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void listDefaults()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        Screen s(db.main());
        QVERIFY(s.grid->isReadOnly());
        QVERIFY(s.grid->rowSelect());
        QVERIFY(s.grid->rowNumbers());
        // Row numbers count from 1, so row index 4 shows 5.
        QCOMPARE(s.items.headerData(4, Qt::Vertical).toInt(), 5);
        QCOMPARE(s.grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        // A read-only list takes no tick.
        s.clickCell(0, "sfxz");
        // A pendingRow of -1 means no row is waiting to be posted; the click still selects the
        // row.
        QCOMPARE(s.items.pendingRow(), -1);
        QCOMPARE(s.items.value(0, "sfxz").toBool(), false);
        QVERIFY(s.grid->selectionModel()->isRowSelected(0, QModelIndex()));
        s.grid->setTitlesCentred(true);
        QVERIFY(s.grid->titlesCentred());
    }

    void gridAndDatasetShareTheCurrentRow()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        Screen s(db.main());
        QCOMPARE(s.grid->currentIndex().row(), 0);
        s.items.setCurrentRow(3);
        QCOMPARE(s.grid->currentIndex().row(), 3);
        s.clickCell(1, "tjmc");
        QCOMPARE(s.items.currentRow(), 1);
        QTest::keyClick(s.grid, Qt::Key_Down);
        QCOMPARE(s.items.currentRow(), 2);
        // A requery moves the current row back to the first row, and closing leaves nothing
        // selected.
        s.items.requery();
        QCOMPARE(s.grid->currentIndex().row(), 0);
        s.items.close();
        QVERIFY(!s.grid->selectionModel()->hasSelection());
    }

    void titleClicksSortTheLoadedRows_data()
    {
        QTest::addColumn<bool>("multiSort");
        QTest::addColumn<QStringList>("clicks"); // "^" before a field: Ctrl held
        QTest::addColumn<QList<int>>("order");
        // Seeded amounts: iid 1 is 20.5, 2 is 80, 3 and 5 are 30, and 4 is null. Ascending gives
        // 4, 1, 3, 5, 2, and the tie keeps 3 before 5.
        QTest::newRow("numbers, nulls first") << false << QStringList{"je"} << QList<int>{4, 1, 3, 5, 2};
        // Reversing also keeps 3 before 5, so equal values stay in their prior order in either
        // direction.
        QTest::newRow("second click reverses") << false << QStringList{"je", "je"} << QList<int>{2, 3, 5, 1, 4};
        // By name, Beta comes before B超 because the byte e is below the Chinese bytes, then alpha
        // (capitals first), then 心 before 血 in pinyin.
        QTest::newRow("another title replaces") << false << QStringList{"je", "tjmc"} << QList<int>{5, 2, 4, 3, 1};
        // With Ctrl, name breaks the tie on 30, so Beta (5) comes before 心电图 (3).
        QTest::newRow("Ctrl adds a column") << true << QStringList{"je", "^tjmc"} << QList<int>{4, 1, 5, 3, 2};
        QTest::newRow("Ctrl reverses an added column")
            << true << QStringList{"je", "^tjmc", "^tjmc"} << QList<int>{4, 1, 3, 5, 2};
        QTest::newRow("Ctrl without multi sort replaces")
            << false << QStringList{"je", "^tjmc"} << QList<int>{5, 2, 4, 3, 1};
    }
    void titleClicksSortTheLoadedRows()
    {
        QFETCH(bool, multiSort);
        QFETCH(QStringList, clicks);
        QFETCH(QList<int>, order);
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        Screen s(db.main());
        s.grid->setMultiSort(multiSort);
        // The cursor starts on iid 3 to show that it follows its row, not its position, through
        // the sort.
        s.items.setCurrentRow(2); // iid 3
        for (const QString &click : clicks) {
            const bool ctrl = click.startsWith('^');
            s.clickTitle(ctrl ? click.mid(1) : click, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        }
        QCOMPARE(s.order(), order);
        QCOMPARE(s.items.field("iid").toInt(), 3);
        QCOMPARE(s.grid->currentIndex().row(), s.items.currentRow());
        s.items.requery();
        // A requery drops the sort keys.
        QVERIFY(s.grid->sortKeys().isEmpty());
    }

    // A click on a title orders names as the database's pinyin order does: digits and
    // Latin letters (capitals first) before Chinese, Chinese by pinyin.
    void titleSortOrdersAsTheDatabase_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        // In code point order 张 comes first and 阿 last.
        QTest::newRow("chinese names") << QStringList{"张三", "李四", "王五", "阿姨"}
                                       << QStringList{"阿姨", "李四", "王五", "张三"};
        QTest::newRow("latin and chinese names") << QStringList{"张三", "Tom", "阿姨", "alice", "李四", "Bob", "王五"}
                                                 << QStringList{"Bob", "Tom", "alice", "阿姨", "李四", "王五", "张三"};
        QTest::newRow("digits and shared beginnings")
            << QStringList{"张a", "2号", "张三", "a张", "Zhang", "10号", "张"}
            << QStringList{"10号", "2号", "Zhang", "a张", "张", "张a", "张三"};
    }
    void titleSortOrdersAsTheDatabase()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        EXAMDESK_FRESH_DATABASES(db);
        for (const QString &name : names)
            sql::exec(db.main(), "insert into t_jcxmb (tjmc, sfxz) values (:n, :s)", {{":n", name}, {":s", false}});
        QStringList ordered;
        // The database's own pinyin order, with iid breaking ties, is the reference for the title
        // click.
        QSqlQuery q = sql::exec(db.main(), "select tjmc from t_jcxmb order by "
                                               + Dialect(db.engine()).orderByPinyin("tjmc") + ", iid");
        while (q.next())
            ordered << q.value(0).toString();
        Screen s(db.main());
        s.clickTitle("tjmc");
        QStringList clicked;
        for (int r = 0; r < s.items.count(); ++r)
            clicked << s.items.value(r, "tjmc").toString();
        QCOMPARE(clicked, ordered);
        QCOMPARE(clicked, expected);
    }

    // The list hands back each value as the driver read it: type, value and null alike.
    void valuesComeBackAsRead_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("texts, amounts, flags, nulls") << "select iid, tjmc, je, sfxz, bzsm from t_jcxmb order by iid";
        QTest::newRow("dates, repeated and empty texts") << "select drq, xmmc, czy, sl, zdjh from t_xhmxb order by iid";
        QTest::newRow("expressions") << "select count(*) as n, sum(je) as total, max(tjmc) as last from t_jcxmb";
        QTest::newRow("no rows") << "select tjmc, je from t_jcxmb where 1=0";
    }
    void valuesComeBackAsRead()
    {
        QFETCH(QString, statement);
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        // Forty rows cycle the date over three days and two names. Every fifth operator is null,
        // and zdjh is always empty text, not null.
        for (int i = 0; i < 40; ++i) {
            sql::exec(db.main(), "insert into t_xhmxb (drq, xmmc, czy, sl, zdjh) values (:d, :x, :c, :s, :z)",
                      {{":d", QDate(2024, 3, 1 + i % 3)},
                       {":x", i % 4 ? QStringLiteral("心电图") : QStringLiteral("B超")},
                       {":c", i % 5 ? QVariant(QStringLiteral("管理员")) : QVariant(QMetaType(QMetaType::QString))},
                       {":s", i},
                       {":z", QString("")}});
        }
        // Adds a row with characters beyond the BMP and the euro sign, and an empty operator.
        sql::exec(db.main(), "insert into t_xhmxb (drq, xmmc, czy, sl) values (:d, :x, '', 0)",
                  {{":d", QDate(2024, 3, 9)}, {":x", QString::fromUtf8("𠀀 € 体检")}});
        // SQLite stores a type with each value, so these rows put text in a number column and a
        // blob and a real in text columns, to check that the list keeps each value's own type.
        if (db.engine() == Dialect::Engine::SQLite) { // columns whose rows hold different types
            sql::exec(db.main(), "insert into t_xhmxb (drq, xmmc, sl) values ('2024-03-09', 12, 'several')");
            sql::exec(db.main(), "insert into t_xhmxb (drq, xmmc, czy, sl) values ('2024-03-10', x'00ff41', 2.5, 7)");
        }
        Dataset list(QStringLiteral("list"));
        list.open(db.main(), statement);
        QSqlQuery q = sql::exec(db.main(), statement);
        int row = 0;
        while (q.next()) {
            for (int f = 0; f < q.record().count(); ++f) {
                const QVariant expected = q.value(f);
                const QVariant actual = list.value(row, f);
                QCOMPARE(actual.isNull(), expected.isNull());
                if (!expected.isNull()) {
                    QCOMPARE(actual.typeId(), expected.typeId());
                    QCOMPARE(actual, expected);
                }
            }
            ++row;
        }
        // No extra rows either, which also covers the statement that returns none.
        QCOMPARE(list.count(), row);
    }

    void sortKeepsEachRowTogether()
    {
        EXAMDESK_FRESH_DATABASES(db);
        for (int i = 0; i < 30; ++i) {
            // pyzjh holds the unique number i, so each row can be looked up after the sort.
            sql::exec(db.main(), "insert into t_jcxmb (tjmc, pyzjh, je, sfxz) values (:n, :p, :j, :s)",
                      {{":n", QStringList{"张三", "李四", "阿姨", "B超"}.at(i % 4)},
                       {":p", QString::number(i)},
                       {":j", double(i % 7)},
                       {":s", i % 2 == 0}});
        }
        Dataset list(QStringLiteral("list"));
        list.open(db.main(), "select pyzjh, tjmc, je, sfxz from t_jcxmb order by iid");
        QHash<QString, QString> rows; // pyzjh -> the rest of its row
        auto rowText = [&](int r) {
            return QStringLiteral("%1|%2|%3")
                .arg(list.value(r, "tjmc").toString(), list.value(r, "je").toString(),
                     list.value(r, "sfxz").toString());
        };
        // Row 3's edit is cancelled, but row 5's stays pending. 王五 then exists only through that
        // edit, so the sort must carry the edited value with its row.
        list.setValue(3, "tjmc", QStringLiteral("王五"));
        list.cancel();
        list.setValue(5, "tjmc", QStringLiteral("王五"));
        for (int r = 0; r < list.count(); ++r)
            rows.insert(list.value(r, "pyzjh").toString(), rowText(r));
        // Sorts by name ascending, then by amount descending within each name.
        list.sortBy({{"tjmc", Qt::AscendingOrder}, {"je", Qt::DescendingOrder}});
        QStringList names;
        for (int r = 0; r < list.count(); ++r) {
            QCOMPARE(rowText(r), rows.value(list.value(r, "pyzjh").toString()));
            if (names.isEmpty() || names.last() != list.value(r, "tjmc").toString())
                names << list.value(r, "tjmc").toString();
            if (r > 0 && list.value(r, "tjmc") == list.value(r - 1, "tjmc"))
                QVERIFY(list.value(r, "je").toDouble() <= list.value(r - 1, "je").toDouble());
        }
        // Pinyin order after B超: a, li, wang, zhang.
        QCOMPARE(names, (QStringList{"B超", "阿姨", "李四", "王五", "张三"}));
    }

    void editOfAnotherTypeIsUndoneAsRead()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        Dataset list(QStringLiteral("list"));
        list.open(db.main(), "select iid, tjmc, je from t_jcxmb order by iid");
        // A text put into a Double column is held as given until cancel restores the value as
        // read, type included.
        list.setValue(0, "je", QStringLiteral("not a number"));
        QCOMPARE(list.value(0, "je"), QVariant(QStringLiteral("not a number")));
        list.cancel();
        QCOMPARE(list.value(0, "je").typeId(), int(QMetaType::Double));
        QCOMPARE(list.value(0, "je").toDouble(), 20.5);
        QVERIFY(list.value(3, "je").isNull());
    }

    // A sum of many amounts is the total of their cents, not of their rounding errors.
    void sumOfManyAmountsIsExact()
    {
        EXAMDESK_FRESH_DATABASES(db);
        sql::Transaction t(db.main());
        for (int i = 0; i < 1000; ++i)
            sql::exec(db.main(), "insert into t_jcxmb (tjmc, je) values ('x', :j)", {{":j", i % 2 ? 0.1 : 0.7}});
        t.commit();
        Dataset list(QStringLiteral("list"));
        list.open(db.main(), "select je from t_jcxmb");
        QVERIFY2(list.sum("je") == 400.0, qPrintable(QString::number(list.sum("je"), 'g', 17)));
    }

    void footerShowsTextsAndSumsOverAllRows()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        Screen s(db.main());
        s.grid->setFooterVisible(true);
        s.grid->setFooterText("tjmc", QStringLiteral("合计："));
        s.grid->setFooterSum("je");
        QCOMPARE(s.grid->footerText("TJMC"), QStringLiteral("合计："));
        // 20.5 + 80 + 30 + 30 = 160.5; the null amount adds nothing. Field names are matched
        // without regard to case, as TJMC shows.
        QCOMPARE(s.grid->footerText("je"), QStringLiteral("160.5"));
        QCOMPARE(s.grid->footerText("iid"), QString());

        // While sums are off the footer is empty. Turning them on again recomputes over the
        // requeried rows: 20 + 80 + 30 + 30 = 160.
        s.grid->setSumsActive(false);
        QCOMPARE(s.grid->footerText("je"), QString());
        sql::exec(db.main(), "update t_jcxmb set je=:j where iid=1", {{":j", 20.0}});
        s.items.requery();
        s.grid->setSumsActive(true);
        QCOMPARE(s.grid->footerText("je"), QStringLiteral("160"));
        s.items.setDisplayFormat("je", "0.0");
        s.grid->setSumsActive(true);
        QCOMPARE(s.grid->footerText("je"), QStringLiteral("160.0"));
        s.items.close();
        QCOMPARE(s.grid->footerText("je"), QString());
    }

    // One call sets up the columns; a grid's display format stays with that grid: another
    // view of the same list, and the list itself, show plain money texts.
    void columnsAndDisplayFormatOfOneGrid()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        FakeDesktop desk;
        Screen s(db.main());
        ListGrid other;
        // setColumns narrows the list itself to the two fields. The first gets a width of 200; the
        // second has none given.
        s.grid->setColumns(&s.items, {{"tjmc", QStringLiteral("项目名称"), 200}, {"je", QStringLiteral("单价")}});
        other.setDataset(&s.items);
        QCOMPARE(s.items.columnCount(), 2);
        QCOMPARE(s.grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("项目名称"));
        QCOMPARE(s.grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("单价"));
        QCOMPARE(s.grid->columnWidth(0), 200);

        s.grid->setDisplayFormat("JE", "0.0");
        QCOMPARE(s.grid->displayText(1, "je"), QStringLiteral("80.0"));
        // Format 0.0 pads a whole amount to one decimal but keeps the cents, so 20.5 stays 20.5; a
        // null shows empty.
        QCOMPARE(s.grid->displayText(0, "je"), QStringLiteral("20.5"));
        QCOMPARE(s.grid->displayText(3, "je"), QString());
        QCOMPARE(s.grid->displayText(0, "tjmc"), QStringLiteral("血常规"));
        QCOMPARE(other.displayText(1, "je"), QStringLiteral("80"));
        QCOMPARE(s.items.displayText(1, "je"), QStringLiteral("80"));
        QCOMPARE(s.grid->numberText("je", 160), QStringLiteral("160.0"));
        QCOMPARE(other.numberText("je", 160), QStringLiteral("160"));
        // Find matches what the grid shows.
        QVERIFY(s.grid->find({QStringLiteral("80.0"), QStringLiteral("je"), FindRequest::Match::WholeField}));
        QCOMPARE(s.items.currentRow(), 1);
        // The other grid shows 30, not 30.0, so it finds nothing. Its not-found box is the one box
        // recorded.
        QVERIFY(!other.find({QStringLiteral("30.0"), QStringLiteral("je"), FindRequest::Match::WholeField}));
        QCOMPARE(desk.shown.size(), 1);

        // An empty format gives the field back its list's own.
        s.grid->setDisplayFormat("je", QString());
        QCOMPARE(s.grid->displayText(1, "je"), QStringLiteral("80"));
        QCOMPARE(s.grid->numberText("je", 160), QStringLiteral("160"));
    }

    // Columns set on a grid already showing the list keep the grid's selection: a requery
    // and a move of the current row then reach a live selection model.
    void columnsSetAgainOnTheSameList()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        Screen s(db.main());
        s.grid->setColumns(&s.items, {{"tjmc", QStringLiteral("项目名称"), 200}, {"je", QStringLiteral("单价")}});
        QVERIFY(s.grid->selectionModel());
        // Counts the rows to check that the requery through the reset selection model loses none.
        const int rows = s.items.rowCount();
        s.items.requery();
        QCOMPARE(s.items.rowCount(), rows);
        s.items.setCurrentRow(1);
        QCOMPARE(s.grid->currentIndex().row(), 1);
    }

    void footerSumFitsItsColumn()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // The rows the columns are fitted to are narrow; the sum over all rows is not.
        for (int i = 0; i < 60; ++i)
            sql::exec(db.main(), "insert into t_jcxmb (tjmc, je, sfxz) values (:n, :j, :s)",
                      {{":n", QStringLiteral("项目")}, {":j", i < 50 ? 1.0 : 123456789012.5}, {":s", false}});
        Screen s(db.main());
        s.grid->setFooterVisible(true);
        s.grid->setFooterSum("je");
        const int column = s.items.columnOfField("je");
        const QString sum = s.grid->footerText("je");
        QCOMPARE(sum, QStringLiteral("1234567890175"));
        QVERIFY(s.grid->columnWidth(column) >= s.grid->fontMetrics().horizontalAdvance(sum) + 8);
        // A fixed width stays as set.
        s.grid->setFieldWidth("je", 30);
        s.grid->setSumsActive(false);
        s.grid->setSumsActive(true);
        QCOMPARE(s.grid->columnWidth(column), 30);
    }

    void displayFormatOfAmounts_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole amount, 0.0") << "80.0"
                                           << "0.0"
                                           << "80.0";
        QTest::newRow("cents kept, 0.0") << "12.35"
                                         << "0.0"
                                         << "12.35";
        // An integer expression shown with 0.0 gains a decimal.
        QTest::newRow("integer expression, 0.0") << "80"
                                                 << "0.0"
                                                 << "80.0";
        QTest::newRow("two decimals") << "12.5"
                                      << "0.00"
                                      << "12.50";
        QTest::newRow("no format") << "12.50"
                                   << ""
                                   << "12.5";
        QTest::newRow("integer without format") << "7"
                                                << ""
                                                << "7";
        QTest::newRow("null") << "null"
                              << "0.0"
                              << "";
    }
    void displayFormatOfAmounts()
    {
        QFETCH(QString, expression);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        EXAMDESK_FRESH_DATABASES(db);
        Dataset amounts(QStringLiteral("amounts"));
        amounts.open(db.main(), QStringLiteral("select %1 as je").arg(expression));
        if (!format.isEmpty())
            amounts.setDisplayFormat("je", format);
        QCOMPARE(amounts.displayText(0, "je"), shown);
        // The model's data for the cell gives the same text as displayText.
        QCOMPARE(amounts.data(amounts.index(0, 0)).toString(), shown);
    }

    void footerLeavesTheLastRowReachable()
    {
        EXAMDESK_FRESH_DATABASES(db);
        for (int i = 0; i < 200; ++i)
            sql::exec(db.main(), "insert into t_jcxmb (tjmc, je, sfxz) values (:n, 1.0, :s)",
                      {{":n", QStringLiteral("项目%1").arg(i)}, {":s", false}});
        Screen s(db.main());
        s.grid->setFooterVisible(true);
        s.grid->setFooterSum("je");
        QApplication::processEvents();
        const QRect view = s.grid->viewport()->geometry();
        // The footer sits below the viewport, inside the grid.
        QVERIFY(view.bottom() + s.grid->footerHeight() <= s.grid->height());
        // The last row made current, then the grid laid out again (a sort, a resize).
        QTest::keyClick(s.grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(s.items.currentRow(), 199);
        // Sorting by iid and then resizing lays the grid out again; the last row must still fit
        // above the footer.
        s.grid->sortByTitle(s.items.columnOfField("iid"));
        s.window.resize(600, 310);
        QApplication::processEvents();
        const QRect last = s.grid->visualRect(s.items.index(199, 0));
        QVERIFY2(last.bottom() < s.grid->viewport()->height(),
                 qPrintable(QStringLiteral("%1 >= %2").arg(last.bottom()).arg(s.grid->viewport()->height())));
        QCOMPARE(s.grid->footerText("je"), QStringLiteral("200"));
    }

    // Each trigger posts the pending tick. Only focus leaving the grid also emits exited.
    void tickIsStoredWhenTheRowIsPosted_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("exited");
        QTest::newRow("click in another row") << "click other row" << false;
        QTest::newRow("next click in the same row") << "click same row" << false;
        QTest::newRow("row move by keyboard") << "key down" << false;
        QTest::newRow("focus leaves the grid") << "focus" << true;
    }
    void tickIsStoredWhenTheRowIsPosted()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, exited);
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        Screen s(db.main());
        s.grid->setReadOnly(false);
        QSignalSpy exits(s.grid, &ListGrid::exited);
        // On an editable grid a click on the tick cell toggles the list's value and leaves the row
        // pending, with the database unchanged.
        s.clickCell(0, "sfxz");
        QCOMPARE(s.items.value(0, "sfxz").toBool(), true);
        QCOMPARE(s.items.pendingRow(), 0);
        QCOMPARE(storedTick(db.main(), 1), false);

        if (trigger == "click other row")
            s.clickCell(2, "tjmc");
        else if (trigger == "click same row")
            s.clickCell(0, "tjmc");
        else if (trigger == "key down")
            QTest::keyClick(s.grid, Qt::Key_Down);
        else
            s.other->setFocus(Qt::TabFocusReason);

        QCOMPARE(s.items.pendingRow(), -1);
        QCOMPARE(storedTick(db.main(), 1), true);
        QCOMPARE(exits.count() > 0, exited);
    }

    void cellClickComesBeforeTheTickChanges()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        Screen s(db.main());
        s.grid->setReadOnly(false);
        QList<bool> seen;
        connect(s.grid, &ListGrid::cellClicked, s.grid,
                [&](const QModelIndex &i) { seen << s.items.value(i.row(), "sfxz").toBool(); });
        // iid 2 starts ticked. The cellClicked handler still sees true, so the signal comes before
        // the toggle.
        s.clickCell(1, "sfxz");
        QCOMPARE(seen, QList<bool>{true});
        QCOMPARE(s.items.value(1, "sfxz").toBool(), false);
    }

    void failedPostIsShownAndUndone_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("ignored");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        // Box kinds are stored as ints, and -1 means no box is expected.
        const int message = int(desktop::BoxKind::Plain);
        const int error = int(desktop::BoxKind::Error);
        QTest::newRow("database error") << "sql"
                                        << "click" << false << error << "违反约束"
                                        << "grid";
        // The ignored rows show no box, and the focus stays where the trigger left it.
        QTest::newRow("ignored") << "sql"
                                 << "click" << true << -1 << ""
                                 << "grid";
        QTest::newRow("database error as the focus leaves") << "sql"
                                                            << "focus" << false << error << "违反约束"
                                                            << "other";
        // A refusal naming je, a column of the list, shows a plain box and puts the focus on the
        // grid.
        QTest::newRow("refusal at a column of the list") << "column"
                                                         << "focus" << false << message << "金额不能小于0！"
                                                         << "grid";
        // A refusal naming a field mapped by setPostFields sends the focus to that widget.
        QTest::newRow("refusal at a field the screen maps") << "mapped"
                                                            << "click" << false << message << "名称不能为空！"
                                                            << "other";
        QTest::newRow("field text refused in an error box") << "errorbox"
                                                            << "focus" << false << error << "“x”不是有效的数字"
                                                            << "grid";
        QTest::newRow("refusal ignored") << "column"
                                         << "focus" << true << -1 << ""
                                         << "other";
    }
    // A failed post puts the row's values back; the error is shown in its own box and a
    // refusal sends the focus to its field.
    void failedPostIsShownAndUndone()
    {
        QFETCH(QString, error);
        QFETCH(QString, trigger);
        QFETCH(bool, ignored);
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        FakeDesktop desk;
        Screen s(db.main());
        s.grid->setReadOnly(false);
        s.grid->setPostErrorsIgnored(ignored);
        s.grid->setPostFields({{QStringLiteral("name"), s.other}});
        // The poster fails in the way the row asks for. Anything other than a refusal is a
        // database error.
        s.items.setPoster([error](Dataset &, int) {
            if (error == "column")
                throw InputRefused(QStringLiteral("金额不能小于0！"), QStringLiteral("je"));
            if (error == "mapped")
                throw InputRefused(QStringLiteral("名称不能为空！"), QStringLiteral("name"));
            if (error == "errorbox")
                throw InputRefused(QStringLiteral("“x”不是有效的数字"), QStringLiteral("je"), UserError::Box::Error);
            throw sql::Error(QStringLiteral("违反约束"));
        });
        s.clickCell(0, "sfxz");
        if (trigger == "click") {
            s.clickCell(2, "tjmc");
            // The current row still moves after a failed post.
            QCOMPARE(s.items.currentRow(), 2);
        } else {
            s.other->setFocus(Qt::TabFocusReason);
        }
        QCOMPARE(s.items.value(0, "sfxz").toBool(), false);
        QCOMPARE(s.items.pendingRow(), -1);
        if (ignored) {
            QVERIFY(desk.shown.isEmpty());
        } else {
            QCOMPARE(desk.shown.size(), 1);
            QCOMPARE(int(desk.shown.at(0).kind), box);
            QCOMPARE(desk.shown.at(0).text, text);
        }
        QCOMPARE(QApplication::focusWidget(), focus == "grid" ? static_cast<QWidget *>(s.grid) : s.other);
    }

    void findRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("match");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("row");
        using M = FindRequest::Match;
        using D = FindRequest::Direction;
        QTest::newRow("any part") << "电"
                                  << "" << int(M::AnyPart) << int(D::All) << false << 0 << 2;
        QTest::newRow("whole field misses part") << "超"
                                                 << "" << int(M::WholeField) << int(D::All) << false << 0 << -1;
        QTest::newRow("whole field") << "B超"
                                     << "" << int(M::WholeField) << int(D::All) << false << 0 << 1;
        QTest::newRow("beginning") << "心"
                                   << "" << int(M::Beginning) << int(D::All) << false << 0 << 2;
        QTest::newRow("beginning misses middle") << "电"
                                                 << "" << int(M::Beginning) << int(D::All) << false << 0 << -1;
        QTest::newRow("case folded") << "ALPHA"
                                     << "" << int(M::AnyPart) << int(D::All) << false << 0 << 3;
        QTest::newRow("case kept") << "ALPHA"
                                   << "" << int(M::AnyPart) << int(D::All) << true << 0 << -1;
        // The search begins after the from row. Starting from row 4, it wraps to the top and finds
        // B超 at row 1.
        QTest::newRow("all rows wrap to the top") << "B"
                                                  << "" << int(M::Beginning) << int(D::All) << false << 4 << 1;
        // After wrapping, the from row itself is checked last, so Beta is found at row 4.
        QTest::newRow("all rows end at the start row") << "Beta"
                                                       << "" << int(M::AnyPart) << int(D::All) << false << 4 << 4;
        QTest::newRow("down stops at the end") << "B"
                                               << "" << int(M::Beginning) << int(D::Down) << false << 4 << -1;
        // Going up from row 4, alpha and 心电图 do not begin with B, so B超 at row 1 matches.
        QTest::newRow("up") << "B"
                            << "" << int(M::Beginning) << int(D::Up) << false << 4 << 1;
        QTest::newRow("one column") << "30"
                                    << "tjmc" << int(M::AnyPart) << int(D::All) << false << 0 << -1;
        // Amounts match on their shown text. Starting from row 3 the search wraps, so 20.5 is
        // found at row 0.
        QTest::newRow("shown number text") << "20.5"
                                           << "je" << int(M::WholeField) << int(D::All) << false << 3 << 0;
        QTest::newRow("empty text") << ""
                                    << "" << int(M::AnyPart) << int(D::All) << false << 0 << -1;
    }
    void findRow()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(int, match);
        QFETCH(int, direction);
        QFETCH(bool, caseSensitive);
        QFETCH(int, from);
        QFETCH(int, row);
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        Dataset items(QStringLiteral("q"));
        items.open(db.main(), "select iid, tjmc, je from t_jcxmb order by iid");
        FindRequest r;
        r.text = text;
        r.field = field;
        r.match = FindRequest::Match(match);
        r.direction = FindRequest::Direction(direction);
        r.caseSensitive = caseSensitive;
        // An empty field means every listed column is searched, here tjmc and je.
        const QStringList fields = field.isEmpty() ? QStringList{"tjmc", "je"} : QStringList{field};
        // The :: prefix calls the free findRow, not this slot of the same name.
        QCOMPARE(::findRow(items, fields, r, from), row);
    }

    void findDialogMovesToTheMatch()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        FakeDesktop desk;
        Screen s(db.main());
        // Ctrl+F opens the find dialog as a child of the grid, not modal.
        QTest::keyClick(s.grid, Qt::Key_F, Qt::ControlModifier);
        auto *dialog = s.grid->findChild<GridFindDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        dialog->findText->setEditText(QStringLiteral("心电"));
        dialog->findButton->click();
        QCOMPARE(s.items.currentRow(), 2);
        QCOMPARE(s.grid->currentIndex().row(), 2);
        dialog->findText->setEditText(QStringLiteral("没有的项目"));
        // A text that is not found leaves the current row where it was and shows a message.
        dialog->findButton->click();
        QCOMPARE(s.items.currentRow(), 2);
        QCOMPARE(desk.lastText(), QStringLiteral("找不到“没有的项目”。"));
        dialog->findText->setEditText(QStringLiteral("b"));
        // From row 2, the next row holding b with case folded is Beta at row 4. F3 then repeats
        // the search, wraps, and finds B超 at row 1.
        dialog->findButton->click();
        QCOMPARE(s.items.currentRow(), 4);
        QTest::keyClick(s.grid, Qt::Key_F3);
        QCOMPARE(s.items.currentRow(), 1);
    }

    void hiddenFieldsStayHidden()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addItems(db.main());
        Screen s(db.main());
        // Field names are matched without regard to case, and the hidden column stays hidden after
        // a requery.
        s.grid->setFieldHidden("IID", true);
        QVERIFY(s.grid->isColumnHidden(0));
        s.items.requery();
        QVERIFY(s.grid->isColumnHidden(0));
        s.grid->setFieldWidth("tjmc", 123);
        QCOMPARE(s.grid->columnWidth(1), 123);
    }
};

// QTEST_MAIN makes a QApplication, which the widgets need.
QTEST_MAIN(TestListGrid)
#include "test_listgrid.moc"
