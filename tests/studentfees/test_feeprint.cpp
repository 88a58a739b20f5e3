/*
 * Tests the printing of student fee documents. It checks how a lines-per-bill setting is parsed
 * and how fillPrintTables splits each listed document's lines into numbered bills. The fill writes
 * group labels back into s_sfmxb and s_sfhzb of the main database and fills tb_mxb and tb_khb of
 * the local one. The helpers in the anonymous namespace seed documents whose labels all start as
 * 'old' and read single columns back, so each test can tell written, kept and rolled-back rows
 * apart. Later tests drive TFormsfgl through its menu items and buttons, turn the filled tables
 * into PDFs through the report templates, and read the text back with pdftotext.
 */
#include "studentfees/feeprint.h"

#include "feefixture.h"

#include "platform/db/sql.h"
#include "platform/db/dataset.h"
#include "data/printtables.h"
#include "platform/report/report.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportexport.h"
#include "platform/report/reportpreview.h"
#include "platform/report/printfixture.h"
#include "studentfees/repayments.h"
#include "studentfees/sfgl.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace feeprint;

namespace {

// One line of a seeded document. The defaults make a ticked, dated line of 100 with no discount
// and nothing paid, so tests only spell out the fields they vary.
struct FeeLine {
    QString xmmc;
    double dj = 100;
    double yhje = 0;
    double ysfje = 0;
    bool ticked = true;
    QDate sfrq = QDate(2024, 9, 2);
    // Each line's skr and sfrq; a bill takes these from the document's first line, printed or not,
    // as tickedPrint shows.
    QString skr = QStringLiteral("李会计");
};

// A fee document as the batch screen lists it: the header row with the sums of its lines.
void addDocument(const QSqlDatabase &main, const QString &djh, const QList<FeeLine> &lines, bool ticked = true,
                 const QString &student = QStringLiteral("张小明"))
{
    // Running totals in the column order of the header insert below: dj, yhje, yhhje, ysfje,
    // wsfje.
    double sums[5] = {};
    for (const FeeLine &l : lines) {
        // yhhje is dj less yhje, and wsfje is that less ysfje; for example, 200, 20 and 100 store
        // 180 and 80.
        const double after = l.dj - l.yhje;
        // Every line and header starts with zdjh 'old', so a label the print did not write, or one
        // it rolled back, still reads 'old'. An invalid sfrq is stored as a null date.
        sql::exec(main,
                  "insert into s_sfmxb (djh, drq, xqmc, xxmc, njmc, bjmc, xsbh, xsxm, lxdh, xmmc, dj, yhje,"
                  " yhhje, ysfje, wsfje, skr, kpr, bzsm, sfrq, sfxz, zdjh)"
                  " values (:djh, :drq, '2024秋', '实验小学', '三年级', '二班', 'S001', :xsxm, '13800000001',"
                  " :xmmc, :dj, :yhje, :yhhje, :ysfje, :wsfje, :skr, '王老师', '备注甲', :sfrq, :sfxz, 'old')",
                  {{":djh", djh},
                   {":drq", QDate(2024, 9, 1)},
                   {":xsxm", student},
                   {":xmmc", l.xmmc},
                   {":dj", l.dj},
                   {":yhje", l.yhje},
                   {":yhhje", after},
                   {":ysfje", l.ysfje},
                   {":wsfje", after - l.ysfje},
                   {":skr", sql::text(l.skr)},
                   {":sfrq", l.sfrq.isValid() ? QVariant(l.sfrq) : QVariant(QMetaType(QMetaType::QDate))},
                   {":sfxz", l.ticked}});
        const double values[5] = {l.dj, l.yhje, after, l.ysfje, after - l.ysfje};
        for (int i = 0; i < 5; ++i)
            sums[i] += values[i];
    }
    // The header carries the sums of all lines, ticked or not, plus its own tick, which can differ
    // from its lines' ticks.
    sql::exec(main,
              "insert into s_sfhzb (djh, drq, xsxm, zdj, zyhje, zyhhje, zysfje, zwsfje, sfxz, djlx, zdjh)"
              " values (:djh, :drq, :xsxm, :a, :b, :c, :d, :e, :sfxz, '批量收费', 'old')",
              {{":djh", djh},
               {":drq", QDate(2024, 9, 1)},
               {":xsxm", student},
               {":a", sums[0]},
               {":b", sums[1]},
               {":c", sums[2]},
               {":d", sums[3]},
               {":e", sums[4]},
               {":sfxz", ticked}});
}

// Lines named 项目1 upward at one price, all ticked, so a printed page shows which lines it holds by
// their names.
QList<FeeLine> numberedLines(int count, double price = 100)
{
    QList<FeeLine> lines;
    for (int i = 1; i <= count; ++i)
        lines.append({QStringLiteral("项目%1").arg(i), price});
    return lines;
}

// Returns the first column of every result row as text; the tests compare null values as empty
// strings. :djh is bound only when djh is given, so statements without that parameter are called
// with an empty djh.
QStringList column(const QSqlDatabase &db, const QString &statement, const QString &djh = QString())
{
    QSqlQuery q = djh.isEmpty() ? sql::exec(db, statement) : sql::exec(db, statement, {{":djh", djh}});
    QStringList values;
    while (q.next())
        values << sql::toText(q.value(0));
    return values;
}

// A document's line labels in insertion order, which is the order addDocument wrote them.
QStringList lineLabels(const QSqlDatabase &main, const QString &djh)
{
    return column(main, "select zdjh from s_sfmxb where djh= :djh order by iid", djh);
}

QString headerLabel(const QSqlDatabase &main, const QString &djh)
{
    return sql::toText(sql::scalar(main, "select zdjh from s_sfhzb where djh= :djh", {{":djh", djh}}));
}

QStringList repeated(const QString &value, int times)
{
    QStringList list;
    for (int i = 0; i < times; ++i)
        list << value;
    return list;
}

int count(const QSqlDatabase &db, const QString &table)
{
    return int(sql::number(db, "select count(*) from " + table));
}

// The fee screen over fresh databases, its template beside the program, opened on a day
// that lists the documents of addDocument.
std::unique_ptr<TFormsfgl> openScreen(const TestDatabases &db, FakeDesktop &desk)
{
    // Puts a copy of the fee template from the source tree under report/ in the test folder before
    // the screen is built.
    QDir(db.folder()).mkpath(QStringLiteral("report"));
    QFile::copy(TestDatabases::sourceDir() + QStringLiteral("/report/sdg.rmf"),
                db.folder() + QStringLiteral("/report/sdg.rmf"));
    desk.clock = QDateTime(QDate(2024, 9, 5), QTime(9, 0));
    auto screen = std::make_unique<TFormsfgl>(*db.data());
    screen->show();
    return screen;
}

} // namespace

// Each slot builds its own fresh databases, and each _data slot feeds rows to the slot of the same
// name.
class TestFeePrint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    // A row expecting 0 lines means the setting must be refused. Zero and negative settings are
    // not refused but give one line a bill.
    void linesPerBillSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("lines"); // 0: refused
        QTest::newRow("default") << "5" << 5;
        QTest::newRow("blanks around") << " 8 " << 8;
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("zero: one a bill") << "0" << 1;
        QTest::newRow("negative: one a bill") << "-3" << 1;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("decimal") << "5.5" << 0;
        QTest::newRow("text") << "五" << 0;
        // 99999999999 is beyond the 32-bit int range, so it is refused rather than clamped.
        QTest::newRow("too large") << "99999999999" << 0;
    }
    void linesPerBillSetting()
    {
        QFETCH(QString, setting);
        QFETCH(int, lines);
        if (lines > 0) {
            QCOMPARE(linesPerBill(setting), lines);
        } else {
            QVERIFY_THROWS_EXCEPTION(Refused, linesPerBill(setting));
        }
    }

    // 12 lines at 5 a bill make groups of 5, 5 and 2, with the last group taking the remainder.
    void groupsOfLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("perBill");
        QTest::addColumn<QList<int>>("groupSizes");
        QTest::newRow("12 lines by 5") << 12 << "5" << QList<int>{5, 5, 2};
        QTest::newRow("one a bill") << 3 << "1" << QList<int>{1, 1, 1};
        QTest::newRow("zero: one a bill") << 3 << "0" << QList<int>{1, 1, 1};
        QTest::newRow("negative: one a bill") << 2 << "-2" << QList<int>{1, 1};
        QTest::newRow("exactly full") << 5 << "5" << QList<int>{5};
        QTest::newRow("fewer than a bill") << 2 << "5" << QList<int>{2};
    }
    void groupsOfLines()
    {
        QFETCH(int, lines);
        QFETCH(QString, perBill);
        QFETCH(QList<int>, groupSizes);
        EXAMDESK_FRESH_DATABASES(db);
        db.settings()->strdyhs = perBill;
        db.settings()->str_gsmc = QStringLiteral("实验学校");
        // At 12.5 a line, every total ends in .0 or .5, which the capitals check below accepts
        // either way.
        addDocument(db.main(), "2301", numberedLines(lines, 12.5));

        // In Lines::All the document's own tick, false here, does not keep it from printing.
        const PrintTables printed = fillPrintTables(*db.data(), {{"2301", false}}, Lines::All, *db.settings());
        QCOMPARE(printed.bills, int(groupSizes.size()));
        QCOMPARE(printed.lines, lines);

        // Labels are the document number plus the 1-based group number, once per line of the
        // group: for 12 by 5, that is 2301_1 five times, 2301_2 five times and 2301_3 twice.
        QStringList labels;
        for (int g = 0; g < groupSizes.size(); ++g)
            labels += repeated(QStringLiteral("2301_%1").arg(g + 1), groupSizes[g]);
        QCOMPARE(lineLabels(db.main(), "2301"), labels);
        // The header takes the label of the document's last bill.
        QCOMPARE(headerLabel(db.main(), "2301"), labels.last());
        QCOMPARE(column(db.local(), "select zdjh from tb_mxb order by ixh"), labels);
        QStringList ixh;
        for (int i = 1; i <= lines; ++i)
            ixh << QString::number(i);
        QCOMPARE(column(db.local(), "select ixh from tb_mxb order by iid"), ixh);

        // Every bill of the document carries the whole document's totals.
        QSqlQuery bills = sql::exec(db.local(),
                                    "select zdjh, zdj, zyhhje, gsmc, jedx, djh, xsxm from tb_khb order by iid");
        for (int g = 0; g < groupSizes.size(); ++g) {
            QVERIFY(bills.next());
            QCOMPARE(bills.value(0).toString(), QStringLiteral("2301_%1").arg(g + 1));
            // Totals are the document's: 12 lines at 12.5 give 150 on each of the three bills, not
            // 62.5 for one group of five.
            QCOMPARE(bills.value(1).toDouble(), 12.5 * lines);
            QCOMPARE(bills.value(2).toDouble(), 12.5 * lines);
            QCOMPARE(bills.value(3).toString(), QStringLiteral("实验学校"));
            // The capitals end in 元整 for a whole total such as 150, and in 元伍角整 for half a yuan,
            // such as 37.5 from 3 lines.
            QVERIFY(bills.value(4).toString().endsWith(QStringLiteral("元伍角整"))
                    || bills.value(4).toString().endsWith(QStringLiteral("元整")));
            QCOMPARE(bills.value(5).toString(), QStringLiteral("2301"));
            QCOMPARE(bills.value(6).toString(), QStringLiteral("张小明"));
        }
        QVERIFY(!bills.next());
        // The qkh dataset holds as many rows as there are bills.
        QCOMPARE(db.data()->qkh->count(), int(groupSizes.size()));
    }

    // Bill rows follow the groups' numbers, not the text of their labels.
    void billsInNumericGroupOrder()
    {
        EXAMDESK_FRESH_DATABASES(db);
        db.settings()->strdyhs = QStringLiteral("1");
        addDocument(db.main(), "A7", numberedLines(11));
        addDocument(db.main(), "A3", numberedLines(2));

        fillPrintTables(*db.data(), {{"A7", false}, {"A3", false}}, Lines::All, *db.settings());
        // With one line a bill, A7's 11 lines give A7_1 to A7_11, whereas text order would put
        // A7_10 and A7_11 before A7_2. A3 follows A7 as listed and is not sorted by document
        // number.
        QStringList expected;
        for (int n = 1; n <= 11; ++n)
            expected << QStringLiteral("A7_%1").arg(n);
        expected << "A3_1"
                 << "A3_2";
        QCOMPARE(column(db.local(), "select zdjh from tb_khb order by iid"), expected);
        // With one line a bill, bills and lines share the same label sequence.
        QCOMPARE(column(db.local(), "select zdjh from tb_khb order by iid"),
                 column(db.local(), "select zdjh from tb_mxb order by iid"));
    }

    void tickedPrint()
    {
        EXAMDESK_FRESH_DATABASES(db);
        db.settings()->strdyhs = QStringLiteral("2");
        // Ticked document: its first line is not ticked and is not printed.
        QList<FeeLine> a = {{"学费", 1000, 0, 0, false, QDate(2024, 9, 3), "首行收款人"},
                            {"书本费", 200, 20, 100},
                            {"校服费", 150.5, 0.5, 0, false},
                            {"餐费", 300, 0, 300},
                            {"住宿费", 400, 100, 0}};
        addDocument(db.main(), "D1", a, true);
        addDocument(db.main(), "D2", {{"学费", 1000, 0, 0, false}}, true); // ticked, no ticked line
        addDocument(db.main(), "D3", {{"学费", 1000, 0, 0, true}, {"书本费", 10, 0, 0, false}}, false);

        QList<Document> listed = {{"D1", true}, {"D2", true}, {"D3", false}};
        // Only D1's ticked lines print: 书本费, 餐费 and 住宿费, at 2 a bill, giving D1_1 and D1_2. D2 is
        // ticked but has no ticked line, so it gives no bill, and D3 is not ticked, so
        // Lines::Ticked skips it.
        const PrintTables printed = fillPrintTables(*db.data(), listed, Lines::Ticked, *db.settings());
        QCOMPARE(printed.lines, 3);
        QCOMPARE(printed.bills, 2);

        // Every listed document is labelled again on its ticked lines only.
        QCOMPARE(lineLabels(db.main(), "D1"), (QStringList{"", "D1_1", "", "D1_1", "D1_2"}));
        // D1's header takes D1_2, its last label.
        QCOMPARE(headerLabel(db.main(), "D1"), QStringLiteral("D1_2"));
        // Unticked lines lose their old label, so D2's only line and its header read empty rather
        // than 'old'.
        QCOMPARE(lineLabels(db.main(), "D2"), QStringList{""});
        QCOMPARE(headerLabel(db.main(), "D2"), QString());
        // D3 is labelled although it prints nothing: its ticked first line gets D3_1.
        QCOMPARE(lineLabels(db.main(), "D3"), (QStringList{"D3_1", ""}));

        QCOMPARE(column(db.local(), "select xmmc from tb_mxb order by iid"), (QStringList{"书本费", "餐费", "住宿费"}));
        QCOMPARE(column(db.local(), "select ixh from tb_mxb order by iid"), (QStringList{"1", "2", "3"}));
        QSqlQuery bill = sql::exec(
            db.local(), "select zdj, zyhje, zyhhje, zysfje, zwsfje, jedx, skr, sfrq from tb_khb order by iid");
        QVERIFY(bill.next());
        // Each bill of D1 carries the sums of all three printed lines, not of its own group nor of
        // the header. That gives 200+300+400 = 900, 20+0+100 = 120 off, 780 after, 100+300+0 = 400
        // paid and 80+0+300 = 380 outstanding.
        QCOMPARE(bill.value(0).toDouble(), 900.0);
        QCOMPARE(bill.value(1).toDouble(), 120.0);
        QCOMPARE(bill.value(2).toDouble(), 780.0);
        QCOMPARE(bill.value(3).toDouble(), 400.0);
        QCOMPARE(bill.value(4).toDouble(), 380.0);
        // Capitals of the amount after discount, not of the amount outstanding.
        QCOMPARE(bill.value(5).toString(), QStringLiteral("柒佰捌拾元整"));
        // Descriptive columns from the document's first line, printed or not.
        QCOMPARE(bill.value(6).toString(), QStringLiteral("首行收款人"));
        QCOMPARE(bill.value(7).toString(), QStringLiteral("2024-09-03"));
    }

    // The hidden labelling buttons alone: labels only, no print table touched.
    void labellingAlone()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addDocument(db.main(), "L1", {{"甲", 1, 0, 0, true}, {"乙", 1, 0, 0, false}, {"丙", 1, 0, 0, true}});
        // A row already in tb_khb shows that labelling alone leaves the print tables untouched.
        sql::exec(db.local(), "insert into tb_khb (zdjh) values ('kept')");

        // The return is the number of lines labelled: 3 in All mode and 2 in Ticked mode (甲 and
        // 丙). At 2 a bill, the first two go into group 1.
        QCOMPARE(labelPrintGroups(*db.data(), {"L1"}, Lines::All, "2"), 3);
        QCOMPARE(lineLabels(db.main(), "L1"), (QStringList{"L1_1", "L1_1", "L1_2"}));
        QCOMPARE(labelPrintGroups(*db.data(), {"L1"}, Lines::Ticked, "2"), 2);
        // A second run relabels from scratch: the unticked 乙 loses its L1_1, and 丙 moves up into
        // group 1.
        QCOMPARE(lineLabels(db.main(), "L1"), (QStringList{"L1_1", "", "L1_1"}));
        // The header follows the last group, here L1_1.
        QCOMPARE(headerLabel(db.main(), "L1"), QStringLiteral("L1_1"));
        QCOMPARE(count(db.local(), "tb_khb"), 1);
    }

    // A setting or total that cannot be printed stops the print before anything is written.
    void refusedPrintWritesNothing_data()
    {
        QTest::addColumn<QString>("perBill");
        QTest::addColumn<double>("price");
        QTest::newRow("setting not a number") << "abc" << 10.0;
        QTest::newRow("total too large for capitals") << "5" << 2e9;
    }
    void refusedPrintWritesNothing()
    {
        QFETCH(QString, perBill);
        QFETCH(double, price);
        EXAMDESK_FRESH_DATABASES(db);
        db.settings()->strdyhs = perBill;
        addDocument(db.main(), "R1", numberedLines(3));
        // Only R2 carries the bad total, and it is listed after R1.
        addDocument(db.main(), "R2", numberedLines(1, price));
        // Rows from a previous print must survive the refusal.
        sql::exec(db.local(), "insert into tb_khb (zdjh) values ('previous')");
        sql::exec(db.local(), "insert into tb_mxb (zdjh) values ('previous')");

        // R1 is valid and comes first, yet neither its labels nor the old print rows change, so
        // every document is checked before any write.
        QVERIFY_THROWS_EXCEPTION(Refused,
                                 fillPrintTables(*db.data(), {{"R1", true}, {"R2", true}}, Lines::All, *db.settings()));
        QCOMPARE(lineLabels(db.main(), "R1"), repeated("old", 3));
        QCOMPARE(headerLabel(db.main(), "R1"), QStringLiteral("old"));
        QCOMPARE(column(db.local(), "select zdjh from tb_khb"), QStringList{"previous"});
        QCOMPARE(column(db.local(), "select zdjh from tb_mxb"), QStringList{"previous"});
    }

    // A failing insert leaves the previous print whole.
    void failedFillRollsBack()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addDocument(db.main(), "F1", numberedLines(2));
        sql::exec(db.local(), "insert into tb_mxb (zdjh) values ('previous')");
        // The trigger makes every insert into tb_khb abort, failing the fill partway through.
        sql::exec(db.local(), "create trigger refuse_bills before insert on tb_khb"
                              " begin select raise(abort, 'bills refused'); end");

        // The database error reaches the caller as sql::Error, not as Refused.
        QVERIFY_THROWS_EXCEPTION(sql::Error, fillPrintTables(*db.data(), {{"F1", true}}, Lines::All, *db.settings()));
        // The old tb_mxb row is back, so any clearing or refilling of tb_mxb was undone along with
        // the failed bill insert.
        QCOMPARE(column(db.local(), "select zdjh from tb_mxb"), QStringList{"previous"});
        // Nor are the new labels left in the main database.
        QCOMPARE(lineLabels(db.main(), "F1"), repeated("old", 2));
        QCOMPARE(headerLabel(db.main(), "F1"), QStringLiteral("old"));
    }

    // Whichever write fails, labels and bills are stored together or not at all.
    void labelsAndBillsTogether()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addDocument(db.main(), "F1", numberedLines(2));
        // write picks the write to fail. Each round fails the next write in turn, until a run gets
        // through with none failing.
        int write = 1;
        for (;; ++write) {
            // tb_mxb is reset every round, so a round's check cannot see rows left by the one
            // before.
            sql::exec(db.local(), "delete from tb_mxb");
            sql::exec(db.local(), "insert into tb_mxb (zdjh) values ('previous')");
            sql::faults::failWrite(write);
            bool failed = false;
            try {
                fillPrintTables(*db.data(), {{"F1", true}}, Lines::All, *db.settings());
            } catch (const sql::Error &e) {
                // Only the injected failure may end a run; any other sql::Error fails the test.
                QVERIFY(sql::faults::injected(e.message()));
                failed = true;
            }
            // Injection is switched off before the checks, so the test's own queries are not
            // failed.
            sql::faults::failWrite(0);
            if (!failed)
                break;
            // After a failure at any point, the labels in the main database and the lines in the
            // local one must both still be the old ones.
            QCOMPARE(lineLabels(db.main(), "F1"), repeated("old", 2));
            QVERIFY(!column(db.local(), "select zdjh from tb_mxb").contains("F1_1"));
        }
        // Reaching a write past 5 means each of the first five writes was failed in its own round.
        QVERIFY(write > 5);
        // The clean run labels both lines F1_1 and replaces the previous tb_mxb row.
        QCOMPARE(lineLabels(db.main(), "F1"), (QStringList{"F1_1", "F1_1"}));
        QCOMPARE(column(db.local(), "select zdjh from tb_mxb"), (QStringList{"F1_1", "F1_1"}));
    }

    void aPrintAndAnotherDesksLineChange_data()
    {
        QTest::addColumn<bool>("printHeld"); // the print held before its commit, or the line change
        QTest::newRow("print held, line change tries") << true;
        QTest::newRow("line change held, print tries") << false;
    }

    // The bills and labels show the lines as stored when the print commits: a line change of
    // another desk waits for the print, or the print for it.
    void aPrintAndAnotherDesksLineChange()
    {
        QFETCH(bool, printHeld);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        addDocument(db.main(), "F1", numberedLines(2));
        // iid of F1's first line, the one the other desk deletes.
        const qint64 first = sql::scalar(db.main(), "select min(iid) from s_sfmxb").toLongLong();
        auto other = db.secondDesk();
        // Both desks give up on a lock instead of waiting, so the blocked operation comes back as
        // failed.
        QVERIFY(feefixture::giveUpOnLocks(*db.data()));
        QVERIFY(feefixture::giveUpOnLocks(*other));
        // Taken before either operation runs, and passed to deleteLine.
        const feedocs::ShownLine shown = feefixture::shownNow(*other, "F1", first);
        const auto print = [&] {
            try {
                fillPrintTables(*db.data(), {{"F1", true}}, Lines::All, *db.settings());
                return QStringLiteral("done");
            } catch (const sql::Error &) {
                return QStringLiteral("failed");
            }
        };
        const auto deleteLine = [&] {
            try {
                feedocs::deleteLine(*other, first, "F1", shown);
                return QStringLiteral("done");
            } catch (const sql::Error &) {
                return QStringLiteral("failed");
            }
        };
        QString inside;
        {
            // The hook runs the second operation from inside the first one's commit, while the
            // first still holds its writes. It must run exactly once, and the inner attempt must
            // fail.
            feefixture::BeforeCommit hook([&] { inside = printHeld ? deleteLine() : print(); });
            QCOMPARE(printHeld ? print() : deleteLine(), QStringLiteral("done"));
            QCOMPARE(hook.runs(), 1);
        }
        QCOMPARE(inside, QStringLiteral("failed"));
        // If the print was held, the bills list both lines, and the deletion goes through once the
        // print has committed. If the deletion was held, the later print sees only 项目2 and labels
        // that one line.
        if (printHeld) {
            QCOMPARE(column(db.local(), "select xmmc from tb_mxb order by ixh"), (QStringList{"项目1", "项目2"}));
            QCOMPARE(deleteLine(), QStringLiteral("done"));
        } else {
            QCOMPARE(print(), QStringLiteral("done"));
            QCOMPARE(column(db.local(), "select xmmc from tb_mxb order by ixh"), QStringList{"项目2"});
            QCOMPARE(lineLabels(db.main(), "F1"), QStringList{"F1_1"});
        }
    }

    // An unpaid line has no payment date on its bill rather than a made-up one.
    void emptyPaymentDate()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // The first line has an invalid date, which addDocument stores as null.
        addDocument(db.main(), "E1", {{"学费", 10, 0, 0, true, QDate()}, {"书本费", 5}});
        fillPrintTables(*db.data(), {{"E1", true}}, Lines::All, *db.settings());
        // The null date reads back as an empty string, while the second line keeps its default
        // date.
        QCOMPARE(column(db.local(), "select sfrq from tb_mxb order by ixh"), (QStringList{"", "2024-09-02"}));
        // The bill's date comes from the first line, so it is null as well; isNull confirms this
        // beyond the blank text.
        QCOMPARE(column(db.local(), "select sfrq from tb_khb"), QStringList{""});
        QVERIFY(sql::scalar(db.local(), "select sfrq from tb_khb").isNull());
    }

    // The bills through the fee template, read back from the PDF by pdftotext.
    void billsReadBackFromPdf()
    {
        // Skips, rather than fails, where pdftotext is not on PATH.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        EXAMDESK_FRESH_DATABASES(db);
        db.settings()->strdyhs = QStringLiteral("5");
        db.settings()->str_gsmc = QStringLiteral("城南实验学校");
        // 12 lines of 100.25 at 5 a bill make three bills, each showing the document total
        // 1203.00.
        addDocument(db.main(), "2301", numberedLines(12, 100.25));
        fillPrintTables(*db.data(), {{"2301", true}}, Lines::All, *db.settings());

        Tdbhouse &data = *db.data();
        Report report;
        addPrintTableLinks(report, data.qkh, data.qdd, data.qkdst, data.localConnectionName());
        QVERIFY(report.loadFromFile(TestDatabases::sourceDir() + QStringLiteral("/report/sdg.rmf")));
        report.prepare();
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("bills.pdf"));
        writeReportPdf(report.prepared(), pdf);
        // pdftotext puts a form feed between pages, so splitting on it gives one string per page.
        const QStringList pages = printfixture::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 3);
        for (int g = 0; g < 3; ++g) {
            const QString &page = pages[g];
            QVERIFY2(page.contains(QStringLiteral("城南实验学校")), qPrintable(page));
            QVERIFY2(page.contains(QStringLiteral("2301_%1").arg(g + 1)), qPrintable(page));
            QVERIFY(page.contains(QStringLiteral("1203.00")));
            QVERIFY(page.contains(QStringLiteral("壹仟贰佰零叁元整")));
            QVERIFY(page.contains(QStringLiteral("张小明")));
            QVERIFY(!page.contains(QStringLiteral("1899")));
        }
        QVERIFY(pages[0].contains(QStringLiteral("项目5")));
        QVERIFY(!pages[0].contains(QStringLiteral("项目6")));
        QVERIFY(pages[2].contains(QStringLiteral("项目12")));
        QVERIFY(pages[2].contains(QStringLiteral("项目11")));
        QVERIFY(!pages[2].contains(QStringLiteral("项目10")));
    }

    // A summary as long as the form takes prints whole inside its cell of the receipt.
    void receiptPrintsALongSummaryWhole_data()
    {
        QTest::addColumn<QString>("summary");
        // Builds 255 characters: 首, then the repeated phrase cut to 254 in all, then 尾. The first
        // and last characters appear nowhere else, so they can be found on the page.
        QString chinese = QStringLiteral("首");
        while (chinese.size() < 254)
            chinese += QStringLiteral("补交学费书本费");
        chinese = chinese.left(254) + QStringLiteral("尾");
        QTest::newRow("255 Chinese characters") << chinese;
        // A, 253 W and Z: one 255-character word with no place to break.
        QTest::newRow("one long word") << QStringLiteral("A") + QString(253, QLatin1Char('W')) + QStringLiteral("Z");
    }
    void receiptPrintsALongSummaryWhole()
    {
        QFETCH(QString, summary);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        EXAMDESK_FRESH_DATABASES(db);
        repayments::Entry e;
        e.djh = "D1";
        e.xsxm = QStringLiteral("李四");
        e.zddh = QStringLiteral("HK24031500100001");
        e.hkje = QStringLiteral("150.5");
        e.zy = summary;
        e.djrq = QStringLiteral("2024-03-15");
        e.skr = QStringLiteral("王五");
        QCOMPARE(summary.size(), 255);
        repayments::writeReceipt(*db.data(), e, *db.settings());

        Tdbhouse &data = *db.data();
        Report report;
        addPrintTableLinks(report, data.qkh, data.qdd, data.qkdst, data.localConnectionName());
        QVERIFY(report.loadFromFile(TestDatabases::sourceDir() + QStringLiteral("/report/sttz.rmf")));
        report.prepare();
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("receipt.pdf"));
        writeReportPdf(report.prepared(), pdf);
        // When EXAMDESK_KEEP_RECEIPT is set, a copy of the PDF is kept at the path it names.
        if (qEnvironmentVariableIsSet("EXAMDESK_KEEP_RECEIPT"))
            QFile::copy(pdf, qEnvironmentVariable("EXAMDESK_KEEP_RECEIPT"));

        // Word boxes in points from the page's top: the summary cell spans 60 mm to 88 mm.
        QProcess bbox;
        // -bbox writes each word with its box as HTML to standard output.
        bbox.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(bbox.waitForFinished(30000));
        const QString html = QString::fromUtf8(bbox.readAllStandardOutput());
        // Millimetres become points at 72 per 25.4 mm, so 60 mm is about 170.1 pt and 88 mm about
        // 249.4 pt.
        const double top = 60 / 25.4 * 72, bottom = 88 / 25.4 * 72;
        static const QRegularExpression word(QStringLiteral(
            "<word xMin=\"[^\"]+\" yMin=\"([^\"]+)\" xMax=\"([^\"]+)\" yMax=\"([^\"]+)\">([^<]*)</word>"));
        QString inCell;
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const double yMin = m.captured(1).toDouble(), yMax = m.captured(3).toDouble();
            // A word counts as inside the cell when it overlaps the band by more than 1 pt, which
            // keeps rows that only touch an edge out.
            if (yMax > top + 1 && yMin < bottom - 1) {
                // Words holding the first or last character must lie wholly inside the band and
                // end left of 198 mm (12 + 186), about 561.3 pt. This shows the text is neither
                // pushed below the cell nor run past its right edge.
                if (m.captured(4).contains(summary.left(1)) || m.captured(4).contains(summary.right(1))) {
                    QVERIFY2(yMin >= top && yMax <= bottom, qPrintable(m.captured(0)));
                    QVERIFY2(m.captured(2).toDouble() <= (12 + 186) / 25.4 * 72, qPrintable(m.captured(0)));
                }
                inCell += m.captured(4);
            }
        }
        QVERIFY2(inCell.contains(summary.left(2)), qPrintable(inCell));
        QVERIFY2(inCell.contains(summary.right(2)), qPrintable(inCell));
        // The cell must hold the summary plus the two-character caption 摘要 and nothing else, so no
        // character is lost or repeated.
        QCOMPARE(inCell.size(), summary.size() + QStringLiteral("摘要").size());
    }

    void screenPrintsBills_data()
    {
        QTest::addColumn<bool>("tickedOnly");
        QTest::addColumn<QStringList>("bills");
        QTest::addColumn<int>("lines");
        // D1's 3 lines at 2 a bill give D1_1 and D1_2, and D2's 2 lines give one bill: 5 lines on
        // 3 bills. In ticked mode, only D2's ticked 学费 prints, on D2_1.
        QTest::newRow("all listed") << false << QStringList{"D1_1", "D1_2", "D2_1"} << 5;
        QTest::newRow("ticked") << true << QStringList{"D2_1"} << 1;
    }
    void screenPrintsBills()
    {
        QFETCH(bool, tickedOnly);
        QFETCH(QStringList, bills);
        QFETCH(int, lines);
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        db.settings()->strdyhs = QStringLiteral("2");
        addDocument(db.main(), "D1", numberedLines(3));
        addDocument(db.main(), "D2", {{"学费", 10, 0, 0, true}, {"书本费", 5, 0, 0, false}});
        auto screen = openScreen(db, desk);
        Dataset &list = *db.data()->qyskhz;
        QCOMPARE(list.count(), 2);
        // A tick not yet posted counts: the print posts it first.
        QVERIFY(list.setValue(1, "sfxz", true));

        (tickedOnly ? screen->MenuItem4 : screen->MenuItem3)->trigger();
        // No message may come up; if one does, its texts are shown in the failure output.
        QVERIFY2(desk.shown.isEmpty(), qPrintable(desk.texts().join('\n')));
        QCOMPARE(column(db.local(), "select zdjh from tb_khb order by iid"), bills);
        QCOMPARE(count(db.local(), "tb_mxb"), lines);
        const QList<ReportPreview *> previews = screen->findChildren<ReportPreview *>();
        QCOMPARE(previews.size(), 1);
        // The preview has one page per bill.
        QCOMPARE(previews.first()->pageCount(), int(bills.size()));

        // N2 opens the template designer as a modal child of the screen.
        screen->N2->trigger();
        const QList<ReportDesigner *> designers = screen->findChildren<ReportDesigner *>();
        QCOMPARE(designers.size(), 1);
        QVERIFY(designers.first()->isModal());
        designers.first()->close();
    }

    void screenRefusesBadSetting()
    {
        EXAMDESK_FRESH_DATABASES(db);
        FakeDesktop desk;
        db.settings()->strdyhs = QStringLiteral("五");
        addDocument(db.main(), "B1", numberedLines(2));
        auto screen = openScreen(db, desk);

        // A setting of 五 is refused with one message naming strdyhs, and nothing is printed or
        // labelled.
        screen->MenuItem3->trigger();
        QCOMPARE(desk.shown.size(), 1);
        QVERIFY(desk.lastText().contains(QStringLiteral("strdyhs")));
        QVERIFY(screen->findChildren<ReportPreview *>().isEmpty());
        QCOMPARE(count(db.local(), "tb_khb"), 0);
        QCOMPARE(lineLabels(db.main(), "B1"), repeated("old", 2));

        // bitpl checks the setting at each click: it shows a second message while the setting is
        // bad, and none once it is 1, when it labels one line a bill.
        screen->bitpl->click();
        QCOMPARE(desk.shown.size(), 2);
        db.settings()->strdyhs = QStringLiteral("1");
        screen->bitpl->click();
        QCOMPARE(desk.shown.size(), 2);
        QCOMPARE(lineLabels(db.main(), "B1"), (QStringList{"B1_1", "B1_2"}));
    }
};

QTEST_MAIN(TestFeePrint)
#include "test_feeprint.moc"
