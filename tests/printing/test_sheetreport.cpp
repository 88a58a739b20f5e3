/*
 * Renders the exam sheet template sdgrk1w.rmf over print tables filled for 221 lines, exports the
 * result to PDF and reads the text back with pdftotext. The checks therefore see what a printed
 * page shows. addPrintTableLinks binds the report to three Tdbhouse datasets on the local
 * connection before the template is loaded and prepared. The test then checks the text that
 * repeats on each page and the split of the two groups across pages.
 */
#include "printsample.h"

#include "data/printtables.h"
#include "platform/report/report.h"
#include "platform/report/reportexport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheetprint;
using namespace printsample;

// The exam sheet's template over the print tables, read back from the PDF by pdftotext.
class TestSheetReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The whole class is skipped when pdftotext is not on the PATH.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }

    void printedSheetReadsBack()
    {
        LocalFile f;
        Tdbhouse &data = f.data();
        addScratchLines(f.local(), 221, 0);
        const PrintTables printed = fillPrintTables(data, readSheet(fields()), *f.db.settings(), printedAt);
        QCOMPARE(printed.groups, 2);

        Report report;
        addPrintTableLinks(report, data.qkh, data.qdd, data.qkdst, data.localConnectionName());
        QVERIFY(report.loadFromFile(TestDatabases::sourceDir() + QStringLiteral("/report/sdgrk1w.rmf")));
        report.prepare();

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("sheet.pdf"));
        writeReportPdf(report.prepared(), pdf);
        QProcess reader;
        // -layout keeps columns on their lines and "-" writes to stdout. Pages are split on form
        // feeds, and their count must equal the prepared page count.
        reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        const QStringList pages =
            QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), report.prepared().pageCount());

        // Every page carries the header name, address and the whole sheet number.
        for (const QString &page : pages) {
            QVERIFY(page.contains(QStringLiteral("康宁体检中心")));
            QVERIFY(page.contains(QStringLiteral("滨江路18号")));
            QVERIFY2(page.contains(QStringLiteral("单号：") + sheetNo), qPrintable(page));
        }
        // Each group ends with the whole sheet's totals and capitals; the second group
        // starts on a page of its own with line 221.
        const QString all = pages.join(QLatin1Char('\n'));
        // Totals, capitals, operator and phone each appear exactly twice, once per group.
        QCOMPARE(all.count(QStringLiteral("壹仟贰佰叁拾肆元伍角整")), 2);
        QCOMPARE(all.count(QStringLiteral("1234.50")), 2);
        QCOMPARE(all.count(QStringLiteral("收款员：王小明")), 2);
        QCOMPARE(all.count(QStringLiteral("13912345678")), 2);
        QVERIFY(all.contains(QStringLiteral("2024-03-15 14:05:09")));
        const QString &last = pages.last();
        QVERIFY(last.contains(QStringLiteral("血常规221")));
        QVERIFY(last.contains(QStringLiteral("221.50")));
        QVERIFY(!last.contains(QStringLiteral("血常规220")));
        // The trailing space keeps "血常规1" from matching 血常规10 and longer names.
        QVERIFY(pages.first().contains(QStringLiteral("血常规1 ")));
        int firstGroupEnd = -1;
        for (int i = 0; i < pages.size(); ++i) {
            if (pages[i].contains(QStringLiteral("血常规220")))
                firstGroupEnd = i;
        }
        QCOMPARE(firstGroupEnd, pages.size() - 2);
        QVERIFY(pages[firstGroupEnd].contains(QStringLiteral("壹仟贰佰叁拾肆元伍角整")));
    }
};

QTEST_MAIN(TestSheetReport)
#include "test_sheetreport.moc"
