/*
 * Checks the price-list import against each prepared cell case, reading every case book through
 * both readers that cellcases::withReader selects. initTestCase writes all case books once into
 * the shared TestDatabases folder. In each case book the case cell is used twice: once as an item
 * name and once as a price. cellsAsShown picks a book by its row index, empties the single items,
 * imports, and compares either the stored name=price pairs or the refusal message. A separate test
 * imports 20000 date-formatted numbers and expects each stored name to be the date text the cell
 * shows.
 */
#include "business/items/items.h"
#include "common/workbookimport.h"

#include "cellcases.h"
#include "support/testdb.h"
#include "xlwtwriter.h"

#include "platform/db/sql.h"
#include "platform/workbook/workbook.h"

#include <QDate>
#include <QtTest>

// The price list import on cells as centres keep them, read both ways (by the workbook
// library and by our own walk).
class TestItemImportCells : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cellsAsShown_data();
    void cellsAsShown();
    void dateColumnOf20000Numbers();

private:
    std::unique_ptr<TestDatabases> m_db; // for the cases of cellsAsShown, emptied for each
};

namespace {

// The single items as "name=price", by name.
QStringList storedItems(const QSqlDatabase &db)
{
    QStringList rows;
    // Prices are printed with 15 significant digits, so 25 shows as "25" and 0.1 as "0.1" rather
    // than a long binary expansion; the expected text in cellsAsShown is built the same way.
    QSqlQuery q = sql::exec(db, QStringLiteral("select tjmc, je from t_jcxmb order by tjmc"));
    while (q.next())
        rows << sql::toText(q.value(0)) + QLatin1Char('=') + QString::number(q.value(1).toDouble(), 'g', 15);
    // Sorted again in Qt's string order because the SQL order by tjmc may collate differently; the
    // expected list is sorted the same way before the two are compared.
    rows.sort();
    return rows;
}

// What the import did, reading the cells the given way: the items, or its refusal.
QString imported(TestDatabases &db, const QString &path, const QString &cells)
{
    QString result;
    // Only a workbookimport::Error is turned into the result text, so one string covers both
    // outcomes; any other exception still reaches the test.
    try {
        cellcases::withReader(cells, [&] { workbookimport::importFile(db.main(), path, items::importItemRow); });
        // The table is read only after importFile returns, so a refused import returns the message
        // without reading the table.
        result = storedItems(db.main()).join(QLatin1Char(';'));
    } catch (const workbookimport::Error &e) {
        result = e.message();
    }
    return result;
}

} // namespace

void TestItemImportCells::initTestCase()
{
    EXAMDESK_REQUIRE_DATABASE();
    m_db = std::make_unique<TestDatabases>();
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    // Each case book has a header row, then the case cell as a name priced 10 in row 2, then a
    // fixed name with the case cell as its price in row 3; an empty returned string means every
    // book was written.
    QCOMPARE(cellcases::writeCaseBooks(m_db->folder(), QStringLiteral("items"),
                                       [](const QVariant &cell) {
                                           return QList<QVariantList>{
                                               {QStringLiteral("项目名称"), QStringLiteral("单价")},
                                               {cell, 10},
                                               {QStringLiteral("血常规"), cell}};
                                       }),
             QString());
}

void TestItemImportCells::cleanupTestCase()
{
    m_db.reset();
}

void TestItemImportCells::cellsAsShown_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refused");
    // The index column is the position in cellCases(), and cellsAsShown passes it to bookPath to
    // find the book written for that case in initTestCase.
    const QList<cellcases::CellCase> cases = cellcases::cellCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).name) << i << cases.at(i).cell << cases.at(i).shown << cases.at(i).refused;
}

void TestItemImportCells::cellsAsShown()
{
    // The cell as an item's name (A2), where it is taken as shown, and as a price (B3),
    // where a number is taken whatever its format shows ("¥25.00" is 25).
    QFETCH(int, index);
    QFETCH(QVariant, cell);
    QFETCH(QString, shown);
    QFETCH(QString, refused);
    TestDatabases &db = *m_db;
    const QString path = cellcases::bookPath(db.folder(), QStringLiteral("items"), index);
    // Both ways and every case share one database, so the single items are deleted first;
    // otherwise rows left by the previous run would join the comparison.
    for (const QString &way : {QStringLiteral("library"), QStringLiteral("own")}) {
        items::deleteAllSingleItems(db.main());
        const QString result = imported(db, path, way);
        if (refused.isEmpty()) {
            // The expected price is the case's "number" entry; a case whose cell has no such map
            // entry gives 0.
            const double price = cell.toMap().value(QStringLiteral("number")).toDouble();
            QStringList expected{shown + QStringLiteral("=10"),
                                 QStringLiteral("血常规=") + QString::number(price, 'g', 15)};
            expected.sort();
            QCOMPARE(result, expected.join(QLatin1Char(';')));
        } else {
            // A refused case must stop at A2, the name cell of row 2, and the check below requires
            // that no item at all is left stored.
            QVERIFY2(result.startsWith(QStringLiteral("第 2 行导入失败，没有导入任何记录：单元格 A2 ")),
                     qPrintable(result));
            QVERIFY2(result.contains(refused), qPrintable(result));
            QVERIFY(storedItems(db.main()).isEmpty());
        }
    }
}

void TestItemImportCells::dateColumnOf20000Numbers()
{
    EXAMDESK_FRESH_DATABASES(db);
    const QString path = db.folder() + QStringLiteral("/dates.xls");
    QList<QVariantList> rows{{QStringLiteral("项目名称"), QStringLiteral("单价")}};
    // Serials 880001 to 900000 (880001 + 19999), each with a date format, paired with prices 0 to
    // 19999.
    for (int n = 0; n < 20000; ++n)
        rows.append({xlwtwriter::formatted(880001 + n, QStringLiteral("yyyy-mm-dd")), n});
    QCOMPARE(xlwtwriter::write(path, rows), QString());
    QCOMPARE(workbookimport::importFile(db.main(), path, items::importItemRow), 20000);
    const QStringList stored = storedItems(db.main());
    QCOMPARE(stored.size(), 20000);
    // Spreadsheet serial day zero; adding a serial gives the calendar date the cell shows.
    const QDate dayZero(1899, 12, 30);
    // storedItems sorts as text, and every date here has a four-digit year, so text order is date
    // order and first and last are the lowest and highest serials.
    QCOMPARE(stored.first(), dayZero.addDays(880001).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("=0"));
    QCOMPARE(stored.last(), dayZero.addDays(900000).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("=19999"));
}

QTEST_MAIN(TestItemImportCells)
#include "test_itemimportcells.moc"
