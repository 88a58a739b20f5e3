/*
 * Drives the exam sheet form TFormxzrk through its buttons against fresh test databases. It checks
 * what opening the preview with BitBtn5 writes to tb_khb and tb_mxb, what the line grid qxhmxbd
 * holds afterwards, and which messages the FakeDesktop caught. Most tests install the report
 * template, fill a sheet with fillSheet, click buttons and then read the tables back with plain
 * SQL. An empty fake.shown means the form raised no message.
 */
#include "business/examsheet/xzrk.h"

#include "support/fakedesktop.h"
#include "support/testdb.h"

#include "platform/db/sql.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportpreview.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The exam sheet's template beside the test's program folder.
void installTemplate(const TestDatabases &db)
{
    // mkpath creates the report folder when it is missing. QFile::copy does not overwrite, so this
    // relies on each fresh database folder starting without the template. A failing QVERIFY
    // returns only from this helper: the test is marked failed, but the caller keeps running.
    QDir(db.folder()).mkpath(QStringLiteral("report"));
    QVERIFY(QFile::copy(TestDatabases::sourceDir() + QStringLiteral("/report/sdgrk1w.rmf"),
                        db.folder() + QStringLiteral("/report/sdgrk1w.rmf")));
}

// A new sheet with `counted` of its blank rows given an item and a quantity, and a card.
void fillSheet(TestDatabases &db, TFormxzrk &form, int counted)
{
    // ini starts a new sheet. The update below then edits the rows it left in t_xhmxb, so it must
    // run after the click.
    form.ini->click();
    // "order by iid limit :n" takes the first n rows of the sheet. With counted 0 nothing is
    // updated, which sheetWithoutQuantities relies on. Each filled row gets 1 × 35 = 35.
    sql::exec(db.local(),
              QStringLiteral("update t_xhmxb set xmmc= :xmmc, sl=1, dj=35, je=35"
                             " where iid in (select iid from t_xhmxb order by iid limit :n)"),
              {{QStringLiteral(":xmmc"), QStringLiteral("血常规")}, {QStringLiteral(":n"), counted}});
    // The rows were changed behind the dataset's back, so it is requeried before the form reads
    // them.
    db.data()->qxhmxbd->requery();
    form.Edit9->setText(QStringLiteral("8800001"));
    form.Edit19->setText(QStringLiteral("张三"));
    // Edit26 gets the sum of the filled lines. For example, 3 rows give 35 × 3 = 105.
    form.Edit26->setText(QString::number(35 * counted));
}

int rowsOf(TestDatabases &db, const char *table)
{
    // The table name is pasted into the SQL text, so only literal table names are passed in.
    return int(sql::number(db.local(), QStringLiteral("select count(*) from ") + QLatin1String(table)));
}

} // namespace

class TestXzrkPrint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void previewFillsTablesAndAddsBlankRows()
    {
        EXAMDESK_FRESH_DATABASES(db);
        installTemplate(db);
        db.settings()->s_gsmc = QStringLiteral("康宁体检中心");
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        fillSheet(db, form, 3);
        // Edit30 is left empty so the check below can show that printing writes "0" into it.
        form.Edit30->clear();

        form.BitBtn5->click();
        // On failure, this prints every message the form raised.
        QVERIFY2(fake.shown.isEmpty(), qPrintable(fake.texts().join('\n')));
        QCOMPARE(form.Edit30->text(), QStringLiteral("0"));
        QCOMPARE(rowsOf(db, "tb_khb"), 1);
        QCOMPARE(rowsOf(db, "tb_mxb"), 3);
        QCOMPARE(sql::scalar(db.local(), QStringLiteral("select gsmc from tb_khb")).toString(),
                 QStringLiteral("康宁体检中心"));
        // jedx holds the sheet amount in words: 105, from the 35 × 3 that fillSheet put in Edit26.
        QCOMPARE(sql::scalar(db.local(), QStringLiteral("select jedx from tb_khb")).toString(),
                 QStringLiteral("壹佰零伍元整"));
        const QList<ReportPreview *> previews = form.findChildren<ReportPreview *>();
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews.first()->pageCount(), 1);
        // The grid shows the three lines and 15 new blank rows.
        const Dataset &lines = *db.data()->qxhmxbd;
        // The 3 filled lines plus 15 blank rows give 18. Row 3 is the first blank row, with a null
        // quantity, and the last row (17) carries the sheet number shown in Edit2.
        QCOMPARE(lines.count(), 18);
        QCOMPARE(lines.value(2, "xmmc").toString(), QStringLiteral("血常规"));
        QVERIFY(lines.value(3, "sl").isNull());
        QCOMPARE(lines.value(17, "djh").toString(), form.Edit2->text());

        // Again: the same tables, 15 more blank rows.
        form.BitBtn5->click();
        // A second print replaces the rows instead of adding to them: still 1 header row, 3 line
        // rows and 18 grid rows.
        QCOMPARE(rowsOf(db, "tb_khb"), 1);
        QCOMPARE(rowsOf(db, "tb_mxb"), 3);
        QCOMPARE(lines.count(), 18);

        // BitBtn8 opens a ReportDesigner as a child of the form.
        form.BitBtn8->click();
        QCOMPARE(form.findChildren<ReportDesigner *>().size(), 1);
    }

    // Each row names the QLineEdit by object name, gives the text put into it and gives the single
    // message expected.
    void requiredFieldsAndBadAmountsWriteNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << "Edit1"
                                 << ""
                                 << "日期不能为空！";
        QTest::newRow("no card") << "Edit9"
                                 << ""
                                 << "体检卡号不能为空！";
        QTest::newRow("bad date") << "Edit1"
                                  << "2024-13-01"
                                  << "“2024-13-01”不是有效的日期";
        QTest::newRow("bad cash") << "Edit30"
                                  << "abc"
                                  << "“abc”不是有效的数字";
    }
    void requiredFieldsAndBadAmountsWriteNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        installTemplate(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        fillSheet(db, form, 3);
        // A first, valid print sets the baseline. It fills the tables and opens the one preview,
        // and the counts are taken after it.
        form.BitBtn5->click();
        const int scratch = rowsOf(db, "t_xhmxb");
        const QVariant printedAt = sql::scalar(db.local(), QStringLiteral("select max(iid) from tb_mxb"));

        // findChild looks the edit up by its object name, so the data rows must use the form's
        // real names.
        form.findChild<QLineEdit *>(field)->setText(text);
        // This drops the baseline's messages, so only the second print's messages are compared.
        fake.clear();
        form.BitBtn5->click();
        QCOMPARE(fake.texts(), QStringList{message});
        QCOMPARE(rowsOf(db, "t_xhmxb"), scratch);
        // An unchanged max(iid) shows tb_mxb was not rewritten. A single preview shows no second
        // one was opened.
        QCOMPARE(sql::scalar(db.local(), QStringLiteral("select max(iid) from tb_mxb")), printedAt);
        QCOMPARE(form.findChildren<ReportPreview *>().size(), 1);
    }

    void sheetWithoutQuantities()
    {
        EXAMDESK_FRESH_DATABASES(db);
        installTemplate(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        // No line gets a quantity, so the sheet has nothing to print.
        fillSheet(db, form, 0);
        form.BitBtn5->click();
        QVERIFY(fake.shown.isEmpty());
        QCOMPARE(rowsOf(db, "tb_khb"), 0);
        QCOMPARE(rowsOf(db, "tb_mxb"), 0);
        // Nothing reaches tb_khb or tb_mxb, and the grid holds only its 15 rows.
        QCOMPARE(db.data()->qxhmxbd->count(), 15);
    }

    void hiddenButtonGroupsLines()
    {
        // No template is installed, because btnfh does not use it.
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop fake;
        TFormxzrk form(*db.data());
        fillSheet(db, form, 3);
        form.btnfh->click();
        const Dataset &lines = *db.data()->qxhmxbd;
        // After btnfh the grid has 50 rows and is back on row 0. The last row's zdjh is the sheet
        // number with "_1" appended.
        QCOMPARE(lines.count(), 50);
        QCOMPARE(lines.currentRow(), 0);
        QCOMPARE(lines.value(49, "zdjh").toString(), form.Edit2->text() + QStringLiteral("_1"));
    }
};

QTEST_MAIN(TestXzrkPrint)
#include "test_xzrkprint.moc"
