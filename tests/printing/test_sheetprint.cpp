/*
 * Tests sheetprint's two stages. readSheet turns the text fields of an examsheet::Sheet into a
 * SheetHeader (a parsed date, the amounts, and the total in Chinese capitals) and throws
 * fieldvalue::InputError on bad text. fillPrintTables moves the counted scratch lines from t_xhmxb
 * into tb_mxb, splits them into groups of linesPerGroup named "<sheet number>_<n>", and writes one
 * tb_khb header row per group. Each print test builds a LocalFile, adds scratch lines with
 * addScratchLines and reads the tables back with plain SQL. Reprinting, settings changed at run
 * time, rollback after a failed insert, and groupScratchLines over the grid are also covered.
 */
#include "printsample.h"

#include "screens/fieldvalue.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace sheetprint;
using namespace printsample;

namespace {

// Returns every row as a list of column values in select order, so whole tables can be snapshotted
// and compared with QCOMPARE.
QList<QVariantList> rows(const QSqlDatabase &db, const QString &statement)
{
    QList<QVariantList> result;
    QSqlQuery q = sql::exec(db, statement);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        result << row;
    }
    return result;
}

// count(*) comes back from sql::number as a floating number and is narrowed to int.
int count(const QSqlDatabase &db, const QString &table)
{
    return int(sql::number(db, QStringLiteral("select count(*) from ") + table));
}

} // namespace

class TestSheetPrint : public QObject {
    Q_OBJECT

private slots:
    // For example, 1234.5 becomes 壹仟贰佰叁拾肆元伍角整, while zero and an empty total both give only 元整.
    // 12.05 puts 零 before 伍分, and 999999999.99 is the largest total accepted; one yuan more is
    // refused below.
    void readSheetConverts_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("capitals");
        QTest::newRow("1234.5") << "1234.5"
                                << "壹仟贰佰叁拾肆元伍角整";
        QTest::newRow("zero") << "0"
                              << "元整";
        QTest::newRow("empty total") << ""
                                     << "元整";
        QTest::newRow("fen") << "12.05"
                             << "壹拾贰元零伍分";
        QTest::newRow("largest") << "999999999.99"
                                 << "玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    }
    void readSheetConverts()
    {
        QFETCH(QString, total);
        QFETCH(QString, capitals);
        examsheet::Sheet f = fields();
        f.total = total;
        const SheetHeader h = readSheet(f);
        // The date text "2024-3-15" from fields() parses without leading zeros, and zlje takes the
        // change field, 65.5.
        QCOMPARE(h.drq, QDate(2024, 3, 15));
        QCOMPARE(h.jedx, capitals);
        QCOMPARE(h.zlje, 65.5);
    }

    // Each row names one field by its column name and gives text that readSheet must refuse. The
    // cases are an impossible day, an empty date, letters, a thousands separator, a doubled sign,
    // text after an exponent, and a total above the range the capitals can spell.
    void readSheetRefuses_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << "drq"
                              << "2024-02-30";
        QTest::newRow("empty date") << "drq"
                                    << "";
        QTest::newRow("total") << "ztjje"
                               << "12a";
        QTest::newRow("total out of capitals' range") << "ztjje"
                                                      << "1000000000";
        QTest::newRow("balance before") << "jyje"
                                        << "abc";
        QTest::newRow("deduction") << "kzkkje"
                                   << "1,000";
        QTest::newRow("balance after") << "kxje"
                                       << "--1";
        QTest::newRow("cash") << "xjje"
                              << "abc";
        QTest::newRow("change") << "zlje"
                                << "1e3x";
    }
    void readSheetRefuses()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        examsheet::Sheet f = fields();
        // Maps column names to pointers to Sheet members, so one test body can overwrite any
        // single field.
        const QHash<QString, QString examsheet::Sheet::*> members = {
            {"drq", &examsheet::Sheet::date},          {"ztjje", &examsheet::Sheet::total},
            {"jyje", &examsheet::Sheet::balance},      {"kzkkje", &examsheet::Sheet::deduction},
            {"kxje", &examsheet::Sheet::balanceAfter}, {"xjje", &examsheet::Sheet::cash},
            {"zlje", &examsheet::Sheet::change}};
        QString *target = &(f.*members.value(field));
        *target = text;
        // A row passes only when readSheet throws InputError with a non-empty message; returning
        // normally fails the row.
        try {
            readSheet(f);
            QFAIL("accepted");
        } catch (const fieldvalue::InputError &e) {
            QVERIFY(!e.message().isEmpty());
        }
    }

    // The rows imply 220 lines to a group: 220 lines give one group, 221 give two and 441 give
    // three. Blank rows never count, and with no counted line there is neither a group nor a
    // header row.
    void printTables_data()
    {
        QTest::addColumn<int>("counted");
        QTest::addColumn<int>("blank");
        QTest::addColumn<int>("groups");
        QTest::newRow("3 lines, 47 blank") << 3 << 47 << 1;
        QTest::newRow("220 lines") << 220 << 0 << 1;
        QTest::newRow("221 lines") << 221 << 5 << 2;
        QTest::newRow("441 lines") << 441 << 15 << 3;
        QTest::newRow("no line with a quantity") << 0 << 50 << 0;
    }
    void printTables()
    {
        QFETCH(int, counted);
        QFETCH(int, blank);
        QFETCH(int, groups);
        LocalFile f;
        addScratchLines(f.local(), counted, blank);

        const PrintTables printed = fillPrintTables(f.data(), readSheet(fields()), *f.db.settings(), printedAt);
        QCOMPARE(printed.groups, groups);
        QCOMPARE(printed.lines, counted);

        // Blank rows are gone for good.
        QCOMPARE(count(f.local(), "t_xhmxb"), counted);

        const auto lines = rows(f.local(), "select djh, drq, xmmc, yhhje, zdjh, ixh from tb_mxb order by iid");
        QCOMPARE(lines.size(), counted);
        for (int i = 0; i < counted; ++i) {
            const QVariantList &l = lines[i];
            QCOMPARE(l[0].toString(), sheetNo);
            QCOMPARE(l[1].toString(), QStringLiteral("2024-03-15"));
            QCOMPARE(l[2].toString(), itemName(i + 1));
            QCOMPARE(l[3].toDouble(), amount(i + 1));
            QCOMPARE(l[4].toString(), QStringLiteral("%1_%2").arg(sheetNo).arg(i / linesPerGroup + 1));
            QCOMPARE(l[5].toInt(), i + 1);
        }
        // The scratch rows that remain carry the same group id as their printed copies in tb_mxb.
        const auto scratchGroups = rows(f.local(), "select zdjh from t_xhmxb order by iid");
        for (int i = 0; i < counted; ++i)
            QCOMPARE(scratchGroups[i][0].toString(), lines[i][4].toString());

        // Each header row repeats the whole sheet's figures rather than per-group sums. These are
        // the same total, capitals and change, the print time with seconds, the name and address
        // from settings, and the operator from Tdbhouse; only zdjh differs between rows.
        const auto heads = rows(f.local(), "select djh, dysj, tjkh, xm, xb, nl, lxdh, ztjje, jyje, kzkkje, kxje, xjje, "
                                           "zlje, gsmc, gsdz, kpr, zdjh, jedx"
                                           " from tb_khb order by iid");
        QCOMPARE(heads.size(), groups);
        for (int g = 0; g < groups; ++g) {
            const QVariantList &h = heads[g];
            const QVariantList expected = {sheetNo,
                                           "2024-03-15 14:05:09",
                                           "1300001",
                                           "李四",
                                           "女",
                                           "36",
                                           "13912345678",
                                           1234.5,
                                           2000.0,
                                           1000.0,
                                           1000.0,
                                           300.0,
                                           65.5,
                                           "康宁体检中心",
                                           "滨江路18号",
                                           "王小明",
                                           QStringLiteral("%1_%2").arg(sheetNo).arg(g + 1),
                                           "壹仟贰佰叁拾肆元伍角整"};
            // Values are compared as text, so numbers and strings share one check.
            for (int c = 0; c < expected.size(); ++c)
                QCOMPARE(h[c].toString(), expected[c].toString());
        }
    }

    // With eleven groups, the header rows must be inserted from _1 to _11 in numeric order; a text
    // sort would put _10 and _11 right after _1.
    void groupsInNumericOrder()
    {
        LocalFile f;
        addScratchLines(f.local(), 10 * linesPerGroup + 1, 0);
        QCOMPARE(fillPrintTables(f.data(), readSheet(fields()), *f.db.settings(), printedAt).groups, 11);
        const auto heads = rows(f.local(), "select zdjh from tb_khb order by iid");
        QCOMPARE(heads.size(), 11);
        for (int g = 0; g < 11; ++g)
            QCOMPARE(heads[g][0].toString(), QStringLiteral("%1_%2").arg(sheetNo).arg(g + 1));
    }

    // Blank rows added between two prints are removed again by the second print. tb_mxb ends up as
    // after the first print, and tb_khb keeps the same row count instead of gaining a second copy.
    void printingTwiceGivesTheSameTables()
    {
        LocalFile f;
        addScratchLines(f.local(), 221, 0);
        const SheetHeader header = readSheet(fields());
        fillPrintTables(f.data(), header, *f.db.settings(), printedAt);
        const auto heads = rows(f.local(), "select * from tb_khb order by zdjh");
        const auto lines = rows(f.local(), "select djh, drq, xmmc, yhhje, zdjh, ixh from tb_mxb order by ixh");
        appendBlankLines(f.local(), sheetNo, 15);
        // 221 counted rows plus 15 blank ones.
        QCOMPARE(count(f.local(), "t_xhmxb"), 236);

        fillPrintTables(f.data(), header, *f.db.settings(), printedAt);
        QCOMPARE(rows(f.local(), "select djh, drq, xmmc, yhhje, zdjh, ixh from tb_mxb order by ixh"), lines);
        QCOMPARE(rows(f.local(), "select * from tb_khb order by zdjh").size(), heads.size());
        appendBlankLines(f.local(), sheetNo, 15);
        QCOMPARE(count(f.local(), "t_xhmxb"), 236);
    }

    // Settings changed after LocalFile set them are read at print time, and an empty name is
    // stored as an empty string, not NULL.
    void newHeaderSettingsPrintWithoutRestart()
    {
        LocalFile f;
        addScratchLines(f.local(), 1, 0);
        f.db.settings()->s_gsmc = QString();
        f.db.settings()->s_gsdz = QStringLiteral("新地址");
        fillPrintTables(f.data(), readSheet(fields()), *f.db.settings(), printedAt);
        const auto heads = rows(f.local(), "select gsmc, gsdz from tb_khb");
        QCOMPARE(heads.size(), 1);
        QVERIFY(!heads[0][0].isNull());
        QCOMPARE(heads[0][0].toString(), QString());
        QCOMPARE(heads[0][1].toString(), QStringLiteral("新地址"));
    }

    // The first print leaves 3 lines and one header. Then 15 blank rows and 219 more lines are
    // added, so the reprint has 222 counted lines and must write a "_2" header, which the trigger
    // aborts.
    void failureLeavesEverythingAsItWas()
    {
        LocalFile f;
        addScratchLines(f.local(), 3, 2);
        fillPrintTables(f.data(), readSheet(fields()), *f.db.settings(), printedAt);
        appendBlankLines(f.local(), sheetNo, 15);
        addScratchLines(f.local(), 219, 0);
        const auto scratch = rows(f.local(), "select * from t_xhmxb order by iid");
        const auto heads = rows(f.local(), "select * from tb_khb order by iid");
        const auto lines = rows(f.local(), "select * from tb_mxb order by iid");
        // The second group's header row cannot be written.
        sql::exec(f.local(), QStringLiteral("create trigger no_second before insert on tb_khb"
                                            " when new.zdjh like '%\\_2' escape '\\'"
                                            " begin select raise(abort, 'disk full'); end"));

        // The error must escape fillPrintTables, and all three tables must match their snapshots.
        // This shows that removing blank rows, clearing the earlier print and writing the first
        // group are all undone.
        QVERIFY_THROWS_EXCEPTION(sql::Error,
                                 fillPrintTables(f.data(), readSheet(fields()), *f.db.settings(), printedAt));
        QCOMPARE(rows(f.local(), "select * from t_xhmxb order by iid"), scratch);
        QCOMPARE(rows(f.local(), "select * from tb_khb order by iid"), heads);
        QCOMPARE(rows(f.local(), "select * from tb_mxb order by iid"), lines);
    }

    // groupScratchLines works through the grid dataset qxhmxbd. While the grid is closed it
    // returns false and leaves zdjh null on all 221 rows. Once the grid is open it gives every row
    // a group id, blank rows included, 220 to a group.
    void groupScratchLinesGroupsEveryLine()
    {
        LocalFile f;
        addScratchLines(f.local(), 200, 21);
        Dataset &grid = *f.data().qxhmxbd;
        QVERIFY(!groupScratchLines(f.data())); // closed grid: nothing to do
        QCOMPARE(sql::number(f.local(), "select count(*) from t_xhmxb where zdjh is null"), 221.0);

        // The grid is opened on the same local connection in iid order, so rows are grouped in
        // insertion order.
        grid.open(f.local(), QStringLiteral("select * from t_xhmxb order by iid "));
        QVERIFY(groupScratchLines(f.data()));
        const auto groups = rows(f.local(), "select zdjh, xmmc from t_xhmxb order by iid");
        QCOMPARE(groups.size(), 221);
        QCOMPARE(groups[0][0].toString(), sheetNo + "_1");
        QCOMPARE(groups[219][0].toString(), sheetNo + "_1");
        QCOMPARE(groups[220][0].toString(), sheetNo + "_2");
        QCOMPARE(groups[220][1].toString(), QString()); // blank rows are grouped too
    }
};

QTEST_MAIN(TestSheetPrint)
#include "test_sheetprint.moc"
