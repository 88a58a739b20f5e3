#include "common/workbookimport.h"

#include <QtTest>

#include <sys/resource.h>

class TestWorkbookImport : public QObject {
    Q_OBJECT

private slots:
    // A sheet of 65,534 card rows with one stray cell at IV65536 gives the rows of the
    // same sheet without it: two cells each, not 256, and within the memory of those.
    void strayCellInTheLastColumnPadsNoRow()
    {
        auto cards = [](workbook::Sheet &sheet) {
            sheet.setCell(0, 0, QStringLiteral("体检卡号"));
            sheet.setCell(0, 1, QStringLiteral("卡编号"));
            for (int r = 1; r < 65535; ++r) {
                sheet.setCell(r, 0, QStringLiteral("K%1").arg(r, 5, 10, QLatin1Char('0')));
                sheet.setCell(r, 1, QStringLiteral("S%1").arg(r));
            }
        };
        workbook::Sheet dense;
        cards(dense);
        workbook::Sheet sparse;
        cards(sparse);
        sparse.setCell(65535, 255, QStringLiteral("IV65536"));
        QCOMPARE(sparse.columnCount(), 256);

        const QList<workbookimport::Row> expected = workbookimport::dataRows(dense);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const QList<workbookimport::Row> rows = workbookimport::dataRows(sparse);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        QCOMPARE(rows.size(), 65534);
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).sheetRow != expected.at(i).sheetRow || rows.at(i).cells != expected.at(i).cells)
                QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(i).arg(rows.at(i).cells.join(QLatin1Char(',')))));
        }
        QCOMPARE(rows.last().cell(1), QStringLiteral("S65534"));
        QCOMPARE(rows.last().cell(255), QString());
        // Peak memory of this process, in KB: rows of 256 cells would take about 400 MB.
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024,
                 qPrintable(QStringLiteral("grew by %1 KB").arg(after.ru_maxrss - before.ru_maxrss)));
    }
};

QTEST_GUILESS_MAIN(TestWorkbookImport)
#include "test_workbookimport.moc"
