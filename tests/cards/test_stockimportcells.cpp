#include "business/cards/cards.h"
#include "business/cards/drkkxx.h"
#include "common/workbookimport.h"

#include "cellcases.h"
#include "stockrows.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"
#include "xlwtwriter.h"

#include "platform/workbook/workbook.h"

#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The card stock import on cells as centres keep them, read both ways (by the workbook
// library and by our own walk), and the import dialog while it reads.
class TestStockImportCells : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cellsAsShown_data();
    void cellsAsShown();
    void dateColumnOf20000Numbers();
    void sheetWithoutRowsIsRefused_data();
    void sheetWithoutRowsIsRefused();
    void dialogStaysAliveAndCancels();
    void cancelWhileStoringStoresNothing();

private:
    std::unique_ptr<TestDatabases> m_db; // for the cases of cellsAsShown, emptied for each
};

void TestStockImportCells::initTestCase()
{
    EXAMDESK_REQUIRE_DATABASE();
    m_db = std::make_unique<TestDatabases>();
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    // The cell as card number (A2), as serial (B3), and in a column the import does not read (C4).
    QCOMPARE(cellcases::writeCaseBooks(m_db->folder(), QStringLiteral("stock"),
                                       [](const QVariant &cell) {
                                           return QList<QVariantList>{
                                               {QStringLiteral("体检卡号"), QStringLiteral("卡编号")},
                                               {cell, QStringLiteral("S1")},
                                               {QStringLiteral("K2"), cell},
                                               {QStringLiteral("K3"), QStringLiteral("S3"), cell}};
                                       }),
             QString());
    // Only in a column the import does not read.
    QCOMPARE(cellcases::writeCaseBooks(m_db->folder(), QStringLiteral("ignored"),
                                       [](const QVariant &cell) {
                                           return QList<QVariantList>{
                                               {QStringLiteral("体检卡号")},
                                               {QStringLiteral("K1"), QStringLiteral("S1"), cell}};
                                       }),
             QString());
}

void TestStockImportCells::cleanupTestCase()
{
    m_db.reset();
}

namespace {

// What the import did: the stock rows, or the message it refused with.
QString imported(TestDatabases &db, const QString &path)
{
    try {
        workbookimport::importFile(db.main(), path, cards::importStockRow);
    } catch (const workbookimport::Error &e) {
        return e.message();
    }
    return stockRows(db.main()).join(QLatin1Char(';'));
}

} // namespace

void TestStockImportCells::cellsAsShown_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refused");
    const QList<cellcases::CellCase> cases = cellcases::cellCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).name) << i << cases.at(i).cell << cases.at(i).shown << cases.at(i).refused;
}

void TestStockImportCells::cellsAsShown()
{
    // The cell as card number (A2), as serial (B3), and in a column the import does not read
    // (C4), where a refused cell stops nothing.
    QFETCH(int, index);
    QFETCH(QString, shown);
    QFETCH(QString, refused);
    TestDatabases &db = *m_db;
    const QString path = cellcases::bookPath(db.folder(), QStringLiteral("stock"), index);
    const QString ignored = cellcases::bookPath(db.folder(), QStringLiteral("ignored"), index);
    for (const QString &way : {QStringLiteral("library"), QStringLiteral("own")}) {
        sql::exec(db.main(), QStringLiteral("delete from t_kwhb"));
        QString result;
        cellcases::withReader(way, [&] { result = imported(db, path); });
        if (refused.isEmpty()) {
            QStringList rows{shown + QStringLiteral("=S1"), QStringLiteral("K2=") + shown, QStringLiteral("K3=S3")};
            QStringList got = result.split(QLatin1Char(';'));
            rows.sort();
            got.sort();
            QCOMPARE(got, rows);
        } else {
            // Refused at its first row, naming the cell; nothing stored.
            QVERIFY2(result.startsWith(QStringLiteral("第 2 行导入失败，没有导入任何记录：单元格 A2 ")),
                     qPrintable(result));
            QVERIFY2(result.contains(refused), qPrintable(result));
            QVERIFY(stockRows(db.main()).isEmpty());
            cellcases::withReader(way, [&] { result = imported(db, ignored); });
            QCOMPARE(result, QStringLiteral("K1=S1"));
        }
    }
}

void TestStockImportCells::dateColumnOf20000Numbers()
{
    // Card numbers in a column formatted as dates import as the dates the sheet shows.
    EXAMDESK_FRESH_DATABASES(db);
    const QString path = db.folder() + QStringLiteral("/dates.xls");
    QList<QVariantList> rows{{QStringLiteral("体检卡号"), QStringLiteral("卡编号")}};
    for (int n = 0; n < 20000; ++n)
        rows.append({xlwtwriter::formatted(880001 + n, QStringLiteral("yyyy-mm-dd")), n});
    QCOMPARE(xlwtwriter::write(path, rows), QString());
    for (const QString &way : {QStringLiteral("library"), QStringLiteral("own")}) {
        sql::exec(db.main(), QStringLiteral("delete from t_kwhb"));
        int stored = 0;
        cellcases::withReader(way,
                              [&] { stored = workbookimport::importFile(db.main(), path, cards::importStockRow); });
        QCOMPARE(stored, 20000);
        const QStringList stock = stockRows(db.main());
        QCOMPARE(stock.size(), 20000);
        const QDate dayZero(1899, 12, 30);
        QCOMPARE(stock.first(), dayZero.addDays(880001).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("=0"));
        QCOMPARE(stock.last(),
                 dayZero.addDays(900000).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("=19999"));
    }
}

void TestStockImportCells::sheetWithoutRowsIsRefused_data()
{
    QTest::addColumn<bool>("workbook"); // false: a text file under the name
    QTest::addColumn<QString>("shown"); // what the error box says, in part
    QTest::newRow("no data rows") << true << "“empty.xls”的第一个工作表中没有可导入的记录";
    QTest::newRow("no workbook") << false << "";
}

void TestStockImportCells::sheetWithoutRowsIsRefused()
{
    // A sheet whose rows below the header have no card number, or a file that is no
    // workbook: the dialog says so in an error box and stays open.
    QFETCH(bool, workbook);
    QFETCH(QString, shown);
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    cards::addStockRow(db.main(), "K0", "S0");
    const QString path = db.folder() + QStringLiteral("/empty.xls");
    if (workbook) {
        QCOMPARE(xlwtwriter::write(path, {{QStringLiteral("体检卡号"), QStringLiteral("卡编号")},
                                          {},
                                          {QVariant(), QStringLiteral("no number")}}),
                 QString());
    } else {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("体检卡号,卡编号\nK1,S1\n");
    }
    fake.files = {desktop::FileAnswer{path, {}}};
    TFormdrkkxx dialog(*db.data());
    dialog.BitBtn1Click();
    QCOMPARE(fake.shown.size(), 1);
    QCOMPARE(fake.shown.first().kind, desktop::BoxKind::Error);
    QVERIFY2(!fake.lastText().isEmpty() && fake.lastText().contains(shown), qPrintable(fake.lastText()));
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(dialog.pg1->value(), 0);
    QVERIFY(dialog.BitBtn1->isEnabled());
    QCOMPARE(stockRows(db.main()), QStringList{"K0=S0"});
}

void TestStockImportCells::dialogStaysAliveAndCancels()
{
    // A reader that takes its time: meanwhile the window handles events, the bar is busy,
    // the buttons but the cancel button are off, and Esc (or the cancel button) ends it.
    EXAMDESK_FRESH_DATABASES(db);
    FakeDesktop fake;
    cards::addStockRow(db.main(), "K0", "S0");
    const QString path = db.folder() + QStringLiteral("/slow.xls");
    QCOMPARE(xlwtwriter::write(path, {{QStringLiteral("体检卡号")}, {QStringLiteral("K1")}}), QString());
    const QString slow = db.folder() + QStringLiteral("/slow-reader.sh");
    QFile script(slow);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec sleep 30\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

    for (const bool byEscape : {false, true}) {
        fake.clear();
        fake.files = {desktop::FileAnswer{path, {}}};
        TFormdrkkxx dialog(*db.data());
        dialog.show();
        bool seen = false, busy = false, buttonsOff = false, cancelShown = false;
        QTimer::singleShot(100, &dialog, [&] {
            seen = dialog.importing();
            busy = dialog.pg1->maximum() == 0;
            buttonsOff = !dialog.BitBtn1->isEnabled() && !dialog.BitBtn2->isEnabled() && !dialog.BitBtn3->isEnabled();
            cancelShown = dialog.cancelButton()->isVisible() && dialog.cancelButton()->isEnabled();
            if (byEscape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.cancelButton()->click();
        });
        QElapsedTimer clock;
        clock.start();
        cellcases::withReader(
            QStringLiteral("auto"), [&] { dialog.BitBtn1Click(); }, slow);
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(seen);
        QVERIFY(busy);
        QVERIFY(buttonsOff);
        QVERIFY(cancelShown);
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("已取消读取文件“slow.xls”。没有导入任何记录。")});
        QCOMPARE(fake.shown.first().kind, desktop::BoxKind::Plain);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        QVERIFY(!dialog.importing());
        QVERIFY(dialog.BitBtn1->isEnabled());
        QVERIFY(!dialog.cancelButton()->isVisible());
        QCOMPARE(dialog.pg1->value(), 0);
        QCOMPARE(stockRows(db.main()), QStringList{"K0=S0"});
    }
}

void TestStockImportCells::cancelWhileStoringStoresNothing()
{
    EXAMDESK_FRESH_DATABASES(db);
    cards::addStockRow(db.main(), "K0", "S0");
    const QString path = db.folder() + QStringLiteral("/many.xls");
    QList<QVariantList> rows{{QStringLiteral("体检卡号")}};
    for (int n = 1; n <= 200; ++n)
        rows.append({QStringLiteral("K%1").arg(n)});
    QCOMPARE(xlwtwriter::write(path, rows), QString());
    int stored = 0;
    try {
        workbookimport::importFile(
            db.main(), path, cards::importStockRow, [&](int done, int) { stored = done; },
            [&] { return stored < 100; });
        QFAIL("the import went on");
    } catch (const workbookimport::Cancelled &e) {
        QCOMPARE(e.message(), QStringLiteral("已取消导入，没有导入任何记录。"));
    }
    QCOMPARE(stored, 100);
    QCOMPARE(stockRows(db.main()), QStringList{"K0=S0"});
}

QTEST_MAIN(TestStockImportCells)
#include "test_stockimportcells.moc"
