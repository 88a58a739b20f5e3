/*
 * Exercises the finance queries against fresh databases: each test fills the main database with
 * financedata rows, calls a finance:: function on the shared Tdbhouse, and checks the dataset it
 * opened (qkty or qsfmxbd) or what it wrote to t_sftjb in the local database or to t_fkb.
 * Data-driven slots pair with _data tables of date ranges, search texts or typed totals and the
 * outcome each must give. Failures are provoked with bad input, triggers that abort and a second
 * desk connection, and the tests then check that earlier stored results are left as they were.
 */
#include "data/dbhouse.h"
#include "screens/fieldvalue.h"
#include "business/finance/finance.h"
#include "financedata.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QtTest>

using namespace financedata;

namespace {

using Amounts = QList<double>;

// Reads one field of every row as text through sql::toText, so a je of 2 × 40 compares as "80" and
// 15.5 as "15.5".
QStringList column(const Dataset &list, const QString &field)
{
    QStringList values;
    for (int row = 0; row < list.count(); ++row)
        values << sql::toText(list.value(row, field));
    return values;
}

// The rows of the local takings table: tjkje, xjje, zje, ksrq, jsrq.
QList<QVariantList> takingsRows(const TestDatabases &db)
{
    QList<QVariantList> rows;
    // Ordering by iid keeps insertion order; since the tests expect exactly one row, any row left
    // by an earlier storeTakings call would show up here.
    QSqlQuery q = sql::exec(db.local(), "select tjkje, xjje, zje, ksrq, jsrq from t_sftjb order by iid");
    // Dates are read back as text so they compare with the strings passed to storeTakings,
    // including the empty text of an open end.
    while (q.next())
        rows << QVariantList{sql::toDouble(q.value(0)), sql::toDouble(q.value(1)), sql::toDouble(q.value(2)),
                             sql::toText(q.value(3)), sql::toText(q.value(4))};
    return rows;
}

// The totals of card tjkh as the balance list shows them, for the correction dialog.
finance::CardTotals shownTotals(const TestDatabases &db, const QString &tjkh)
{
    // openBalances searches by the card number, and the first row is taken as that card; this
    // holds while no other card number starts with tjkh.
    finance::openBalances(*db.data(), tjkh);
    const Dataset &list = *db.data()->qkty;
    // These four values, read the way the list holds them, are what correctTotals later expects
    // still to find in the stored row.
    return {list.field("iid").toLongLong(), list.text("tjkh"), list.number("zczje"), list.number("zxhje")};
}

} // namespace

// Each test slot opens its own databases with EXAMDESK_FRESH_DATABASES instead of sharing rows
// between slots.
class TestFinance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void takings_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<Amounts>("expected"); // tjkje, xjje, zje

        // Sheets: 03-01 100 + 20; 03-15 12.34 + 0.5; 03-31 50 + NULL; 04-01 1000 + 1000.
        QTest::newRow("period without sheets") << "2024-05-01"
                                               << "2024-05-31" << Amounts{0, 0, 0};
        // Both ends count: 100 + 12.34 + 50 = 162.34 by card, 20 + 0.5 = 20.5 in cash, 182.84 in
        // all, while the 04-01 sheet stays out.
        QTest::newRow("both ends of the range count") << "2024-03-01"
                                                      << "2024-03-31" << Amounts{162.34, 20.5, 182.84};
        // The last date lacks leading zeros yet still covers 03-15; the stored jsrq keeps the text
        // exactly as typed, since the row is compared with to.
        QTest::newRow("one day, typed without leading zeros") << "2024-03-15"
                                                              << "2024-3-15" << Amounts{12.34, 0.5, 12.84};
        // The NULL cash of D3 adds nothing instead of making the sums NULL.
        QTest::newRow("a sheet without cash counts in the total") << "2024-03-31"
                                                                  << "2024-03-31" << Amounts{50, 0, 50};
        // An empty first date sets no lower bound, so only the 03-01 sheet lies up to 2024-03-01.
        QTest::newRow("open start") << ""
                                    << "2024-03-01" << Amounts{100, 20, 120};
        QTest::newRow("open end") << "2024-04-01"
                                  << "" << Amounts{1000, 1000, 2000};
        // All four sheets: 100 + 12.34 + 50 + 1000 = 1162.34 and 20 + 0.5 + 1000 = 1020.5.
        QTest::newRow("both ends open") << ""
                                        << "" << Amounts{1162.34, 1020.5, 2182.84};
    }
    void takings()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Amounts, expected);
        EXAMDESK_FRESH_DATABASES(db);
        addSheet(db, "D1", QDate(2024, 3, 1), 100.0, 20.0);
        addSheet(db, "D2", QDate(2024, 3, 15), 12.34, 0.5);
        addSheet(db, "D3", QDate(2024, 3, 31), 50.0, QVariant());
        addSheet(db, "D4", QDate(2024, 4, 1), 1000.0, 1000.0);
        // The result of an earlier run is replaced.
        finance::storeTakings(*db.data(), "2024-01-01", "2024-01-31");

        finance::storeTakings(*db.data(), from, to);
        const QList<QVariantList> rows = takingsRows(db);
        QCOMPARE(rows.size(), 1);
        // The single row holds the range as passed beside the three sums, showing the January row
        // was replaced rather than kept.
        QCOMPARE(rows[0], (QVariantList{expected[0], expected[1], expected[2], from, to}));
        // storeTakings also leaves qsfmxbd open on the stored row, which the takings screen
        // displays.
        const Dataset &shown = *db.data()->qsfmxbd;
        QVERIFY(shown.isOpen());
        QCOMPARE(shown.count(), 1);
        // Only zje is checked on the shown row; the stored row above already covers the other
        // sums.
        QCOMPARE(shown.value(0, "zje").toDouble(), expected[2]);
    }

    void takingsAreRoundedToCents_data()
    {
        QTest::addColumn<Amounts>("deductions"); // one sheet each, with the cash of the same place
        QTest::addColumn<Amounts>("cash");
        QTest::addColumn<Amounts>("expected");
        // 0.125 and 0.375 are exact in binary, so they are true ties: 0.125 goes to 0.12 and 0.375
        // to 0.38, the even cents, while their sum 0.5 needs no rounding.
        QTest::newRow("a tie goes to the even cent") << Amounts{0.125} << Amounts{0.375} << Amounts{0.12, 0.38, 0.5};
        // The double nearest 12.345 lies just above the half cent, so it rounds up to 12.35.
        QTest::newRow("a double above the half") << Amounts{12.345} << Amounts{0} << Amounts{12.35, 0, 12.35};
        // The double nearest 1.005 lies just below the half cent, so it rounds down to 1.00
        // instead of up.
        QTest::newRow("a double below the half") << Amounts{1.005} << Amounts{0} << Amounts{1, 0, 1};
        // As doubles 0.1 + 0.2 is not exactly 0.3, so the expected 0.3, 0.8 and 1.1 can match only
        // after the sums are rounded to cents.
        QTest::newRow("sum of several sheets") << Amounts{0.1, 0.2} << Amounts{0.7, 0.1} << Amounts{0.3, 0.8, 1.1};
    }
    void takingsAreRoundedToCents()
    {
        QFETCH(Amounts, deductions);
        QFETCH(Amounts, cash);
        QFETCH(Amounts, expected);
        EXAMDESK_FRESH_DATABASES(db);
        // The deduction and cash lists must have equal lengths; each index becomes one sheet D0,
        // D1, ... dated 03-01.
        for (int i = 0; i < deductions.size(); ++i)
            addSheet(db, QStringLiteral("D%1").arg(i), QDate(2024, 3, 1), deductions[i], cash[i]);
        finance::storeTakings(*db.data(), "2024-03-01", "2024-03-01");
        const QList<QVariantList> rows = takingsRows(db);
        QCOMPARE(rows.size(), 1);
        QCOMPARE((Amounts{rows[0][0].toDouble(), rows[0][1].toDouble(), rows[0][2].toDouble()}), expected);
    }

    // Cash kept is the cash tendered less the change handed back; the total then equals the
    // sum of the sheet totals.
    void takingsCountTheChangeHandedBack_data()
    {
        QTest::addColumn<Amounts>("deductions");
        QTest::addColumn<Amounts>("cash");
        QTest::addColumn<Amounts>("change");
        QTest::addColumn<Amounts>("expected");
        // Cash kept is 60 - 10 = 50, so the total is 100 + 50 = 150.
        QTest::newRow("card and cash, change 10")
            << Amounts{100} << Amounts{60} << Amounts{10} << Amounts{100, 50, 150};
        QTest::newRow("cash only, change 20") << Amounts{0} << Amounts{100} << Amounts{20} << Amounts{0, 80, 80};
        // Cash kept is 50 + 80 + 0.66 = 130.66 and card takings 100 + 0 + 12.34 = 112.34, together
        // 243.
        QTest::newRow("a day of both") << Amounts{100, 0, 12.34} << Amounts{60, 100, 0.66} << Amounts{10, 20, 0}
                                       << Amounts{112.34, 130.66, 243};
    }
    void takingsCountTheChangeHandedBack()
    {
        QFETCH(Amounts, deductions);
        QFETCH(Amounts, cash);
        QFETCH(Amounts, change);
        QFETCH(Amounts, expected);
        EXAMDESK_FRESH_DATABASES(db);
        for (int i = 0; i < deductions.size(); ++i)
            addSheet(db, QStringLiteral("D%1").arg(i), QDate(2024, 3, 1), deductions[i], cash[i], change[i]);
        // sumTakings hands the three sums back as a finance::Takings value, so this slot reads
        // them there instead of from t_sftjb.
        const finance::Takings t = finance::sumTakings(*db.data(), "2024-03-01", "2024-03-01");
        QCOMPARE((Amounts{t.tjkje, t.xjje, t.zje}), expected);
    }

    void takingsWithABadDateKeepTheLastResult_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // 2024-02-30 has the right form but is no calendar day.
        QTest::newRow("first date") << "2024-02-30"
                                    << "2024-03-31";
        // A day-first date written with points is refused even though it names a real day.
        QTest::newRow("last date") << "2024-03-01"
                                   << "31.03.2024";
    }
    void takingsWithABadDateKeepTheLastResult()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        EXAMDESK_FRESH_DATABASES(db);
        addSheet(db, "D1", QDate(2024, 3, 1), 100.0, 20.0);
        // A first good run stores a row, so the refused call can be checked to leave it untouched.
        finance::storeTakings(*db.data(), "2024-03-01", "2024-03-01");
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, finance::storeTakings(*db.data(), from, to));
        // The refused call leaves qsfmxbd closed instead of still showing the earlier row.
        QVERIFY(!db.data()->qsfmxbd->isOpen());
        QCOMPARE(takingsRows(db), (QList<QVariantList>{{100.0, 20.0, 120.0, "2024-03-01", "2024-03-01"}}));
    }

    void takingsFailingInsertKeepTheLastResult()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addSheet(db, "D1", QDate(2024, 3, 1), 100.0, 20.0);
        finance::storeTakings(*db.data(), "2024-03-01", "2024-03-01");
        // With every insert into t_sftjb aborted, the old row surviving shows that storeTakings
        // does not lose it when writing the new one fails.
        sql::exec(db.local(),
                  "create trigger t_sftjb_full before insert on t_sftjb begin select raise(abort, 'full'); end");
        // Open ends keep the date checks from failing, so the error can only come from the insert.
        QVERIFY_THROWS_EXCEPTION(sql::Error, finance::storeTakings(*db.data(), "", ""));
        QCOMPARE(takingsRows(db), (QList<QVariantList>{{100.0, 20.0, 120.0, "2024-03-01", "2024-03-01"}}));
    }

    void chargedLines_data()
    {
        // The unit query reads the unit screen's fields only, without the item name: its
        // lines are told apart by their amounts.
        QTest::addColumn<bool>("byItem");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("items");
        // Sheet order puts D1's two lines first, then D2 and D3, although D2's line is the
        // earliest.
        QTest::newRow("item query: by sheet, then entry")
            << true << "xmmc" << QStringList{"血常规", "胸透", "心电图", "肝功能"};
        // Ordered by date: 03-10 (30), the two 03-20 lines in entry order (15.5, then 2 × 40 =
        // 80), then 03-31 (60).
        QTest::newRow("unit query: by date, then entry") << false << "je" << QStringList{"30", "15.5", "80", "60"};
    }
    void chargedLines()
    {
        QFETCH(bool, byItem);
        QFETCH(QString, field);
        QFETCH(QStringList, items);
        EXAMDESK_FRESH_DATABASES(db);
        addLine(db, "D2", QDate(2024, 3, 10), "心电图", 1, 30);
        addLine(db, "D1", QDate(2024, 3, 20), "血常规", 1, 15.5);
        addLine(db, "D1", QDate(2024, 3, 20), "胸透", 2, 40);
        addLine(db, "D3", QDate(2024, 3, 31), "肝功能", 1, 60);
        // D0 on 03-09 and D4 on 04-01 lie one day outside the range, testing both bounds.
        addLine(db, "D0", QDate(2024, 3, 9), "尿常规", 1, 10);
        addLine(db, "D4", QDate(2024, 4, 1), "B超", 1, 80);
        if (byItem)
            finance::openItemLines(*db.data(), "2024-03-10", "2024-03-31");
        else
            finance::openUnitLines(*db.data(), "2024-03-10", "2024-03-31");
        QCOMPARE(column(*db.data()->qkty, field), items);
    }

    void chargedLinesNeedBothDates_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("no first date") << ""
                                       << "2024-03-31";
        QTest::newRow("no last date") << "2024-03-01"
                                      << "";
        // Text that is no date is refused like a missing date.
        QTest::newRow("not a date") << "2024-03-01"
                                    << "明天";
    }
    void chargedLinesNeedBothDates()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        EXAMDESK_FRESH_DATABASES(db);
        addLine(db, "D1", QDate(2024, 3, 20), "血常规", 1, 15.5);
        // A first good query opens qkty, so the later check shows the refused call closed it.
        finance::openItemLines(*db.data(), "2024-03-01", "2024-03-31");
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, finance::openItemLines(*db.data(), from, to));
        QVERIFY(!db.data()->qkty->isOpen());
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, finance::openUnitLines(*db.data(), from, to));
    }

    void recharges_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("found"); // card numbers in list order

        // Four recharges fall from 03-01 to 03-31; the two on 03-15 keep entry order, K100 before
        // K300.
        QTest::newRow("every recharge of the period, a day in entry order")
            << ""
            << "2024-03-01"
            << "2024-03-31" << QStringList{"K200", "K100", "K300", "K100"};
        QTest::newRow("start of the card number") << "K1"
                                                  << "2024-03-01"
                                                  << "2024-03-31" << QStringList{"K100", "K100"};
        // Lower-case k3 still finds K300.
        QTest::newRow("letters of the card number in either case") << "k3"
                                                                   << "2024-03-01"
                                                                   << "2024-03-31" << QStringList{"K300"};
        QTest::newRow("start of the serial") << "S2"
                                             << "2024-03-01"
                                             << "2024-03-31" << QStringList{"K200"};
        // Only the start of the card number is matched, so 100 inside K100 finds nothing.
        QTest::newRow("middle of the card number finds nothing") << "100"
                                                                 << "2024-03-01"
                                                                 << "2024-03-31" << QStringList{};
        // 小 is inside both 王小明 and 李小红, so the name is matched anywhere.
        QTest::newRow("anywhere in the name") << "小"
                                              << "2024-03-01"
                                              << "2024-03-31" << QStringList{"K200", "K300"};
        // Without dates all six rows return, including 02-29 and 04-01.
        QTest::newRow("open ends") << ""
                                   << ""
                                   << "" << QStringList{"K100", "K200", "K100", "K300", "K100", "K200"};
    }
    void recharges()
    {
        QFETCH(QString, search);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, found);
        EXAMDESK_FRESH_DATABASES(db);
        // The rows bracket March: 02-29 and 04-01 fall outside it, the other four inside.
        addRecharge(db, "K100", "S100", "张三", QDate(2024, 2, 29), 10);
        addRecharge(db, "K200", "S200", "王小明", QDate(2024, 3, 1), 20);
        addRecharge(db, "K100", "S100", "张三", QDate(2024, 3, 15), 30);
        addRecharge(db, "K300", "S300", "李小红", QDate(2024, 3, 15), 40);
        addRecharge(db, "K100", "S100", "张三", QDate(2024, 3, 31), 50);
        addRecharge(db, "K200", "S200", "王小明", QDate(2024, 4, 1), 60);
        finance::openRecharges(*db.data(), search, from, to);
        QCOMPARE(column(*db.data()->qkty, "tjkh"), found);
    }

    void balances_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        // Cards come back sorted by card number, not insertion order, and A02, marked 禁用, is
        // listed too.
        QTest::newRow("every card, disabled ones too") << "" << QStringList{"A01", "A02", "B01"};
        QTest::newRow("start of the card number") << "A0" << QStringList{"A01", "A02"};
        QTest::newRow("start of the serial") << "X9" << QStringList{"B01"};
        // 1381 is the start of A02's phone 13811112222; 8111 in the next row sits inside it and
        // finds nothing.
        QTest::newRow("start of the phone") << "1381" << QStringList{"A02"};
        QTest::newRow("middle of the phone finds nothing") << "8111" << QStringList{};
        QTest::newRow("anywhere in the name") << "四" << QStringList{"A02", "B01"};
    }
    void balances()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        EXAMDESK_FRESH_DATABASES(db);
        // Cards are added out of order so the list's sorting by card number is visible.
        addCard(db, "B01", "X900", "李四", "13900000000", "正常");
        addCard(db, "A02", "X200", "王四", "13811112222", "禁用");
        addCard(db, "A01", "X100", "张三", "13700000000", "正常");
        finance::openBalances(*db.data(), search);
        QCOMPARE(column(*db.data()->qkty, "tjkh"), found);
    }

    void correction_data()
    {
        QTest::addColumn<double>("storedZczje");
        QTest::addColumn<QString>("zczje");
        QTest::addColumn<QString>("zxhje");
        QTest::addColumn<Amounts>("expected");
        QTest::newRow("new totals") << 300.0 << "500"
                                    << "120" << Amounts{500, 120, 380};
        // ye is compared with the double 100.01 - 0.12, the difference of the two totals as typed.
        QTest::newRow("cents") << 300.0 << "100.01"
                               << "0.12" << Amounts{100.01, 0.12, 100.01 - 0.12};
        QTest::newRow("more charged than recharged") << 300.0 << "10"
                                                     << "25.5" << Amounts{10, 25.5, -15.5};
        // The blank zczje counts as 0 and the spaces around 80 are ignored, so ye = 0 - 80 = -80.
        QTest::newRow("an empty total counts 0") << 300.0 << ""
                                                 << " 80 " << Amounts{0, 80, -80};
        // Totals stored with a residue (or as typed before amounts had two decimals) are
        // still the ones the list showed.
        QTest::newRow("stored totals with a residue") << 0.1 + 0.2 << "0.3"
                                                      << "100" << Amounts{0.3, 100, 0.3 - 100};
        // The stored 100.005 has three decimals; the correction still goes through and writes
        // 100.01.
        QTest::newRow("stored totals of three decimals") << 100.005 << "100.01"
                                                         << "100" << Amounts{100.01, 100, 100.01 - 100};
    }
    void correction()
    {
        QFETCH(double, storedZczje);
        QFETCH(QString, zczje);
        QFETCH(QString, zxhje);
        QFETCH(Amounts, expected);
        EXAMDESK_FRESH_DATABASES(db);
        // K001's stored zczje varies by row and its zxhje is 100; K002 checks that only the named
        // card changes.
        addCard(db, "K001", "B1", "张三", "139", "正常", storedZczje, 100);
        addCard(db, "K002", "B2", "李四", "138", "正常", 50, 10);
        // correctTotals returns true when it wrote the totals; the shown values come from the list
        // just as the dialog gets them.
        QVERIFY(finance::correctTotals(*db.data(), shownTotals(db, "K001"), zczje, zxhje));
        // ye follows as zczje - zxhje, so 500 and 120 give 380.
        QCOMPARE(cardTotals(db, "K001"), expected);
        QCOMPARE(cardTotals(db, "K002"), (Amounts{50, 10, 40}));
    }

    void correctionRefusesATotalThatIsNoAmount_data()
    {
        QTest::addColumn<QString>("zczje");
        QTest::addColumn<QString>("zxhje");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        // A minus sign after a digit makes 5-00 no number.
        QTest::newRow("minus sign inside") << "5-00"
                                           << "120"
                                           << "总充值金额“5-00”不是有效的数字！"
                                           << "zczje";
        QTest::newRow("two points") << "500"
                                    << "1.2.0"
                                    << "总消费金额“1.2.0”不是有效的数字！"
                                    << "zxhje";
        QTest::newRow("a lone minus sign") << "-"
                                           << "0"
                                           << "总充值金额“-”不是有效的数字！"
                                           << "zczje";
        // Amounts may carry at most two decimals, so 0.001 is refused rather than rounded.
        QTest::newRow("three decimals") << "0.001"
                                        << "0"
                                        << "总充值金额“0.001”最多只能有两位小数！"
                                        << "zczje";
        // Typed amounts must stay below 1000000000, so twenty digits and exactly 1000000000 are
        // both out of range.
        QTest::newRow("twenty digits") << "99999999999999999999"
                                       << "0"
                                       << "总充值金额“99999999999999999999”超出了金额的范围（小于1000000000）！"
                                       << "zczje";
        QTest::newRow("a thousand million") << "0"
                                            << "1000000000"
                                            << "总消费金额“1000000000”超出了金额的范围（小于1000000000）！"
                                            << "zxhje";
    }
    void correctionRefusesATotalThatIsNoAmount()
    {
        QFETCH(QString, zczje);
        QFETCH(QString, zxhje);
        QFETCH(QString, message);
        QFETCH(QString, field);
        EXAMDESK_FRESH_DATABASES(db);
        addCard(db, "K001", "B1", "张三", "139", "正常", 300, 100);
        // Returning at all fails the test; the catch checks both the message and the field the
        // error names.
        try {
            finance::correctTotals(*db.data(), shownTotals(db, "K001"), zczje, zxhje);
            QFAIL("the totals were taken");
        } catch (const fieldvalue::InputError &e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.field(), field);
        }
        // A refused input leaves the card's three totals as they were added.
        QCOMPARE(cardTotals(db, "K001"), (Amounts{300, 100, 200}));
    }

    // The dialog was filled from the list; another desk changed the card's totals before
    // the operator confirmed: the correction would overwrite that change.
    void correctionRefusedWhenTheTotalsChangedSinceShown_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<Amounts>("after");
        // The stored zxhje rose from 100 to 160 behind the shown value.
        QTest::newRow("a sheet charged 60") << "update t_fkb set zxhje=zxhje+60, ye=ye-60" << Amounts{300, 160, 140};
        // Even one cent more in zczje counts as a change.
        QTest::newRow("a recharge of 0.01")
            << "update t_fkb set zczje=zczje+0.01, ye=ye+0.01" << Amounts{300.01, 100, 200.01};
        QTest::newRow("corrected at another desk")
            << "update t_fkb set zczje=250, zxhje=50, ye=200" << Amounts{250, 50, 200};
        // After the delete, cardTotals returns an empty list.
        QTest::newRow("gone") << "delete from t_fkb" << Amounts{};
    }
    void correctionRefusedWhenTheTotalsChangedSinceShown()
    {
        QFETCH(QString, meanwhile);
        QFETCH(Amounts, after);
        EXAMDESK_FRESH_DATABASES(db);
        addCard(db, "K001", "B1", "张三", "139", "正常", 300, 100);
        const finance::CardTotals shown = shownTotals(db, "K001");
        // The change goes through a second desk's own connection, as another charging desk would
        // make it.
        auto other = db.secondDesk();
        sql::exec(other->main(), meanwhile);
        // A stale card makes correctTotals return false instead of throwing, and nothing is
        // written.
        QVERIFY(!finance::correctTotals(*db.data(), shown, "350", "100"));
        QCOMPARE(cardTotals(db, "K001"), after);
        // totalsChanged builds the operator's message for the card number given.
        QCOMPARE(finance::totalsChanged("K001"), QStringLiteral("体检卡“K001”的金额已被其他收费台改变（或卡已不存在），"
                                                                "本次修改没有保存！请重新查询后再修改。"));
    }

    // A card may hold a thousand million or more; a total the operator left as shown is the
    // card's own, and only the total typed must be an amount of money.
    void correctionOfALargeCard_data()
    {
        QTest::addColumn<QString>("zczje");
        QTest::addColumn<QString>("zxhje");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<Amounts>("after");
        // zczje is typed exactly as shown, so it escapes the range check; only zxhje 150 is
        // checked, and ye = 1200000000 - 150.
        QTest::newRow("only the charges typed") << "1200000000"
                                                << "150" << QString() << Amounts{1200000000, 150, 1200000000 - 150};
        // The same value in another text counts as typed and is range-checked, so it is refused
        // and zxhje stays 100.
        QTest::newRow("the large total typed again otherwise")
            << "1200000000.0"
            << "150" << QStringLiteral("总充值金额“1200000000.0”超出了金额的范围（小于1000000000）！")
            << Amounts{1200000000, 100, 1200000000 - 100};
        QTest::newRow("another large total typed")
            << "1300000000"
            << "100" << QStringLiteral("总充值金额“1300000000”超出了金额的范围（小于1000000000）！")
            << Amounts{1200000000, 100, 1200000000 - 100};
    }
    void correctionOfALargeCard()
    {
        QFETCH(QString, zczje);
        QFETCH(QString, zxhje);
        QFETCH(QString, refusal);
        QFETCH(Amounts, after);
        EXAMDESK_FRESH_DATABASES(db);
        // The card starts at 1200000000, above the limit a typed amount must keep.
        addCard(db, "K001", "B1", "张三", "139", "正常", 1200000000, 100);
        try {
            // Either correctTotals succeeds and the row expects no refusal, or it throws the
            // expected message; either way the stored totals are checked afterwards.
            QVERIFY(finance::correctTotals(*db.data(), shownTotals(db, "K001"), zczje, zxhje));
            QVERIFY(refusal.isEmpty());
        } catch (const fieldvalue::InputError &e) {
            QCOMPARE(e.message(), refusal);
        }
        QCOMPARE(cardTotals(db, "K001"), after);
    }

    void correctionIsWhollyUndoneWhenTheBalanceCannotBeWritten()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addCard(db, "K001", "B1", "张三", "139", "正常", 300, 100);
        QSqlQuery ddl(db.main());
        // PostgreSQL needs a trigger function; the other engine takes the body inline with
        // raise(abort).
        if (db.engine() == Dialect::Engine::PostgreSQL) {
            QVERIFY(ddl.exec("create function ye_locked() returns trigger as $$ begin raise exception 'ye locked'; end "
                             "$$ language plpgsql"));
            QVERIFY(ddl.exec("create trigger t_fkb_ye_locked before update of ye on t_fkb for each row "
                             "execute function ye_locked()"));
        } else {
            QVERIFY(ddl.exec("create trigger t_fkb_ye_locked before update of ye on t_fkb "
                             "begin select raise(abort, 'ye locked'); end"));
        }
        // The trigger fires only when ye is updated, so zczje and zxhje stay at 300 and 100 only
        // if the whole correction is rolled back.
        QVERIFY_THROWS_EXCEPTION(sql::Error, finance::correctTotals(*db.data(), shownTotals(db, "K001"), "500", "120"));
        QCOMPARE(cardTotals(db, "K001"), (Amounts{300, 100, 200}));
    }
};

QTEST_MAIN(TestFinance)
#include "test_finance.moc"
