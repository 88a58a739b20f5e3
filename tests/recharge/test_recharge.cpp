/*
 * Exercises the recharge module on fresh databases. A save credits the card row in t_fkb and
 * writes one t_czb record. balanceAfter adds amounts given as decimal text. openList fills the
 * qkty dataset with filtered recharges, and remove takes a recharge back off its card. Helpers
 * write cards and recharges with direct SQL, bypassing the code under test, so totals can be
 * staged exactly. refusalOf returns a refused call's message, or an empty string when the call
 * goes through; InputError and sql::Error escape as exceptions. Concurrency tests open a second
 * desk on the same databases with a 200 ms lock wait.
 */
#include "data/dbhouse.h"
#include "screens/fieldvalue.h"
#include "business/cards/cards.h"
#include "business/examsheet/search.h"
#include "business/recharge/recharge.h"
#include "cardaccounts.h"
#include "platform/db/sql.h"
#include "support/refusal.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QtTest>

namespace {

using cardaccounts::Totals;
using cardaccounts::totals;

int recharges(const TestDatabases &db)
{
    return int(sql::number(db.main(), "select count(*) from t_czb"));
}

// The row goes in without touching t_fkb, so card totals do not include it unless a test raises
// them itself. kyye is 0, kxye equals the amount, and the operator is 'admin'.
void addRecharge(const TestDatabases &db, const QString &tjkh, const QDate &czrq, double czje,
                 const QString &xm = QStringLiteral("张三"), const QString &lxdh = QStringLiteral("13900000001"),
                 const QString &kbh = QStringLiteral("B1"))
{
    sql::exec(db.main(),
              "insert into t_czb (tjkh, kbh, czrq, xm, lxdh, kyye, czje, kxye, czy, bzsm) "
              "values (:tjkh, :kbh, :czrq, :xm, :lxdh, 0, :czje, :czje, 'admin', '')",
              {{":tjkh", tjkh}, {":kbh", kbh}, {":czrq", czrq}, {":xm", xm}, {":lxdh", lxdh}, {":czje", czje}});
}

qint64 iidOf(const TestDatabases &db, const QString &tjkh)
{
    // max(iid) picks the card's newest recharge. With none, the null result converts to 0.
    return sql::scalar(db.main(), "select max(iid) from t_czb where tjkh=:k", {{":k", tjkh}}).toLongLong();
}

// The date is fixed at 2024-03-15, and kyye is 300 to match a card added with 500 and 200.
recharge::Entry entryFor(const QString &tjkh, const QString &kbh, const QString &amount)
{
    recharge::Entry e;
    e.tjkh = tjkh;
    e.kbh = kbh;
    e.czrq = QStringLiteral("2024-03-15");
    e.xm = QStringLiteral("张三");
    e.lxdh = QStringLiteral("13900000001");
    e.kyye = QStringLiteral("300");
    e.czje = amount;
    QString after;
    // kxye is whatever balanceAfter produced; for example, "100" gives "400". Its bool is ignored,
    // so amounts it rejects still reach save's own checks.
    recharge::balanceAfter(e.kyye, e.czje, &after);
    e.kxye = after;
    return e;
}

} // namespace

class TestRecharge : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void saveRecordsRowAndCardTotals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("stored");
        QTest::newRow("whole amount") << "100" << 100.0;
        QTest::newRow("two decimals") << "10.12" << 10.12;
        QTest::newRow("one cent") << "0.01" << 0.01;
        // 300 + 999999699.99 = 999999999.99, so the balance after is one cent below a billion.
        QTest::newRow("a balance a cent below a billion") << "999999699.99" << 999999699.99;
    }
    void saveRecordsRowAndCardTotals()
    {
        QFETCH(QString, amount);
        QFETCH(double, stored);
        EXAMDESK_FRESH_DATABASES(db);
        // The operator saved with the recharge must be this user name, not the 'admin' that
        // addRecharge writes.
        db.data()->CurrentUserName = QStringLiteral("收费员甲");
        cardaccounts::add(db, "K001", "B1", "张三", "正常", 500, 200);
        recharge::Entry e = entryFor("K001", "B1", amount);
        e.bzsm = QStringLiteral("现金");

        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), e); }), QString());

        // Only zczje and ye grow by the amount; zxhje stays 200. For example, 10.12 gives 510.12,
        // 200 and 310.12.
        QCOMPARE(totals(db, "K001"), (Totals{500 + stored, 200, 300 + stored}));
        QSqlQuery q = sql::exec(db.main(), "select tjkh, kbh, czrq, xm, lxdh, kyye, czje, kxye, czy, bzsm from t_czb");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("K001"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("B1"));
        QCOMPARE(sql::toDate(q.value(2)), QDate(2024, 3, 15));
        QCOMPARE(q.value(3).toString(), QStringLiteral("张三"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("13900000001"));
        QCOMPARE(sql::toDouble(q.value(5)), 300.0);
        QCOMPARE(sql::toDouble(q.value(6)), stored);
        // kxye is kyye plus the amount.
        QCOMPARE(sql::toDouble(q.value(7)), 300.0 + stored);
        QCOMPARE(q.value(8).toString(), QStringLiteral("收费员甲"));
        QCOMPARE(q.value(9).toString(), QStringLiteral("现金"));
        // Exactly one record is written.
        QVERIFY(!q.next());
    }

    // The balances written with the record are the card's as shown; only the typed amount
    // has the limit of one amount of money.
    void cardAboveABillionTakesARecharge()
    {
        EXAMDESK_FRESH_DATABASES(db);
        cardaccounts::add(db, "K001", "B1", "张三", "正常", 1500000000, 0);
        recharge::Entry e = entryFor("K001", "B1", "100");
        // This balance is above a billion, yet save accepts it. The range limit applies only to
        // czje.
        e.kyye = QStringLiteral("1500000000");
        QVERIFY(recharge::balanceAfter(e.kyye, e.czje, &e.kxye));

        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), e); }), QString());

        // 1500000000 + 100 lands on both zczje and ye.
        QCOMPARE(totals(db, "K001"), (Totals{1500000100, 0, 1500000100}));
        QCOMPARE(sql::number(db.main(), "select kxye from t_czb"), 1500000100.0);
    }

    void saveRefusesWithoutWriting_data()
    {
        QTest::addColumn<QString>("tjkh");
        QTest::addColumn<QString>("kbh");
        QTest::addColumn<QString>("czrq");
        QTest::addColumn<QString>("message");
        // A card that does not exist, a card whose lb is not the one given to K001, and a serial
        // belonging to another card all get this same message.
        const QString none = recharge::noCardMessage();
        QTest::newRow("no card number") << ""
                                        << "B1"
                                        << "2024-03-15"
                                        << "体检卡号不能为空！";
        QTest::newRow("no serial") << "K001"
                                   << ""
                                   << "2024-03-15"
                                   << "卡编号不能为空！";
        QTest::newRow("no date") << "K001"
                                 << "B1"
                                 << ""
                                 << "充值日期不能为空！";
        QTest::newRow("unknown card") << "K999"
                                      << "B1"
                                      << "2024-03-15" << none;
        QTest::newRow("disabled card") << "K002"
                                       << "B2"
                                       << "2024-03-15" << none;
        QTest::newRow("serial of another card") << "K001"
                                                << "B2"
                                                << "2024-03-15" << none;
    }
    void saveRefusesWithoutWriting()
    {
        QFETCH(QString, tjkh);
        QFETCH(QString, kbh);
        QFETCH(QString, czrq);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        cardaccounts::add(db, "K001", "B1", "张三", "正常", 500, 200);
        // K002 differs from K001 in lb and stands for the disabled card.
        cardaccounts::add(db, "K002", "B2", "李四", "禁用", 80, 0);
        recharge::Entry e = entryFor(tjkh, kbh, "100");
        e.czrq = czrq;

        // The refusal must be exactly the row's message, checked before anything else.
        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), e); }), message);

        // A refusal writes nothing: no record, and both cards keep the totals they were added
        // with.
        QCOMPARE(recharges(db), 0);
        QCOMPARE(totals(db, "K001"), (Totals{500, 200, 300}));
        QCOMPARE(totals(db, "K002"), (Totals{80, 0, 80}));
    }

    void amountMustBeAboveZero_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << "0"
                              << "充值金额必须大于0！";
        // An empty amount counts as zero and gets the same above-zero refusal.
        QTest::newRow("empty") << ""
                               << "充值金额必须大于0！";
        QTest::newRow("negative") << "-5000"
                                  << "充值金额必须大于0！";
        QTest::newRow("three decimals") << "10.125"
                                        << "充值金额“10.125”最多只能有两位小数！";
        // The range is exclusive: 1000000000 is refused while 999999699.99 was accepted. 1e20 is
        // read as a number and then fails the range check, not the parse.
        QTest::newRow("a billion") << "1000000000"
                                   << "充值金额“1000000000”超出了金额的范围（小于1000000000）！";
        QTest::newRow("1e20") << "1e20"
                              << "充值金额“1e20”超出了金额的范围（小于1000000000）！";
    }
    void amountMustBeAboveZero()
    {
        QFETCH(QString, amount);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        cardaccounts::add(db, "K001", "B1", "张三", "正常", 500, 200);
        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), entryFor("K001", "B1", amount)); }), message);
        QCOMPARE(recharges(db), 0);
        QCOMPARE(totals(db, "K001"), (Totals{500, 200, 300}));
    }

    // None of these texts is a value at all: a bare sign, digits with a unit, a day February
    // lacks, and a day-first date. They throw InputError instead of returning a refusal.
    void saveStopsOnTextThatIsNoValue_data()
    {
        QTest::addColumn<QString>("czrq");
        QTest::addColumn<QString>("amount");
        QTest::newRow("lone minus") << "2024-03-15"
                                    << "-";
        QTest::newRow("letters") << "2024-03-15"
                                 << "10元";
        QTest::newRow("no such day") << "2024-02-30"
                                     << "100";
        QTest::newRow("not a date") << "15/03/2024"
                                    << "100";
    }
    void saveStopsOnTextThatIsNoValue()
    {
        QFETCH(QString, czrq);
        QFETCH(QString, amount);
        EXAMDESK_FRESH_DATABASES(db);
        cardaccounts::add(db, "K001", "B1", "张三", "正常", 500, 200);
        recharge::Entry e = entryFor("K001", "B1", "100");
        e.czrq = czrq;
        e.czje = amount;
        // The exception leaves the transaction unwritten: no record, and the card is unchanged.
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, recharge::save(*db.data(), e));
        QCOMPARE(recharges(db), 0);
        QCOMPARE(totals(db, "K001"), (Totals{500, 200, 300}));
    }

    void shortDateFormIsAccepted()
    {
        EXAMDESK_FRESH_DATABASES(db);
        cardaccounts::add(db, "K001", "B1", "张三", "正常");
        recharge::Entry e = entryFor("K001", "B1", "100");
        // A month and day without leading zeros are accepted and stored as 2024-03-05.
        e.czrq = QStringLiteral("2024-3-5");
        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), e); }), QString());
        QCOMPARE(sql::toDate(sql::scalar(db.main(), "select czrq from t_czb")), QDate(2024, 3, 5));
    }

    void balanceAfter_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("after");
        QTest::newRow("sum") << "300"
                             << "100" << true << "400";
        // The sum is decimal: 0.1 + 0.2 gives exactly "0.3", not the trailing digits of a double
        // sum.
        QTest::newRow("no float noise") << "0.1"
                                        << "0.2" << true << "0.3";
        // Both texts empty count as 0 + 0 and give "0".
        QTest::newRow("empty is zero") << ""
                                       << "" << true << "0";
        // balanceAfter adds negative amounts. The above-zero rule lives only in save.
        QTest::newRow("negative") << "300"
                                  << "-500.5" << true << "-200.5";
        // 30.3 − 30.2 as doubles leaves a residue just above 0.1. The text result is still exactly
        // "0.1".
        QTest::newRow("residue of the doubles") << "30.3"
                                                << "-30.2" << true << "0.1";
        // Text that is not a number returns false and leaves the result empty.
        QTest::newRow("lone minus") << "300"
                                    << "-" << false << "";
        QTest::newRow("lone point") << "300"
                                    << "." << false << "";
    }
    void balanceAfter()
    {
        QFETCH(QString, before);
        QFETCH(QString, amount);
        QFETCH(bool, ok);
        QFETCH(QString, after);
        QString result;
        QCOMPARE(recharge::balanceAfter(before, amount, &result), ok);
        QCOMPARE(result, after);
    }

    void listSearch_data()
    {
        QTest::addColumn<QString>("nameOrPhone");
        QTest::addColumn<QString>("cardOrSerial");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Each entry is tjkh/czrq, in the list's order.
        QTest::addColumn<QStringList>("found"); // tjkh/czrq
        // Without filters all four recharges come back sorted by card and then by date, whatever
        // the insertion order.
        QTest::newRow("everything, by card then date")
            << ""
            << ""
            << ""
            << "" << QStringList{"K001/2024-02-01", "K001/2024-03-15", "K002/2024-03-10", "K003/2024-03-14"};
        // from and to are inclusive, so only 2024-02-01 falls outside.
        QTest::newRow("last 30 days") << ""
                                      << ""
                                      << "2024-02-14"
                                      << "2024-03-15"
                                      << QStringList{"K001/2024-03-15", "K002/2024-03-10", "K003/2024-03-14"};
        QTest::newRow("one day") << ""
                                 << ""
                                 << "2024-03-14"
                                 << "2024-03-14" << QStringList{"K003/2024-03-14"};
        // An empty from leaves the start open, and the day given in to is still included.
        QTest::newRow("open start") << ""
                                    << ""
                                    << ""
                                    << "2024-03-10" << QStringList{"K001/2024-02-01", "K002/2024-03-10"};
        // from accepts the short date form.
        QTest::newRow("open end") << ""
                                  << ""
                                  << "2024-3-14"
                                  << "" << QStringList{"K001/2024-03-15", "K003/2024-03-14"};
        // nameOrPhone matches anywhere in the name or the phone. "0002" occurs only in
        // 13900000002.
        QTest::newRow("name inside") << "小"
                                     << ""
                                     << ""
                                     << "" << QStringList{"K003/2024-03-14"};
        QTest::newRow("phone inside") << "0002"
                                      << ""
                                      << ""
                                      << "" << QStringList{"K002/2024-03-10"};
        QTest::newRow("card prefix") << ""
                                     << "K00"
                                     << ""
                                     << ""
                                     << QStringList{"K001/2024-02-01", "K001/2024-03-15", "K002/2024-03-10",
                                                    "K003/2024-03-14"};
        // cardOrSerial matches only from the start of tjkh or kbh. "002" sits inside K002 and
        // matches nothing.
        QTest::newRow("card inside is no match") << ""
                                                 << "002"
                                                 << ""
                                                 << "" << QStringList{};
        // The card match ignores letter case.
        QTest::newRow("card in another case") << ""
                                              << "k002"
                                              << ""
                                              << "" << QStringList{"K002/2024-03-10"};
        QTest::newRow("serial prefix") << ""
                                       << "B3"
                                       << ""
                                       << "" << QStringList{"K003/2024-03-14"};
        // Filters combine: name, card K001 and a from of 2024-03-01 leave only the March recharge.
        QTest::newRow("both fields") << "张"
                                     << "K001"
                                     << "2024-03-01"
                                     << "" << QStringList{"K001/2024-03-15"};
    }
    void listSearch()
    {
        QFETCH(QString, nameOrPhone);
        QFETCH(QString, cardOrSerial);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, found);
        EXAMDESK_FRESH_DATABASES(db);
        // The rows go in out of card and date order, so the list's own ordering is what the tests
        // see.
        addRecharge(db, "K003", QDate(2024, 3, 14), 30, "王小明", "13900000003", "B3");
        addRecharge(db, "K001", QDate(2024, 3, 15), 10, "张三", "13900000001", "B1");
        addRecharge(db, "K002", QDate(2024, 3, 10), 20, "李四", "13900000002", "B2");
        addRecharge(db, "K001", QDate(2024, 2, 1), 40, "张三", "13900000001", "B1");
        // The braced filter fields follow the column order: nameOrPhone, cardOrSerial, from, to.
        recharge::openList(*db.data(), {nameOrPhone, cardOrSerial, from, to});
        QStringList got;
        const Dataset &list = *db.data()->qkty;
        for (int r = 0; r < list.count(); ++r)
            got << sql::toText(list.value(r, "tjkh")) + "/" + fieldvalue::dateText(sql::toDate(list.value(r, "czrq")));
        QCOMPARE(got, found);
    }

    void badSearchDateLeavesListClosed()
    {
        EXAMDESK_FRESH_DATABASES(db);
        addRecharge(db, "K001", QDate(2024, 3, 15), 10);
        // The list is opened without filters first, so it is known to be open before the bad date.
        recharge::openList(*db.data(), {});
        QVERIFY(db.data()->qkty->isOpen());
        QVERIFY_THROWS_EXCEPTION(fieldvalue::InputError, recharge::openList(*db.data(), {"", "", "2024-13-01", ""}));
        // A rejected date closes the list rather than leaving the earlier rows shown.
        QVERIFY(!db.data()->qkty->isOpen());
    }

    void deleteTakesRoundedAmountBack_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("reversed");
        QTest::newRow("whole") << 100.0 << 100.0;
        // remove takes the amount back rounded to cents, ties to even. 10.125 is an exact binary
        // tie and gives 10.12, 0.375 gives 0.38, and −0.125 gives −0.12.
        QTest::newRow("10.125 ties to even") << 10.125 << 10.12;
        QTest::newRow("0.125 ties to even") << 0.125 << 0.12;
        QTest::newRow("0.375 ties to even") << 0.375 << 0.38;
        QTest::newRow("negative recharge") << -0.125 << -0.12;
    }
    void deleteTakesRoundedAmountBack()
    {
        QFETCH(double, amount);
        QFETCH(double, reversed);
        EXAMDESK_FRESH_DATABASES(db);
        cardaccounts::add(db, "K001", "B1", "张三", "正常", 500, 200);
        cardaccounts::add(db, "K002", "B2", "李四", "正常", 70, 0);
        // Stored before amounts were whole cents.
        addRecharge(db, "K001", QDate(2024, 3, 15), amount);
        // The card is raised by the raw amount, so whatever rounding remove applies stays visible
        // in the totals.
        sql::exec(db.main(), "update t_fkb set zczje=zczje+:a, ye=ye+:a where tjkh='K001'", {{":a", amount}});

        QVERIFY(recharge::remove(*db.data(), iidOf(db, "K001")));

        QCOMPARE(recharges(db), 0);
        // For 10.125, zczje is 510.125 − 10.12 = 500.005 and ye is 300.005, so the card keeps the
        // half cent.
        QCOMPARE(totals(db, "K001"), (Totals{500 + amount - reversed, 200, 500 + amount - reversed - 200}));
        // Only the recharge's own card changes.
        QCOMPARE(totals(db, "K002"), (Totals{70, 0, 70}));
    }

    // The card's number was changed since: the amount would come off no card.
    void deleteOfRechargeWhoseCardIsGone()
    {
        EXAMDESK_FRESH_DATABASES(db);
        cardaccounts::add(db, "K002", "B2", "李四", "正常", 70, 0);
        // No t_fkb row has K001, so this recharge's card cannot be found.
        addRecharge(db, "K001", QDate(2024, 3, 15), 10);
        try {
            recharge::remove(*db.data(), iidOf(db, "K001"));
            QFAIL("the delete was not refused");
        } catch (const sql::Error &e) {
            // The error names the missing card. The recharge stays, and the other card is
            // untouched.
            QVERIFY2(e.message().contains("体检卡“K001”已不存在"), qPrintable(e.message()));
        }
        QCOMPARE(recharges(db), 1);
        QCOMPARE(totals(db, "K002"), (Totals{70, 0, 70}));
    }

    // A recharge spent by sheets cannot be taken off the card again: the card would go
    // below 0.
    void deleteRefusedWhenTheBalanceIsBelowTheRecharge_data()
    {
        QTest::addColumn<double>("charged");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("all of it spent") << 150.0
                                         << "体检卡“K001”的卡中余额0少于要删除的充值100，充值记录不能删除！"
                                            "要删除它，请先删除用这张卡扣费的体检单。";
        QTest::newRow("a cent of it spent") << 50.01
                                            << "体检卡“K001”的卡中余额99.99少于要删除的充值100，"
                                               "充值记录不能删除！要删除它，请先删除用这张卡扣费的体检单。";
        QTest::newRow("the balance holds it exactly") << 50.0 << "";
        QTest::newRow("nothing spent") << 0.0 << "";
    }
    void deleteRefusedWhenTheBalanceIsBelowTheRecharge()
    {
        QFETCH(double, charged);
        QFETCH(QString, refusal);
        EXAMDESK_FRESH_DATABASES(db);
        // 50 recharged first, then 100; sheets took `charged`.
        cardaccounts::add(db, "K001", "B1", "张三", "正常", 50, 0);
        // After this save the card holds zczje 150, zxhje 0 and ye 150.
        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), entryFor("K001", "B1", "100")); }), QString());
        sql::exec(db.main(), "update t_fkb set zxhje=:c where tjkh='K001'", {{":c", charged}});
        // ye becomes 150 − charged: 0 for 150, 99.99 for 50.01, 100 for 50 and 150 for 0.
        sql::exec(db.main(), "update t_fkb set ye=zczje-zxhje where tjkh='K001'");
        QString message;
        bool removed = false;
        try {
            // remove throws Refused when ye is below the recharge's 100; equal is allowed. On
            // refusal, removed stays false.
            removed = recharge::remove(*db.data(), iidOf(db, "K001"));
        } catch (const recharge::Refused &e) {
            message = e.message();
        }
        QCOMPARE(message, refusal);
        QCOMPARE(removed, refusal.isEmpty());
        QCOMPARE(recharges(db), refusal.isEmpty() ? 0 : 1);
        // A successful delete takes zczje back to 50, leaving ye at 50 − charged, for example 0
        // when 50 was charged.
        const double zczje = refusal.isEmpty() ? 50 : 150;
        QCOMPARE(totals(db, "K001"), (Totals{zczje, charged, zczje - charged}));
    }

    // A sheet save on the card is under way at another desk (its lock is held): the delete
    // waits (here it gives up at once), changing nothing; after the save it is refused.
    void deleteWaitsForASheetSaveOnTheCard()
    {
        EXAMDESK_FRESH_DATABASES(db);
        cardaccounts::add(db, "K001", "B1", "张三", "正常", 0, 0);
        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), entryFor("K001", "B1", "100")); }), QString());
        // The second desk gets a 200 ms lock wait, so a blocked statement fails quickly instead of
        // hanging the test.
        auto other = db.secondDesk();
        {
            QSqlQuery q(other->main());
            QVERIFY(q.exec(db.engine() == Dialect::Engine::PostgreSQL ? "set lock_timeout = 200"
                                                                      : "pragma busy_timeout = 200"));
        }
        {
            // The main desk's open transaction plays a sheet save. It locks the card row using the
            // dialect's locking form and spends the whole 100.
            sql::Transaction saving(db.main());
            sql::exec(db.main(), QStringLiteral("select iid from %1 where tjkh='K001' %2")
                                     .arg(db.data()->dialect().lockedTable("t_fkb"), db.data()->dialect().forUpdate()));
            sql::exec(db.main(), "update t_fkb set zxhje=zxhje+100 where tjkh='K001'");
            sql::exec(db.main(), "update t_fkb set ye=zczje-zxhje where tjkh='K001'");
            // The other desk's delete needs the same card row, waits out the timeout and throws
            // sql::Error without changing anything.
            QVERIFY_THROWS_EXCEPTION(sql::Error, recharge::remove(*other, iidOf(db, "K001")));
            saving.commit();
        }
        // After the commit the balance is 0, below the 100 recharge, so the delete is refused.
        QVERIFY_THROWS_EXCEPTION(recharge::Refused, recharge::remove(*other, iidOf(db, "K001")));
        QCOMPARE(recharges(db), 1);
        // Only the saved recharge and the sheet's charge remain: 100, 100, 0.
        QCOMPARE(totals(db, "K001"), (Totals{100, 100, 0}));
    }

    // The form looked up 张三's card K1/B1. Another desk renumbers it K2 and issues K1/B1 to
    // another 张三 while the save runs, before its credit: on PostgreSQL that commits first
    // and the credit finds its card changed; on SQLite it waits for the save's write lock and
    // gives up. Either way no money reaches the other card.
    void saveSeesTheCardChangedWhileItRuns()
    {
        EXAMDESK_FRESH_DATABASES(db);
        cardaccounts::add(db, "K1", "B1", "张三", "正常");
        // The search fills qdcty with the one card. Its iid ties the entry to that exact row.
        lookups::searchCards(*db.data(), "K1");
        QCOMPARE(db.data()->qdcty->count(), 1);
        recharge::Entry e = entryFor("K1", "B1", "500");
        // The entry is set to match the card as shown: no phone, a balance of 0 before and 500
        // after.
        e.lxdh.clear();
        e.kyye = QStringLiteral("0");
        e.kxye = QStringLiteral("500");
        e.cardIid = db.data()->qdcty->field("iid").toLongLong();

        auto other = db.secondDesk();
        {
            QSqlQuery q(other->main());
            QVERIFY(q.exec(db.engine() == Dialect::Engine::PostgreSQL ? "set lock_timeout = 200"
                                                                      : "pragma busy_timeout = 200"));
        }
        QString otherDesk;
        // save calls this hook before it writes, so the other desk acts in the middle of the save.
        recharge::setBeforeWriteHook([&] {
            try {
                const cards::CardFields shown{"K1", "B1", "张三", "", "139K1", "30", "男", "", "", ""};
                cards::CardFields typed = shown;
                typed.tjkh = "K2";
                typed.bkrq = "2024-03-01";
                // modifyCard gets the card's iid plus the values as shown and as typed. It
                // renumbers the card to K2 and gives it a card date, and then a new card reuses K1
                // and B1.
                cards::modifyCard(*other, e.cardIid, shown, typed);
                cards::issueCard(other->main(), {"K1", "B1", "张三", "", "", "", "", "2024-03-15", "", ""});
                otherDesk = "done";
            } catch (const sql::Error &) {
                otherDesk = "waited";
            }
        });
        const QString refusal = refusalOf([&] { recharge::save(*db.data(), e); });
        // The hook is cleared so later saves in this process run without it.
        recharge::setBeforeWriteHook({});

        const bool postgres = db.engine() == Dialect::Engine::PostgreSQL;
        QCOMPARE(otherDesk, postgres ? QStringLiteral("done") : QStringLiteral("waited"));
        QCOMPARE(refusal, postgres ? QStringLiteral("查询到的体检卡已改变（卡号、卡编号或姓名已不是“K1”、“B1”、“张三”，"
                                                    "或卡已不存在），本次充值没有保存！请重新查询体检卡后再充值。")
                                   : QString());
        // On PostgreSQL the save is refused: no record, no credit, and two cards exist. On SQLite
        // the 500 reaches the original card by iid, and there is still only one card.
        QCOMPARE(recharges(db), postgres ? 0 : 1);
        QCOMPARE(sql::number(db.main(), "select zczje from t_fkb where iid=:i", {{":i", e.cardIid}}),
                 postgres ? 0.0 : 500.0);
        QCOMPARE(sql::number(db.main(), "select sum(zczje) from t_fkb"), postgres ? 0.0 : 500.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_fkb"), postgres ? 2.0 : 1.0);
    }

    void deleteOfRechargeDeletedElsewhereRefundsNothing()
    {
        EXAMDESK_FRESH_DATABASES(db);
        cardaccounts::add(db, "K001", "B1", "张三", "正常", 500, 200);
        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), entryFor("K001", "B1", "100")); }), QString());
        // With 100 and then 40 saved, the card stands at 640, 200 and 440 before any delete.
        QCOMPARE(refusalOf([&] { recharge::save(*db.data(), entryFor("K001", "B1", "40")); }), QString());
        recharge::openList(*db.data(), {});
        QCOMPARE(db.data()->qkty->count(), 2);
        // This is the iid of the list's current row, read before the other desk acts.
        const qint64 iid = db.data()->qkty->field("iid").toLongLong();

        auto other = db.secondDesk();
        // The other desk deletes the record first and takes its amount off the card.
        QVERIFY(recharge::remove(*other, iid));
        const Totals afterOther = totals(db, "K001");
        // Deleting the same iid again returns false and refunds nothing: the totals stay as the
        // other desk left them.
        QVERIFY(!recharge::remove(*db.data(), iid));
        QCOMPARE(totals(db, "K001"), afterOther);
        QCOMPARE(recharges(db), 1);
        // removedElsewhere gives the message to show when the record was already deleted at
        // another desk.
        QCOMPARE(recharge::removedElsewhere(), QStringLiteral("这条充值记录已被其他收费台删除！"));
    }
};

QTEST_MAIN(TestRecharge)
#include "test_recharge.moc"
