#include "business/sheetprint.h"

#include "support/fakedesktop.h"
#include "support/testdb.h"

#include "platform/db/sql.h"
#include "platform/report/report.h"
#include "platform/report/reportexport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheetprint;

// The exam sheet's template over the print tables, read back from the PDF by pdftotext.
class TestSheetReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }

    void printedSheetReadsBack()
    {
        const QString sheetNo = QStringLiteral("TJ240315010007");
        TestDatabases db(false);
        QVERIFY2(db.ok(), qPrintable(db.error()));
        QString why;
        QVERIFY2(db.data()->openLocal(&why), qPrintable(why));
        Tdbhouse &data = *db.data();
        db.settings()->s_gsmc = QStringLiteral("康宁体检中心");
        db.settings()->s_gsdz = QStringLiteral("滨江路18号");
        data.CurrentUserName = QStringLiteral("王小明");
        {
            sql::Transaction t(data.local());
            for (int i = 1; i <= 221; ++i)
                sql::exec(data.local(),
                          QStringLiteral("insert into t_xhmxb(djh,xmmc,sl,dj,je) values(:djh,:xmmc,1,:je,:je)"),
                          {{QStringLiteral(":djh"), sheetNo},
                           {QStringLiteral(":xmmc"), QStringLiteral("血常规%1").arg(i)},
                           {QStringLiteral(":je"), i + 0.5}});
            t.commit();
        }
        examsheet::Sheet f;
        f.number = sheetNo;
        f.date = QStringLiteral("2024-03-15");
        f.cardNo = QStringLiteral("1300001");
        f.name = QStringLiteral("李四");
        f.sex = QStringLiteral("女");
        f.age = QStringLiteral("36");
        f.phone = QStringLiteral("13912345678");
        f.total = QStringLiteral("1234.5");
        f.balance = QStringLiteral("2000");
        f.deduction = QStringLiteral("1000");
        f.balanceAfter = QStringLiteral("1000");
        f.cash = QStringLiteral("300");
        f.change = QStringLiteral("65.5");
        const PrintTables printed =
            fillPrintTables(data, readSheet(f), *db.settings(), QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)));
        QCOMPARE(printed.groups, 2);

        Report report;
        addPrintTableLinks(report, data.qkh, data.qdd, data.qkdst, data.localConnectionName());
        QVERIFY(report.loadFromFile(TestDatabases::sourceDir() + QStringLiteral("/report/sdgrk1w.rmf")));
        QVERIFY2(report.prepare(&why), qPrintable(why));

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("sheet.pdf"));
        QVERIFY2(writeReportPdf(report.prepared(), pdf, &why), qPrintable(why));
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        const QStringList pages = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'),
                                                                                           Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), report.prepared().pageCount());

        // Every page carries the header name, address and sheet number. Qt's PDF text map
        // loses digits that follow Latin letters in the CJK font, so only "TJ" reads back.
        for (const QString &page : pages) {
            QVERIFY(page.contains(QStringLiteral("康宁体检中心")));
            QVERIFY(page.contains(QStringLiteral("滨江路18号")));
            QVERIFY(page.contains(QStringLiteral("单号：TJ")));
        }
        // Each group ends with the whole sheet's totals and capitals; the second group
        // starts on a page of its own with line 221.
        const QString all = pages.join(QLatin1Char('\n'));
        QCOMPARE(all.count(QStringLiteral("壹仟贰佰叁拾肆元伍角整")), 2);
        QCOMPARE(all.count(QStringLiteral("1234.50")), 2);
        QCOMPARE(all.count(QStringLiteral("收款员：王小明")), 2);
        QCOMPARE(all.count(QStringLiteral("13912345678")), 2);
        QVERIFY(all.contains(QStringLiteral("2024-03-15 14:05:09")));
        const QString &last = pages.last();
        QVERIFY(last.contains(QStringLiteral("血常规221")));
        QVERIFY(last.contains(QStringLiteral("221.50")));
        QVERIFY(!last.contains(QStringLiteral("血常规220")));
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
