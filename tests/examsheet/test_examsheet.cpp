/*
 * Exercises the exam-sheet save against fresh test databases: each case fills the local scratch
 * line table with fillScratch, builds an examsheet::Sheet, passes it to trySave, then reads
 * t_xhhzb, t_xhmxb and the card totals in the main database to see what was stored and charged.
 * The anonymous-namespace helpers seed two cards and build sheets whose change and balance-after
 * come from examsheet::change and examsheet::balanceAfter. BetweenReadAndWrite hooks the point
 * between a save's reads and its writes, so a second desk connection can act inside a running
 * save. Other cases cover refusals with their message and focus field, rollback under injected
 * write faults and triggers, renumbering when another desk takes the number, and the pure helpers
 * and searches.
 */
#include "business/chargelist/chargelist.h"
#include "business/examsheet/dcjcxm.h"
#include "business/examsheet/examsheet.h"
#include "business/examsheet/search.h"
#include "common/docno.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"
#include "sheetdata.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QtTest>

#include <functional>
#include <optional>

using namespace sheetdata;

namespace {

// The two card numbers Desk seeds. sheetFor picks the holder name by comparing the card with K2,
// and it derives the serial from the last three characters, so these values also fix the serial
// each card is expected to carry.
const QString K1 = QStringLiteral("8800001");
const QString K2 = QStringLiteral("8800002");

// The three lines of the usual sheet (one a package, 150 in all), a line with an item but
// no quantity and one with quantity 0, which do not count.
QList<Line> usualLines()
{
    // Counted amounts are 2 × 25 = 50, then 40 and 60, which give the 150 that sheetFor puts in
    // total. The QVariant() quantity and the 0.0 quantity are the two rows left out, so a save of
    // these lines reports and stores exactly three.
    return {{QStringLiteral("血常规"), 2.0, 25.0},
            {QStringLiteral("胸部透视"), 1.0, 40.0},
            {QStringLiteral("入职体检套餐"), 1.0, 60.0},
            {QStringLiteral("尿常规"), QVariant(), 15.0},
            {QStringLiteral("心电图"), 0.0, 20.0}};
}

// Builds a sheet with fixed patient fields, a total of 150 and a shown balance of 300, which is
// the ye of both seeded cards. The balance-after is derived from the deduction, so the header's
// kxje can be checked: deduction "100" gives 300 − 100 = "200". Callers that change total must
// also recompute change, as paying does.
examsheet::Sheet sheetFor(const QString &number, const QString &card, const QString &deduction, const QString &cash,
                          const QString &change)
{
    examsheet::Sheet s;
    s.date = QStringLiteral("2024-03-15");
    s.number = number;
    s.cardNo = card;
    // "A" plus the last three characters of the card: K1 "8800001" gives "A001", the serial Desk
    // gives that card, so the serial check passes.
    s.serial = QStringLiteral("A") + card.right(3);
    // Any card other than K2, including the extra cards some tests add, gets the K1 holder's name.
    s.name = card == K2 ? QStringLiteral("李四") : QStringLiteral("张三");
    s.sex = QStringLiteral("男");
    s.age = QStringLiteral("30");
    s.phone = QStringLiteral("13900001111");
    s.unit = QStringLiteral("第一中学");
    s.doctor = QStringLiteral("李医生");
    s.remark = QStringLiteral("空腹");
    s.total = QStringLiteral("150");
    s.balance = QStringLiteral("300");
    s.deduction = deduction;
    // An unparsable deduction leaves balanceAfter empty rather than failing here, so tests can
    // build sheets with bad input and let trySave judge them.
    s.balanceAfter = examsheet::balanceAfter(s.balance, deduction).value_or(QString());
    s.cash = cash;
    s.change = change;
    return s;
}

// Holds no state; constructing it sets the current user on the test desk and seeds the two cards
// every test starts from. K1 starts as Totals{500, 200, 300} and K2 as Totals{300, 0, 300}, with
// zxhje second and ye third.
class Desk {
public:
    explicit Desk(TestDatabases &db)
    {
        // The user name set here is what the stored header's czy column and each line's czy are
        // compared with.
        db.data()->CurrentUserId = QStringLiteral("01");
        db.data()->CurrentUserName = QStringLiteral("收费员甲");
        // 500 and 200 go in as the card's first two totals, and ye comes out as 500 − 200 = 300,
        // matching the sheet's shown balance.
        addCard(db.main(), {K1, QStringLiteral("A001"), QStringLiteral("张三"), 500, 200});
        addCard(db.main(), {K2, QStringLiteral("A002"), QStringLiteral("李四"), 300, 0});
    }
};

// Binds only :djh, so statement must name exactly that placeholder; the result is read as a
// double, like every count here.
double count(const QSqlDatabase &db, const QString &statement, const QString &djh)
{
    return sql::number(db, statement, {{":djh", djh}});
}

// A sheet paying total with deduction and cash, the change as the form computes it.
examsheet::Sheet paying(const QString &number, const QString &card, const QString &total, const QString &deduction,
                        const QString &cash)
{
    // The change is deduction + cash − total, falling back to "0" when it can't be computed. For
    // example, total "55", deduction "55" and cash "0" give change 0, and total 100 with deduction
    // 150 gives change 50.
    examsheet::Sheet s = sheetFor(number, card, deduction, cash, QString());
    s.total = total;
    s.change = examsheet::change(deduction, cash, total).value_or(QStringLiteral("0"));
    return s;
}

// Where the other desk would wait for a lock, it gives up at once (a failed action that
// writes nothing), so a test can let it try inside this desk's transaction.
void giveUpOnLocks(Tdbhouse &desk)
{
    // The hook runs the other desk's work inline on this thread while this desk still holds its
    // transaction. A lock wait there could only end by timing out, so a 200 ms limit turns it into
    // a prompt failure.
    QSqlQuery q(desk.main());
    // A failing QVERIFY returns only from this helper, so the calling test carries on after it.
    QVERIFY(q.exec(desk.dialect().engine() == Dialect::Engine::PostgreSQL ? "set lock_timeout = 200"
                                                                          : "pragma busy_timeout = 200"));
}

// Runs action once, the first time a save reaches the point between its reads and its
// writes; saves the action itself runs do not call it again.
class BetweenReadAndWrite {
public:
    // Installs a process-wide hook that captures this object, so the object must outlive every
    // save that can reach the hook. times caps how many saves run the action;
    // newSheetAlwaysFindsAFreeNumber passes 5, so the action runs again on each retry of the same
    // save.
    explicit BetweenReadAndWrite(std::function<void()> action, int times = 1)
    {
        examsheet::setBeforeWriteHook([this, action, times] {
            // m_inside stops recursion. The action often calls trySave itself, which reaches the
            // same hook, and without this guard it would run the action again inside itself.
            if (m_inside || m_runs >= times)
                return;
            m_inside = true;
            // Counted before the action runs, so runs() reports how many times the action was
            // started.
            ++m_runs;
            action();
            m_inside = false;
        });
    }
    // Clearing the hook here is why tests scope the object in a block: saves made after the block
    // run without the action.
    ~BetweenReadAndWrite() { examsheet::setBeforeWriteHook({}); }
    int runs() const { return m_runs; }

private:
    bool m_inside = false;
    int m_runs = 0;
};

// Only the two header columns the concurrency tests compare: the card the sheet charges and its
// kzkkje.
struct Stored {
    QString tjkh;
    double kzkkje = 0;
};

// Returns nullopt when no header row carries djh. editReplacesOnlyTheSheetItOpened relies on this
// to tell a deleted sheet from a replaced one.
std::optional<Stored> storedSheet(const QSqlDatabase &main, const QString &djh)
{
    // If several headers shared one djh this would read only the first, but the tests elsewhere
    // check that a djh has exactly one header.
    QSqlQuery q = sql::exec(main, "select tjkh, kzkkje from t_xhhzb where djh=:d", {{":d", djh}});
    if (!q.next())
        return std::nullopt;
    return Stored{q.value(0).toString(), q.value(1).toDouble()};
}

} // namespace

// Most slots build fresh databases through EXAMDESK_FRESH_DATABASES, so no slot sees another's
// rows. The pure-helper slots use none.
class TestExamSheet : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once, before the first test function.
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void newSheetIsStoredAndCharged()
    {
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        fillScratch(db.local(), "TJ240315010001", usualLines());
        // Deduction 100 plus cash 60 against a total of 150 leaves change 10, which the header
        // check below expects in zlje.
        const Outcome r = trySave(*db.data(), sheetFor("TJ240315010001", K1, "100", "60", "10"), false);
        QCOMPARE(int(r.status), int(Outcome::Saved));
        QCOMPARE(r.number, QStringLiteral("TJ240315010001"));
        QVERIFY(!r.replaced);
        // Three stored lines: the row without a quantity and the row with quantity 0 are not
        // counted.
        QCOMPARE(r.lines, 3);

        QSqlQuery h = sql::exec(db.main(),
                                "select drq, tjkh, kbh, xm, xb, nl, lxdh, ysxm, bzsm, zje, jyje, kzkkje,"
                                " kxje, xjje, zlje, czy, dwmc from t_xhhzb where djh=:d",
                                {{":d", "TJ240315010001"}});
        QVERIFY(h.next());
        QCOMPARE(sql::toDate(h.value(0)), QDate(2024, 3, 15));
        // These texts line up with columns 1 to 8 of the select (tjkh to bzsm); the serial "A001"
        // comes from sheetFor's derivation.
        const QStringList texts{K1, "A001", "张三", "男", "30", "13900001111", "李医生", "空腹"};
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(h.value(1 + i).toString(), texts.at(i));
        // Columns 9 to 14 in order: zje 150 is the total, jyje 300 the shown balance, kzkkje 100
        // the deduction, kxje 200 = 300 − 100, xjje 60 the cash and zlje 10 the change.
        const QList<double> money{150, 300, 100, 200, 60, 10};
        for (int i = 0; i < money.size(); ++i)
            QCOMPARE(h.value(9 + i).toDouble(), money.at(i));
        // czy is filled from the desk's CurrentUserName, not taken from the sheet.
        QCOMPARE(h.value(15).toString(), QStringLiteral("收费员甲"));
        QCOMPARE(h.value(16).toString(), QStringLiteral("第一中学"));
        QVERIFY(!h.next());

        // Ordering by iid checks that the lines keep the scratch order of the counted rows.
        QSqlQuery l = sql::exec(db.main(),
                                "select xmmc, sl, dj, je, drq, tjkh, ysxm, czy, zdjh, dwmc, xb, nl"
                                " from t_xhmxb where djh=:d order by iid",
                                {{":d", "TJ240315010001"}});
        // je is quantity × price: 2 × 25 = 50, then 1 × 40 and 1 × 60.
        const QList<std::tuple<QString, double, double, double>> expected{{"血常规", 2, 25, 50},
                                                                          {"胸部透视", 1, 40, 40},
                                                                          {"入职体检套餐", 1, 60, 60}};
        for (const auto &[name, sl, dj, je] : expected) {
            QVERIFY(l.next());
            QCOMPARE(l.value(0).toString(), name);
            QCOMPARE(l.value(1).toDouble(), sl);
            QCOMPARE(l.value(2).toDouble(), dj);
            QCOMPARE(l.value(3).toDouble(), je);
            QCOMPARE(sql::toDate(l.value(4)), QDate(2024, 3, 15));
            QCOMPARE(l.value(5).toString(), K1);
            QCOMPARE(l.value(6).toString(), QStringLiteral("李医生"));
            QCOMPARE(l.value(7).toString(), QStringLiteral("收费员甲"));
            // zdjh is stored as an empty string, not NULL; both checks are needed because a NULL
            // also converts to an empty QString.
            QVERIFY(!l.value(8).isNull());
            QCOMPARE(l.value(8).toString(), QString());
            QCOMPARE(l.value(9).toString(), QStringLiteral("第一中学"));
        }
        QVERIFY(!l.next());

        // K1 is charged the deduction: zxhje goes from 200 to 300 and ye from 300 to 200. K2 is
        // untouched.
        QCOMPARE(totals(db.main(), K1), (Totals{500, 300, 200}));
        QCOMPARE(totals(db.main(), K2), (Totals{300, 0, 300}));
        // Only the counted lines stay in the scratch table.
        QCOMPARE(sql::number(db.local(), "select count(*) from t_xhmxb"), 3.0);
    }

    void reSaveGivesBackAndChargesAgain_data()
    {
        // first is the kzkkje the stored sheet is made to hold, secondCard and second the card and
        // deduction of the re-save, and the last two columns are the zxhje each card should end
        // with.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("secondCard");
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("k1Charged");
        QTest::addColumn<double>("k2Charged");
        // The first save leaves K1 at zxhje 300. The re-save gives back 100 and charges 80, so 300
        // − 100 + 80 = 280.
        QTest::newRow("same card, deduction 80") << "100" << K1 << "80" << 280.0 << 0.0;
        // K1 gets its 100 back (300 − 100 = 200) and K2 is charged the new 80.
        QTest::newRow("card changed") << "100" << K2 << "80" << 200.0 << 80.0;
        QTest::newRow("deduction 0") << "100" << K1 << "0" << 200.0 << 0.0;
        // A stored 0.125 (from before deductions were whole cents) goes back rounded to 0.12
        // (ties to even).
        QTest::newRow("three decimals given back rounded") << "0.125" << K1 << "0" << 200.005 << 0.0;
    }
    void reSaveGivesBackAndChargesAgain()
    {
        QFETCH(QString, first);
        QFETCH(QString, secondCard);
        QFETCH(QString, second);
        QFETCH(double, k1Charged);
        QFETCH(double, k2Charged);
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, usualLines());
        QCOMPARE(int(trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false).status), int(Outcome::Saved));
        // When first differs from the 100 the save charged, the header and card are rewritten to
        // agree as if first had been charged: zxhje becomes 200 + first, and ye is recomputed from
        // zczje.
        if (first != "100") {
            sql::exec(db.main(), "update t_xhhzb set kzkkje=:k where djh=:d",
                      {{":k", first.toDouble()}, {":d", number}});
            sql::exec(db.main(), "update t_fkb set zxhje=:z, ye=zczje-:z where tjkh=:t",
                      {{":z", 200 + first.toDouble()}, {":t", K1}});
        }
        // Kept so the check below can show the old lines were deleted and new rows inserted, not
        // updated in place.
        const double firstIid = sql::number(db.main(), "select min(iid) from t_xhmxb");

        fillScratch(db.local(), number, {{QStringLiteral("血常规"), 1.0, 25.0}, {QStringLiteral("肝功能"), 1.0, 55.0}});
        // Cash is 80 only when the deduction is 0, so deduction plus cash always covers the total
        // of 80; the change is passed as "0".
        examsheet::Sheet s = sheetFor(number, secondCard, second, second == "0" ? "80" : "0", "0");
        s.total = QStringLiteral("80");
        const Outcome r = trySave(*db.data(), s, true);
        QCOMPARE(int(r.status), int(Outcome::Saved));
        QVERIFY(r.replaced);
        QCOMPARE(r.number, number);

        // Still one header under the number: a re-save replaces the sheet, it does not add a
        // second one.
        QCOMPARE(count(db.main(), "select count(*) from t_xhhzb where djh=:djh", number), 1.0);
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", number), 2.0);
        // Every remaining line has a higher iid than the first save's lowest one, so all the lines
        // were written anew.
        QVERIFY(sql::number(db.main(), "select min(iid) from t_xhmxb") > firstIid);
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select tjkh from t_xhhzb where djh=:d", {{":d", number}})),
                 secondCard);
        QCOMPARE(sql::number(db.main(), "select zje from t_xhhzb where djh=:d", {{":d", number}}), 80.0);
        QCOMPARE(totals(db.main(), K1).zxhje, k1Charged);
        QCOMPARE(totals(db.main(), K1).ye, 500 - k1Charged);
        QCOMPARE(totals(db.main(), K2).zxhje, k2Charged);
        QCOMPARE(totals(db.main(), K2).ye, 300 - k2Charged);
    }

    void badFieldOnReSaveChangesNothing_data()
    {
        // field picks which sheet field gets value; message and focus are the expected refusal
        // text and the field to focus.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("date") << "date"
                              << "2024-13-45"
                              << "日期“2024-13-45”不是有效的日期" << QString("date");
        QTest::newRow("date text") << "date"
                                   << "昨天"
                                   << "日期“昨天”不是有效的日期" << QString("date");
        QTest::newRow("deduction") << "deduction"
                                   << "8o"
                                   << "卡中扣费“8o”不是有效的数字" << QString("deduction");
        QTest::newRow("cash with a comma") << "cash"
                                           << "1,5"
                                           << "现金金额“1,5”不是有效的数字" << QString("cash");
        QTest::newRow("change") << "change"
                                << "abc"
                                << "找零金额“abc”不是有效的数字" << QString("change");
        QTest::newRow("balance after") << "balanceAfter"
                                       << "-"
                                       << "卡中余额“-”不是有效的数字" << QString("balanceAfter");
        // An empty date is caught by the required-field check, so its message differs from the
        // invalid-date ones.
        QTest::newRow("no date") << "date"
                                 << ""
                                 << "日期不能为空！" << QString("date");
    }
    void badFieldOnReSaveChangesNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, usualLines());
        // The stored sheet starts as in the first test: three lines, kzkkje 100, K1 at zxhje 300.
        QCOMPARE(int(trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false).status), int(Outcome::Saved));

        fillScratch(db.local(), number, {{QStringLiteral("肝功能"), 1.0, 55.0}});
        // If this re-save went through, it would move the charge to K2 with 55 taken from the
        // card; the checks below show none of that happened.
        examsheet::Sheet s = sheetFor(number, K2, "55", "0", "0");
        // Any field name other than the first four falls through to balanceAfter, which is how the
        // "balance after" row reaches it.
        QString *target = field == "date"        ? &s.date
                          : field == "deduction" ? &s.deduction
                          : field == "cash"      ? &s.cash
                          : field == "change"    ? &s.change
                                                 : &s.balanceAfter;
        *target = value;
        const Outcome r = trySave(*db.data(), s, true);
        QCOMPARE(int(r.status), int(Outcome::Refused));
        QCOMPARE(r.message, message);
        QCOMPARE(r.focus, focus);

        // The first save's three lines, its kzkkje of 100 and both card totals are all still
        // there: a refused re-save writes nothing.
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", number), 3.0);
        QCOMPARE(sql::number(db.main(), "select kzkkje from t_xhhzb where djh=:d", {{":d", number}}), 100.0);
        QCOMPARE(totals(db.main(), K1), (Totals{500, 300, 200}));
        QCOMPARE(totals(db.main(), K2), (Totals{300, 0, 300}));
        // The scratch lines are left for the next try.
        QCOMPARE(sql::number(db.local(), "select count(*) from t_xhmxb"), 50.0);
    }

    void failureAfterTheLinesLeavesNothing_data()
    {
        // true runs the failing save as a re-save over a stored sheet, false as a new sheet.
        QTest::addColumn<bool>("reSave");
        QTest::newRow("new sheet") << false;
        QTest::newRow("re-save of a stored sheet") << true;
    }
    void failureAfterTheLinesLeavesNothing()
    {
        QFETCH(bool, reSave);
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        const QString number = QStringLiteral("TJ240315010001");
        if (reSave) {
            fillScratch(db.local(), number, usualLines());
            QCOMPARE(int(trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false).status),
                     int(Outcome::Saved));
        }
        // Baselines taken after the optional first save, so both rows compare against whatever was
        // stored before the failing save.
        const double linesBefore = sql::number(db.main(), "select count(*) from t_xhmxb");
        const double headersBefore = sql::number(db.main(), "select count(*) from t_xhhzb");
        const Totals k1Before = totals(db.main(), K1);

        // The header is written after the lines: make it fail.
        if (db.engine() == Dialect::Engine::PostgreSQL) {
            // PostgreSQL triggers need a separate function that raises; SQLite raises inline with
            // raise(abort). Both make any insert into t_xhhzb fail with the text "header refused".
            QSqlQuery q(db.main());
            QVERIFY(q.exec("create function refuse_header() returns trigger language plpgsql as"
                           " $$ begin raise exception 'header refused'; end $$"));
            QVERIFY(q.exec("create trigger refuse_header before insert on t_xhhzb"
                           " for each row execute function refuse_header()"));
        } else {
            QSqlQuery q(db.main());
            QVERIFY(q.exec("create trigger refuse_header before insert on t_xhhzb"
                           " begin select raise(abort, 'header refused'); end"));
        }
        fillScratch(db.local(), number, {{QStringLiteral("肝功能"), 1.0, 55.0}, {QStringLiteral("血脂"), 2.0, 10.0}});
        examsheet::Sheet s = sheetFor(number, K1, "75", "0", "0");
        s.total = QStringLiteral("75");
        // Total 75 = 55 + 2 × 10. The header insert fails after the lines are written, so the
        // check below proves the line writes were rolled back as well.
        Outcome r = trySave(*db.data(), s, reSave);
        QCOMPARE(int(r.status), int(Outcome::Failed));
        // The database's own error text reaches the outcome message.
        QVERIFY2(r.message.contains("header refused"), qPrintable(r.message));

        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb"), linesBefore);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), headersBefore);
        QCOMPARE(totals(db.main(), K1), k1Before);
        QCOMPARE(sql::number(db.local(), "select count(*) from t_xhmxb"), 50.0);

        // Once the cause is gone the same save simply works.
        QSqlQuery q(db.main());
        // PostgreSQL's drop trigger needs the table name; SQLite's takes none.
        QVERIFY(q.exec("drop trigger refuse_header"
                       + QString(db.engine() == Dialect::Engine::PostgreSQL ? " on t_xhhzb" : "")));
        // The same sheet is saved again without refilling, which relies on the failed save having
        // left the scratch lines in place.
        r = trySave(*db.data(), s, reSave);
        QCOMPARE(int(r.status), int(Outcome::Saved));
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", number), 2.0);
        // 275 in both rows: a new sheet makes 200 + 75, and a re-save makes 300 − 100 + 75.
        QCOMPARE(totals(db.main(), K1).zxhje, 275.0);
    }

    // Whichever write of a re-save onto another card fails, nothing of it stays.
    void failingWriteOfAReSaveLeavesNothing()
    {
        // A re-save onto another card gives back to K1 and charges K2, so it makes several writes
        // across tables, and each one is made to fail in turn.
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, usualLines());
        QCOMPARE(int(trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false).status), int(Outcome::Saved));
        // Total 55 taken wholly from K2, with no cash.
        examsheet::Sheet s = paying(number, K2, "55", "55", "0");
        // Ties the re-save to the header the first save stored; without it the edit doesn't name
        // the sheet it replaces.
        s.storedIid = examsheet::storedIid(*db.data(), number);
        // A snapshot of both cards, the sheet's card and its line count, compared after every
        // failed attempt.
        const auto state = [&] {
            return QStringList{
                QString::number(totals(db.main(), K1).zxhje),
                QString::number(totals(db.main(), K2).zxhje),
                QString::number(totals(db.main(), K1).ye),
                QString::number(totals(db.main(), K2).ye),
                sql::toText(sql::scalar(db.main(), "select tjkh from t_xhhzb where djh=:d", {{":d", number}})),
                QString::number(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", number))};
        };
        const QStringList before = state();
        sql::faults::failWrite(0);
        // Pass k arms a fault at write k. The loop ends at the first pass whose save finishes
        // before that write is reached, so every write the save makes is failed once.
        for (int k = 1;; ++k) {
            // Refilled each pass so every attempt starts from the same single scratch line.
            fillScratch(db.local(), number, {{QStringLiteral("肝功能"), 1.0, 55.0}});
            sql::faults::failWrite(k);
            const Outcome r = trySave(*db.data(), s, true);
            // Read right after the attempt, before the fault is disarmed, to show how far the save
            // got.
            const int writes = sql::faults::writesSeen();
            sql::faults::failWrite(0);
            if (r.status == Outcome::Saved) {
                // Saving only once k passed 8 means passes 1 to 8 all failed, so the re-save makes
                // at least eight writes, each shown to roll back.
                QVERIFY(k > 8);
                break;
            }
            QCOMPARE(int(r.status), int(Outcome::Failed));
            QVERIFY2(sql::faults::injected(r.message), qPrintable(r.message));
            // The save reached the armed write, so the failure came from the injected fault and
            // not from an earlier refusal.
            QVERIFY(writes >= k);
            QCOMPARE(state(), before);
        }
        // After the final save, K1 is back to 200 (300 − 100) and K2 carries 55 with ye 245.
        QCOMPARE(totals(db.main(), K1), (Totals{500, 200, 300}));
        QCOMPARE(totals(db.main(), K2), (Totals{300, 55, 245}));
    }

    void twoDesksSavingTheSameNewNumber()
    {
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        std::unique_ptr<Tdbhouse> second = db.secondDesk();
        second->CurrentUserId = QStringLiteral("01");
        second->CurrentUserName = QStringLiteral("收费员乙");
        FakeDesktop fake;
        // Both desks reset their sheets before either saves: the same number.
        const QString number = NextChargeDocNo(*db.data());
        // Both desks are handed the same next number before either stores it, which sets up the
        // clash.
        QCOMPARE(NextChargeDocNo(*second), number);

        fillScratch(db.local(), number, usualLines());
        QCOMPARE(int(trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false).status), int(Outcome::Saved));

        fillScratch(second->local(), number, {{QStringLiteral("肝功能"), 1.0, 55.0}});
        examsheet::Sheet s = sheetFor(number, K2, "55", "0", "0");
        s.total = QStringLiteral("55");
        // Saved as a new sheet, so the second desk must find the number taken and move on to the
        // next one.
        const Outcome r = trySave(*second, s, false);
        QCOMPARE(int(r.status), int(Outcome::Saved));
        QCOMPARE(r.renumberedFrom, number);
        // The number keeps its first ten characters and takes the next counter: "TJ24031501" +
        // "0002".
        QCOMPARE(r.number, number.left(10) + QStringLiteral("0002"));
        QVERIFY(!r.replaced);

        // The first desk's sheet is untouched; each card carries its own sheet.
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select tjkh from t_xhhzb where djh=:d", {{":d", number}})), K1);
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", number), 3.0);
        // The renumbered header records the second desk's user, so the clash did not mix the two
        // desks' data.
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select czy from t_xhhzb where djh=:d", {{":d", r.number}})),
                 QStringLiteral("收费员乙"));
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", r.number), 1.0);
        QCOMPARE(totals(db.main(), K1), (Totals{500, 300, 200}));
        QCOMPARE(totals(db.main(), K2), (Totals{300, 55, 245}));
    }

    void paymentsAreChecked_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("deduction");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("message");
        // Both names hold Refused; the rows below use them as labels.
        const int invalid = int(Outcome::Refused);
        const int refused = int(Outcome::Refused);
        const QString a2 = QStringLiteral("A002");
        const QString li = QStringLiteral("李四");
        QTest::newRow("deduction above the stored balance")
            << K2 << a2 << li << 1.0 << 60.0 << "60"
            << "400"
            << "0" << refused << QString("deduction") << "卡中扣费400超过";
        // 0 + 0 paid against 135.5 leaves 135.5 short, shown twice in the message.
        QTest::newRow("nothing paid") << K2 << a2 << li << 1.0 << 135.5 << "135.5"
                                      << "0"
                                      << "0" << invalid << QString("cash")
                                      << "卡中扣费加现金金额不足合计金额135.5（还差135.5）";
        // 100 + 20 = 120 against 150 leaves 30 short.
        QTest::newRow("cash short") << K2 << a2 << li << 1.0 << 150.0 << "150"
                                    << "100"
                                    << "20" << invalid << QString("cash") << "还差30";
        QTest::newRow("negative deduction") << K2 << a2 << li << 1.0 << 60.0 << "60"
                                            << "-10"
                                            << "70" << invalid << QString("deduction") << "卡中扣费不能小于0！";
        QTest::newRow("negative cash") << K2 << a2 << li << 1.0 << 60.0 << "60"
                                       << "100"
                                       << "-40" << invalid << QString("cash") << "现金金额不能小于0！";
        QTest::newRow("deduction with three decimals")
            << K2 << a2 << li << 1.0 << 60.0 << "60"
            << "60.005"
            << "0" << invalid << QString("deduction") << "卡中扣费“60.005”最多只能有两位小数";
        QTest::newRow("cash with three decimals")
            << K2 << a2 << li << 1.0 << 60.0 << "60"
            << "0"
            << "60.001" << invalid << QString("cash") << "现金金额“60.001”最多只能有两位小数";
        QTest::newRow("deduction of 1e20")
            << K2 << a2 << li << 1.0 << 60.0 << "60"
            << "1e20"
            << "0" << invalid << QString("deduction") << "卡中扣费“1e20”超出了金额的范围";
        QTest::newRow("cash of a billion")
            << K2 << a2 << li << 1.0 << 60.0 << "60"
            << "0"
            << "1000000000" << invalid << QString("cash") << "现金金额“1000000000”超出了金额的范围";
        // One line of 1e150 × 1e150 = 1e300, with the total typed to match, is refused on the
        // total field.
        QTest::newRow("total of 1e300") << K2 << a2 << li << 1e150 << 1e150 << "1e300"
                                        << "0"
                                        << "0" << invalid << QString("total") << "合计金额“1e300”超出了金额的范围";
        // The same oversized line with a total of "0" is refused on the lines, and the message
        // names the line by its item.
        QTest::newRow("line too large, total shown as 0") << K2 << a2 << li << 1e150 << 1e150 << "0"
                                                          << "0"
                                                          << "0" << invalid << QString("lines") << "“体检”这一行";
        // The serial and card match K2 but the name is K1's holder, so the holder check fails and
        // the message quotes the serial and name shown.
        QTest::newRow("holder of another card")
            << K2 << a2 << "张三" << 1.0 << 60.0 << "60"
            << "60"
            << "0" << refused << QString("cardNo") << "与本单的卡编号“A002”、姓名“张三”不符";
        // "A001" is K1's serial on K2's number.
        QTest::newRow("serial of another card") << K2 << "A001" << li << 1.0 << 60.0 << "60"
                                                << "60"
                                                << "0" << refused << QString("cardNo") << "不符";
    }
    void paymentsAreChecked()
    {
        QFETCH(QString, card);
        QFETCH(QString, serial);
        QFETCH(QString, name);
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QString, total);
        QFETCH(QString, deduction);
        QFETCH(QString, cash);
        QFETCH(int, status);
        QFETCH(QString, focus);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, {{QStringLiteral("体检"), quantity, price}});
        // paying derives the change, then the serial and name are overwritten, so only the row's
        // card details differ from a consistent sheet.
        examsheet::Sheet s = paying(number, card, total, deduction, cash);
        s.serial = serial;
        s.name = name;
        const Outcome r = trySave(*db.data(), s, false);
        QCOMPARE(int(r.status), status);
        QVERIFY2(r.message.contains(message), qPrintable(r.message));
        QCOMPARE(r.focus, focus);
        // Every refusal leaves both tables empty, both cards at their seeded totals and the
        // scratch rows unpruned.
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 0.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb"), 0.0);
        QCOMPARE(totals(db.main(), K1), (Totals{500, 200, 300}));
        QCOMPARE(totals(db.main(), K2), (Totals{300, 0, 300}));
        QCOMPARE(sql::number(db.local(), "select count(*) from t_xhmxb"), 50.0);
    }

    // No line pays out: a counted line's quantity, price and amount are not negative, and the
    // refusal names the cell; lines that do not count are not looked at. Paying more than the
    // total from the card stays allowed.
    void negativeLineCellsAreRefused_data()
    {
        // quantity and price are the second line's cells. Later rows leave the quantity empty or 0
        // to show that uncounted lines are skipped.
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QVariant>("amount"); // invalid: quantity x price, as a post makes it
        QTest::addColumn<QString>("deduction");
        QTest::addColumn<QString>("field"); // the cell refused; empty: saved
        QTest::addColumn<QString>("message");
        // Working: 1 × −200 = −200, so the total is 60 − 200 = −140 while 50 is taken from the
        // card; the price cell is the one refused.
        QTest::newRow("price -200: total -140, 50 from the card")
            << QVariant(1.0) << QVariant(-200.0) << QVariant() << "50"
            << "dj"
            << "第2行“胸部透视”的单价不能小于0（现在是-200），体检单没有保存！";
        QTest::newRow("quantity -1") << QVariant(-1.0) << QVariant(40.0) << QVariant() << "20"
                                     << "sl"
                                     << "第2行“胸部透视”的数量不能小于0（现在是-1）";
        // Quantity and price are both negative, so their product of 40 is positive. The refusal
        // still names the quantity, which is checked first.
        QTest::newRow("both below 0, amount above") << QVariant(-1.0) << QVariant(-40.0) << QVariant() << "100"
                                                    << "sl"
                                                    << "的数量不能小于0";
        // The amount is written directly into the scratch row, so it disagrees with quantity ×
        // price; the amount cell is refused on its own.
        QTest::newRow("amount below 0 left by an unposted line")
            << QVariant(1.0) << QVariant(40.0) << QVariant(-40.0) << "20"
            << "je"
            << "第2行“胸部透视”的金额不能小于0（现在是-40）";
        QTest::newRow("price below 0 on a line without a quantity")
            << QVariant() << QVariant(-200.0) << QVariant() << "60"
            << ""
            << "";
        QTest::newRow("price below 0 on a line of quantity 0")
            << QVariant(0.0) << QVariant(-200.0) << QVariant() << "60"
            << ""
            << "";
        // Total 60 + 40 = 100 against a deduction of 150 with no cash: saved, change 50, K1's
        // zxhje 350.
        QTest::newRow("deduction above the total") << QVariant(1.0) << QVariant(40.0) << QVariant() << "150"
                                                   << ""
                                                   << "";
    }
    void negativeLineCellsAreRefused()
    {
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(QVariant, amount);
        QFETCH(QString, deduction);
        QFETCH(QString, field);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number,
                    {{QStringLiteral("血常规"), 1.0, 60.0}, {QStringLiteral("胸部透视"), quantity, price}});
        // Overwrites je in scratch to stand for a line whose amount was not recomputed from its
        // cells.
        if (amount.isValid())
            sql::exec(db.local(), "update t_xhmxb set je=:j where xmmc='胸部透视'", {{":j", amount}});
        // Reads the amount the scratch row holds now, whether computed by fillScratch or
        // overwritten above.
        const double second = sql::number(db.local(), "select je from t_xhmxb where xmmc='胸部透视'");
        // The same counting rule the save applies: a line counts only when its quantity is present
        // and not 0.
        const bool counted = !quantity.isNull() && quantity.toDouble() != 0;
        // Example: price −200 counted gives 60 − 200 = −140; an uncounted row leaves the total at
        // 60.
        const QString total = money::text(60 + (counted ? second : 0));
        const Outcome r = trySave(*db.data(), paying(number, K1, total, deduction, "0"), false);
        if (field.isEmpty()) {
            QVERIFY2(r.status == Outcome::Saved, qPrintable(r.message));
            QCOMPARE(sql::number(db.main(), "select zje from t_xhhzb where djh=:d", {{":d", number}}),
                     total.toDouble());
            QCOMPARE(sql::number(db.main(), "select zlje from t_xhhzb where djh=:d", {{":d", number}}),
                     deduction.toDouble() - total.toDouble());
            QCOMPARE(totals(db.main(), K1).zxhje, 200 + deduction.toDouble());
            return;
        }
        QCOMPARE(int(r.status), int(Outcome::Refused));
        QVERIFY2(r.message.contains(message), qPrintable(r.message));
        QCOMPARE(r.focus, QString("lines"));
        // lineField and lineIid locate the refused cell: its column name and the scratch row's
        // iid.
        QCOMPARE(r.lineField, field);
        QCOMPARE(r.lineIid, qint64(sql::number(db.local(), "select iid from t_xhmxb where xmmc='胸部透视'")));
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 0.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb"), 0.0);
        QCOMPARE(totals(db.main(), K1), (Totals{500, 200, 300}));
        QCOMPARE(sql::number(db.local(), "select count(*) from t_xhmxb"), 50.0);
    }

    // A card's own balance is taken as shown, whatever its size: only typed amounts are
    // held below 1,000,000,000.
    void largeBalanceNeverBlocksASheet_data()
    {
        // recharged is the card's only balance, and nothing is charged before this test; deduction
        // is typed on a total of 100.
        QTest::addColumn<double>("recharged");
        QTest::addColumn<QString>("deduction");
        QTest::addColumn<bool>("saved");
        QTest::newRow("two recharges of 600,000,000") << 1.2e9 << "100" << true;
        QTest::newRow("exactly 1,000,000,000") << 1e9 << "100" << true;
        // The card balance far exceeds the limit; the deduction 999999999.99 is the largest typed
        // amount still accepted.
        QTest::newRow("ten billion and a cent") << 10000000000.01 << "999999999.99" << true;
        // A typed deduction of exactly 1,000,000,000 is refused on the deduction, even though the
        // card could cover it.
        QTest::newRow("a typed deduction of 1,000,000,000 stays refused") << 1.2e9 << "1000000000" << false;
    }
    void largeBalanceNeverBlocksASheet()
    {
        QFETCH(double, recharged);
        QFETCH(QString, deduction);
        QFETCH(bool, saved);
        EXAMDESK_FRESH_DATABASES(db);
        // No Desk here: only K1 exists, with recharged as its balance and nothing charged.
        addCard(db.main(), {K1, QStringLiteral("A001"), QStringLiteral("张三"), recharged, 0});
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, {{QStringLiteral("体检"), 1.0, 100.0}});
        examsheet::Sheet s = paying(number, K1, "100", deduction, "0");
        // The shown balance is the card's large balance; value() throws std::bad_optional_access
        // if balanceAfter cannot be computed.
        s.balance = money::text(recharged);
        s.balanceAfter = examsheet::balanceAfter(s.balance, s.deduction).value();
        const Outcome r = trySave(*db.data(), s, false);
        if (!saved) {
            QCOMPARE(int(r.status), int(Outcome::Refused));
            QCOMPARE(r.focus, QString("deduction"));
            QCOMPARE(totals(db.main(), K1).zxhje, 0.0);
            return;
        }
        QVERIFY2(r.status == Outcome::Saved, qPrintable(r.message));
        QCOMPARE(totals(db.main(), K1).zxhje, deduction.toDouble());
        QCOMPARE(totals(db.main(), K1).ye, recharged - deduction.toDouble());
        // jyje stores the balance shown and kxje the balance after, so the large values reach the
        // header unchanged.
        QCOMPARE(sql::number(db.main(), "select jyje from t_xhhzb where djh=:d", {{":d", number}}), recharged);
        QCOMPARE(sql::number(db.main(), "select kxje from t_xhhzb where djh=:d", {{":d", number}}),
                 s.balanceAfter.toDouble());
    }

    // The card of a stored sheet was disabled after the sheet was saved: an edit that takes
    // no more from it than the stored sheet did is saved; anything that charges a disabled
    // card anew is refused.
    void editOnACardDisabledSince_data()
    {
        // editing false saves a new sheet instead; k1Charged and k2Charged are the expected zxhje,
        // and the message column follows the existing note.
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("deduction");
        QTest::addColumn<double>("k1Charged");
        QTest::addColumn<double>("k2Charged");
        QTest::addColumn<QString>("message"); // empty: saved
        // K1 gets back 100 and is charged 80: 300 − 100 + 80 = 280.
        QTest::newRow("deduction lowered") << true << K1 << "80" << 280.0 << 0.0 << "";
        QTest::newRow("moved to cash") << true << K1 << "0" << 200.0 << 0.0 << "";
        QTest::newRow("the same deduction") << true << K1 << "100" << 300.0 << 0.0 << "";
        // Moving to K2 gives K1 its 100 back (200) and charges K2 55.
        QTest::newRow("moved to a card in use") << true << K2 << "55" << 200.0 << 55.0 << "";
        // Taking 0.01 more than the stored 100 from a disabled card is refused, and K1 stays at
        // 300.
        QTest::newRow("a cent more") << true << K1 << "100.01" << 300.0 << 0.0
                                     << "体检卡“8800001”已禁用，卡中扣费100.01不能超过这张体检单原来的扣费100";
        QTest::newRow("moved to another disabled card")
            << true << "8800009"
            << "0" << 300.0 << 0.0 << "没有卡号为“8800009”的正常状态的体检卡";
        // A new sheet may not use a disabled card even with deduction 0 and everything paid in
        // cash.
        QTest::newRow("a new sheet on it, all in cash")
            << false << K1 << "0" << 300.0 << 0.0 << "没有卡号为“8800001”的正常状态的体检卡";
    }
    void editOnACardDisabledSince()
    {
        QFETCH(bool, editing);
        QFETCH(QString, card);
        QFETCH(QString, deduction);
        QFETCH(double, k1Charged);
        QFETCH(double, k2Charged);
        QFETCH(QString, message);
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        // A card disabled from the start, used to show that an edit can't move onto one.
        addCard(db.main(), {"8800009", "A009", "张三", 100, 0, "禁用"});
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, usualLines());
        QCOMPARE(int(trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false).status), int(Outcome::Saved));
        // K1 is disabled only after the first save stored its sheet with kzkkje 100.
        sql::exec(db.main(), "update t_fkb set lb='禁用' where tjkh=:k", {{":k", K1}});

        // The non-edit row uses a second number, so it is a new sheet rather than a replacement.
        const QString edited = editing ? number : QStringLiteral("TJ240315010002");
        fillScratch(db.local(), edited, {{QStringLiteral("肝功能"), 1.0, 55.0}});
        // Cash covers what the deduction leaves of 55; a deduction above 55 gives a negative owed
        // amount, so the cash is 0.
        const double owed = 55 - deduction.toDouble();
        examsheet::Sheet s = paying(edited, card, "55", deduction, money::text(owed > 0 ? owed : 0));
        // The edit rows name the stored header; a new sheet names none.
        s.storedIid = editing ? examsheet::storedIid(*db.data(), number) : 0;
        const Outcome r = trySave(*db.data(), s, editing);
        if (message.isEmpty()) {
            QVERIFY2(r.status == Outcome::Saved, qPrintable(r.message));
            QVERIFY(r.replaced);
            // The sheet is re-read under its original number; it now charges the row's card with
            // the new deduction.
            QCOMPARE(storedSheet(db.main(), number)->tjkh, card);
            QCOMPARE(storedSheet(db.main(), number)->kzkkje, deduction.toDouble());
        } else {
            QCOMPARE(int(r.status), int(Outcome::Refused));
            QVERIFY2(r.message.contains(message), qPrintable(r.message));
            // A refused edit leaves the stored deduction at 100 and only the one header.
            QCOMPARE(storedSheet(db.main(), number)->kzkkje, 100.0);
            QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 1.0);
        }
        QCOMPARE(totals(db.main(), K1).zxhje, k1Charged);
        QCOMPARE(totals(db.main(), K1).ye, 500 - k1Charged);
        QCOMPARE(totals(db.main(), K2).zxhje, k2Charged);
        QCOMPARE(totals(db.main(), K2).ye, 300 - k2Charged);
        // Saving never changes a card's status: K1 stays disabled whatever the outcome.
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select lb from t_fkb where tjkh=:k", {{":k", K1}})),
                 QStringLiteral("禁用"));
    }

    void deductionUpToTheStoredBalance_data()
    {
        // recharged and charged seed K1, so its stored balance is recharged − charged; deduction
        // is typed against a total of 0.3.
        QTest::addColumn<double>("recharged");
        QTest::addColumn<double>("charged");
        QTest::addColumn<QString>("deduction");
        // A deduction equal to the whole balance of 300 is allowed.
        QTest::newRow("whole balance") << 300.0 << 0.0 << "300";
        // 100.3 - 100 leaves a balance a little below 0.3 in doubles.
        QTest::newRow("balance with residue") << 100.3 << 100.0 << "0.3";
        // The card is at −10; a deduction of 0 is still accepted, with the 0.3 paid in cash.
        QTest::newRow("deduction 0 on a card below 0") << 0.0 << 10.0 << "0";
    }
    void deductionUpToTheStoredBalance()
    {
        QFETCH(double, recharged);
        QFETCH(double, charged);
        QFETCH(QString, deduction);
        EXAMDESK_FRESH_DATABASES(db);
        // Only K1, with the row's totals; no Desk.
        addCard(db.main(), {K1, QStringLiteral("A001"), QStringLiteral("张三"), recharged, charged});
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, {{QStringLiteral("体检"), 1.0, 0.3}});
        // Cash makes up the total only when nothing comes from the card.
        const examsheet::Sheet s = paying(number, K1, "0.3", deduction, deduction == "0" ? "0.3" : "0");
        const Outcome r = trySave(*db.data(), s, false);
        QCOMPARE(int(r.status), int(Outcome::Saved));
        QCOMPARE(totals(db.main(), K1).zxhje, charged + deduction.toDouble());
    }

    void computedAmountsAreWholeCents()
    {
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        // 10.1 + 20.2 − 30.3 is not exactly zero in binary floating point, yet the change comes
        // out as "0".
        QCOMPARE(examsheet::change("10.1", "20.2", "30.3").value(), QStringLiteral("0"));
        // 0.3 − 0.1 in doubles falls just short of 0.2; the helper still returns "0.2".
        QCOMPARE(examsheet::balanceAfter("0.3", "0.1").value(), QStringLiteral("0.2"));
        // The change is stored as computed, whatever the field showed.
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, {{QStringLiteral("体检"), 1.0, 30.3}});
        examsheet::Sheet s = paying(number, K1, "30.3", "10.1", "20.2");
        // A tiny non-zero change typed into the field; the stored zlje of 0 shows the save
        // recomputes the change.
        s.change = QStringLiteral("0.00000000000000000173");
        QCOMPARE(int(trySave(*db.data(), s, false).status), int(Outcome::Saved));
        QCOMPARE(sql::number(db.main(), "select zlje from t_xhhzb where djh=:d", {{":d", number}}), 0.0);
    }

    // Another desk acting between this desk's reads and writes waits for its locks (here:
    // gives up at once); once this desk has committed, it is refused and changes nothing.
    void secondDeskWaitsAndIsThenRefused_data()
    {
        // action picks what the other desk attempts; the last two columns are the zxhje each card
        // should end with.
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("k1Charged");
        QTest::addColumn<double>("k2Charged");
        // This desk's re-save at 80 wins, so K1 ends at 300 − 100 + 80 = 280. The other desk's
        // re-save with deduction 50 is refused afterwards.
        QTest::newRow("both re-save the sheet") << "re-save" << 280.0 << 0.0;
        // Deleting the re-saved sheet afterwards is a plain delete.
        QTest::newRow("the other deletes it") << "delete" << 200.0 << 0.0;
        // This desk stores a new sheet taking 200 from K2, leaving 100. The other desk's later 200
        // from K2 is refused as exceeding the balance.
        QTest::newRow("both charge 200 of a card holding 300") << "overdraw" << 300.0 << 200.0;
    }
    void secondDeskWaitsAndIsThenRefused()
    {
        QFETCH(QString, action);
        QFETCH(double, k1Charged);
        QFETCH(double, k2Charged);
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        std::unique_ptr<Tdbhouse> other = db.secondDesk();
        // A different user id for the other desk, so its work is told apart from this desk's.
        other->CurrentUserId = QStringLiteral("02");
        // Without this, the other desk's attempt inside the hook would block on locks held by this
        // desk's open save.
        giveUpOnLocks(*other);
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, usualLines());
        QCOMPARE(int(trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false).status), int(Outcome::Saved));
        // The iid of the header the first save stored; both desks' edits name it.
        const qint64 opened = examsheet::storedIid(*db.data(), number);
        QVERIFY(opened > 0);

        // What the other desk tries, once inside this desk's save and once after it.
        const auto otherTries = [&]() -> QString {
            if (action == "delete") {
                try {
                    // A lock wait that gives up surfaces as sql::Error from the delete, mapped to
                    // "failed" like a failed save.
                    return chargelist::remove(*other, examsheet::storedIid(*other, number)) ? "deleted" : "not stored";
                } catch (const sql::Error &e) {
                    return "failed";
                }
            }
            // The overdraw case saves a new sheet under another number charging 200 of K2's 300.
            examsheet::Sheet s = action == "re-save" ? paying(number, K1, "150", "50", "100")
                                                     : paying("TJ240315020001", K2, "200", "200", "0");
            s.storedIid = opened;
            // A single scratch line worth the total, so the lines match the sheet.
            fillScratch(other->local(), s.number, {{QStringLiteral("体检"), 1.0, s.total.toDouble()}});
            const Outcome r = trySave(*other, s, action == "re-save");
            return r.status == Outcome::Saved    ? QString("saved")
                   : r.status == Outcome::Failed ? QString("failed")
                                                 : r.message;
        };
        QString inside;
        {
            // Scoped so the hook is cleared before otherTries runs again below, outside any save.
            BetweenReadAndWrite hook([&] { inside = otherTries(); });
            examsheet::Sheet s = action == "overdraw" ? paying(number, K2, "200", "200", "0")
                                                      : paying(number, K1, "80", "80", "0");
            // For overdraw this desk saves a new sheet as well, so both desks compete for K2's
            // balance rather than for the stored sheet.
            if (action == "overdraw")
                s.number = QStringLiteral("TJ240315010002");
            s.storedIid = opened;
            fillScratch(db.local(), s.number, {{QStringLiteral("体检"), 1.0, s.total.toDouble()}});
            // Only the overdraw case saves as a new sheet; the others replace the opened sheet.
            const Outcome r = trySave(*db.data(), s, action != "overdraw");
            QCOMPARE(int(r.status), int(Outcome::Saved));
            // Exactly one run: the other desk's own save inside the action met m_inside and
            // skipped the hook.
            QCOMPARE(hook.runs(), 1);
        }
        // Inside this desk's save, every kind of attempt gives up on the lock and fails.
        QCOMPARE(inside, QStringLiteral("failed"));
        const QString after = otherTries();
        if (action == "delete") {
            QCOMPARE(after, QStringLiteral("deleted"));
        } else {
            // After the commit, the other desk's re-save is told the sheet was deleted or saved
            // again by another desk, and the overdraw is told the deduction exceeds the balance.
            QVERIFY2(after.contains(action == "re-save" ? "已被其他收费台删除或重新保存" : "超过"), qPrintable(after));
        }
        QCOMPARE(totals(db.main(), K1).zxhje, k1Charged);
        QCOMPARE(totals(db.main(), K1).ye, 500 - k1Charged);
        QCOMPARE(totals(db.main(), K2).zxhje, k2Charged);
        QCOMPARE(totals(db.main(), K2).ye, 300 - k2Charged);
        if (action != "delete")
            QCOMPARE(storedSheet(db.main(), number)->kzkkje, action == "overdraw" ? 100.0 : 80.0);
        // Overdraw adds a second header, delete removes the only one, and re-save keeps one.
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), action == "overdraw" ? 2.0
                                                                         : action == "delete" ? 0.0
                                                                                              : 1.0);
    }

    // The edit form replaces only the stored sheet it loaded.
    void editReplacesOnlyTheSheetItOpened_data()
    {
        // meanwhile is what the other desk does to the opened sheet before this desk saves its
        // edit.
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("deleted, number taken by another patient's sheet") << "delete, new";
        QTest::newRow("saved again from another desk") << "re-save";
    }
    void editReplacesOnlyTheSheetItOpened()
    {
        QFETCH(QString, meanwhile);
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        std::unique_ptr<Tdbhouse> other = db.secondDesk();
        other->CurrentUserId = QStringLiteral("01");
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, usualLines());
        QCOMPARE(int(trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false).status), int(Outcome::Saved));
        // The iid this desk opened. Every meanwhile action either removes this header or replaces
        // it with a new one.
        const qint64 opened = examsheet::storedIid(*db.data(), number);

        std::optional<Stored> expected;
        if (meanwhile.startsWith("delete"))
            QVERIFY(chargelist::remove(*other, examsheet::storedIid(*other, number)));
        if (meanwhile == "delete, new") {
            fillScratch(other->local(), number, {{QStringLiteral("肝功能"), 1.0, 55.0}});
            // With the number freed, the other desk stores a new K2 sheet under the same number,
            // and it must not be renumbered.
            const Outcome r = trySave(*other, paying(number, K2, "55", "55", "0"), false);
            QCOMPARE(int(r.status), int(Outcome::Saved));
            QCOMPARE(r.number, number);
            expected = Stored{K2, 55};
        }
        if (meanwhile == "re-save") {
            fillScratch(other->local(), number, {{QStringLiteral("肝功能"), 1.0, 90.0}});
            examsheet::Sheet s = paying(number, K1, "90", "90", "0");
            // The other desk's edit names the same opened iid; it saves first and so replaces the
            // header.
            s.storedIid = opened;
            QCOMPARE(int(trySave(*other, s, true).status), int(Outcome::Saved));
            expected = Stored{K1, 90};
        }
        // Totals taken after the other desk's change, so the refusal can be shown to leave them as
        // they are.
        const Totals k1 = totals(db.main(), K1);
        const Totals k2 = totals(db.main(), K2);

        fillScratch(db.local(), number, {{QStringLiteral("血常规"), 1.0, 25.0}});
        // An edit of the opened iid taking 25 from K1; the stored header it names no longer exists
        // in any of the three rows.
        examsheet::Sheet s = paying(number, K1, "25", "25", "0");
        s.storedIid = opened;
        const Outcome r = trySave(*db.data(), s, true);
        QCOMPARE(int(r.status), int(Outcome::Refused));
        QVERIFY2(r.message.contains("体检单TJ240315010001已被其他收费台删除或重新保存"), qPrintable(r.message));
        QCOMPARE(totals(db.main(), K1), k1);
        QCOMPARE(totals(db.main(), K2), k2);
        const std::optional<Stored> now = storedSheet(db.main(), number);
        // After a plain delete no sheet is stored; otherwise the sheet the other desk left is
        // still there unchanged.
        QCOMPARE(now.has_value(), expected.has_value());
        if (now) {
            QCOMPARE(now->tjkh, expected->tjkh);
            QCOMPARE(now->kzkkje, expected->kzkkje);
        }
    }

    // The card the form looked up is charged only while it still carries the number, serial
    // and holder shown: here another desk changed it after the look-up.
    void chargesOnlyTheCardItLookedUp_data()
    {
        // meanwhile is the change the other desk makes to the looked-up card before the save;
        // saved is whether the save may still charge it.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unchanged") << "" << true;
        QTest::newRow("renumbered, the number issued to another holder") << "renumber, issue 李四" << false;
        QTest::newRow("renumbered, the number issued to a holder of the same name") << "renumber, issue 张三" << false;
        QTest::newRow("renumbered") << "renumber" << false;
        QTest::newRow("holder's name corrected") << "rename" << false;
    }
    void chargesOnlyTheCardItLookedUp()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, saved);
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        // Fills the desk's qdcty dataset with the matching cards; exactly one matches K1.
        lookups::searchCards(*db.data(), K1);
        QCOMPARE(db.data()->qdcty->count(), 1);
        // Taken from the search result, so card.iid identifies the card row the form looked up.
        const lookups::Card card = lookups::cardAt(*db.data()->qdcty, 0);
        db.data()->qdcty->close();
        QCOMPARE(card.tjkh, K1);

        std::unique_ptr<Tdbhouse> other = db.secondDesk();
        if (meanwhile.startsWith("renumber"))
            sql::exec(other->main(), "update t_fkb set tjkh='8800091', kbh='A091' where iid=:i", {{":i", card.iid}});
        if (meanwhile == "rename")
            sql::exec(other->main(), "update t_fkb set xm='张山' where iid=:i", {{":i", card.iid}});
        if (meanwhile.startsWith("renumber, issue"))
            addCard(other->main(), {K1, QStringLiteral("A001"), meanwhile.right(2), 500, 0});
        // Read by number after the changes above, so it reflects whichever card now holds K1's
        // number.
        const Totals before = totals(db.main(), K1);

        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, usualLines());
        examsheet::Sheet s = sheetFor(number, K1, "100", "60", "10");
        // Binds the charge to the looked-up row. The save charges that row only if its number,
        // serial and holder still match the sheet.
        s.cardIid = card.iid;
        const Outcome r = trySave(*db.data(), s, false);

        // Read by iid, so it follows the looked-up card even after renumbering.
        const double charged = sql::number(db.main(), "select zxhje from t_fkb where iid=:i", {{":i", card.iid}});
        if (saved) {
            QCOMPARE(int(r.status), int(Outcome::Saved));
            // 200 + 100: the unchanged card was charged the deduction.
            QCOMPARE(charged, 300.0);
            return;
        }
        QCOMPARE(int(r.status), int(Outcome::Refused));
        QCOMPARE(r.message, QStringLiteral("体检卡“8800001”（卡编号“A001”，姓名“张三”）查询之后已被其他收费台修改，"
                                           "体检单没有保存！请重新查询体检卡。"));
        QCOMPARE(r.focus, QStringLiteral("cardNo"));
        // The looked-up card was not charged, and the card now holding K1's number is untouched
        // too.
        QCOMPARE(charged, 200.0);
        QCOMPARE(totals(db.main(), K1), before);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 0.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb"), 0.0);
    }

    void refundMustReachItsCard()
    {
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        const QString number = QStringLiteral("TJ240315010001");
        fillScratch(db.local(), number, usualLines());
        // Stored with deduction 100, so K1 holds Totals{500, 300, 200}.
        QCOMPARE(int(trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false).status), int(Outcome::Saved));
        const qint64 opened = examsheet::storedIid(*db.data(), number);
        // The card's number is corrected in the card records.
        sql::exec(db.main(), "update t_fkb set tjkh='8800011' where tjkh=:k", {{":k", K1}});

        // The re-save moves the charge to K2, so it must first give the stored 100 back to the
        // card the stored sheet names.
        fillScratch(db.local(), number, {{QStringLiteral("肝功能"), 1.0, 55.0}});
        examsheet::Sheet s = paying(number, K2, "55", "55", "0");
        s.storedIid = opened;
        const Outcome r = trySave(*db.data(), s, true);
        QCOMPARE(int(r.status), int(Outcome::Refused));
        // The stored sheet's card number no longer exists, so the give-back cannot land and the
        // whole re-save is refused.
        QVERIFY2(r.message.contains("体检卡“8800001”已不存在"), qPrintable(r.message));
        // The renamed card keeps the original charge, and the stored sheet and its three lines are
        // untouched.
        QCOMPARE(totals(db.main(), "8800011"), (Totals{500, 300, 200}));
        QCOMPARE(totals(db.main(), K2), (Totals{300, 0, 300}));
        QCOMPARE(storedSheet(db.main(), number)->kzkkje, 100.0);
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", number), 3.0);
    }

    // While another desk keeps taking the number a new sheet is about to be stored under,
    // the sheet takes the next free one, however often that happens.
    void newSheetAlwaysFindsAFreeNumber()
    {
        // Relies on the other desk being able to commit a sheet while this desk's save sits
        // between its reads and writes.
        EXAMDESK_FRESH_DATABASES(db);
        if (db.engine() == Dialect::Engine::SQLite)
            QSKIP("on SQLite the number is checked under the write lock: no other desk can store one meanwhile "
                  "(twoDesksSavingTheSameNewNumber shows the renumbering)");
        Desk desk(db);
        std::unique_ptr<Tdbhouse> other = db.secondDesk();
        other->CurrentUserId = QStringLiteral("01");
        FakeDesktop fake;
        const QString number = NextChargeDocNo(*db.data());
        QStringList taken;
        // Five runs: each time this desk's save reaches its writes, the other desk first stores a
        // sheet under the next number, which forces this desk to try the following one.
        BetweenReadAndWrite hook(
            [&] {
                const QString next = NextChargeDocNo(*other);
                fillScratch(other->local(), next, {{QStringLiteral("肝功能"), 1.0, 55.0}});
                // Each of the five sheets takes 5 from K2, so K2 ends at 5 × 5 = 25.
                const Outcome r = trySave(*other, paying(next, K2, "5", "5", "0"), false);
                QCOMPARE(int(r.status), int(Outcome::Saved));
                taken << r.number;
            },
            5);
        fillScratch(db.local(), number, usualLines());
        const Outcome r = trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false);
        QCOMPARE(int(r.status), int(Outcome::Saved));
        QCOMPARE(hook.runs(), 5);
        QCOMPARE(taken.size(), 5);
        // The first number taken is the one this desk started with.
        QCOMPARE(taken.first(), number);
        QCOMPARE(r.renumberedFrom, number);
        // Numbers ending 0001 to 0005 were taken by the other desk, so this desk's sheet lands on
        // 0006.
        QCOMPARE(r.number, number.left(10) + QStringLiteral("0006"));
        // This desk's sheet is still charged once: 200 + 100 = 300.
        QCOMPARE(totals(db.main(), K1).zxhje, 300.0);
        QCOMPARE(totals(db.main(), K2).zxhje, 25.0);
    }

    // The insert of a new sheet meets the number's unique key, and when the save tries again
    // the sheet it met is gone (here the other sheet is written by the attempt's own
    // connection, so it leaves with the rolled-back attempt, as if another desk had deleted
    // it): the sheet is saved under its number as if nothing had happened, never with the
    // key's own message.
    void newSheetMeetingTheNumberKeyOfASheetGoneSince()
    {
        // The header inserted in the hook uses this desk's own main connection, so it is rolled
        // back with the attempt that meets it.
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        FakeDesktop fake;
        const QString number = NextChargeDocNo(*db.data());
        // Runs once, inside the first attempt; the retry finds the number free again.
        BetweenReadAndWrite hook([&] {
            sql::exec(db.main(), "insert into t_xhhzb (djh, tjkh, kzkkje) values (:d, :k, 0)",
                      {{":d", number}, {":k", K2}});
        });
        fillScratch(db.local(), number, usualLines());
        const Outcome r = trySave(*db.data(), sheetFor(number, K1, "100", "60", "10"), false);
        QVERIFY2(r.status == Outcome::Saved, qPrintable(r.message));
        QCOMPARE(hook.runs(), 1);
        // Kept its number: the clash is not treated as another desk taking it.
        QCOMPARE(r.number, number);
        QVERIFY(r.renumberedFrom.isEmpty());
        // One header and three lines in all: nothing from the rolled-back attempt, including the
        // inserted K2 header, remains.
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 1.0);
        QCOMPARE(storedSheet(db.main(), number)->tjkh, K1);
        QCOMPARE(count(db.main(), "select count(*) from t_xhmxb where djh=:djh", number), 3.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb"), 3.0);
        QCOMPARE(totals(db.main(), K1), (Totals{500, 300, 200}));
        // K2 was never charged, since the inserted header carried no deduction and was rolled
        // back.
        QCOMPARE(totals(db.main(), K2), (Totals{300, 0, 300}));
    }

    void chargeMustReachANormalCard_data()
    {
        // Each card number fails to match a normal card row, so the refusal must name it as typed.
        QTest::addColumn<QString>("card");
        QTest::newRow("disabled card") << "8800009";
        QTest::newRow("unknown card") << "8899999";
        // The trailing blank is not trimmed away, so the number does not match K1.
        QTest::newRow("number with a trailing blank") << "8800001 ";
    }
    void chargeMustReachANormalCard()
    {
        QFETCH(QString, card);
        EXAMDESK_FRESH_DATABASES(db);
        Desk desk(db);
        // A disabled card with a balance of 100, used by the first row.
        addCard(db.main(), {"8800009", "A009", "王五", 100, 0, "禁用"});
        fillScratch(db.local(), "TJ240315010001", usualLines());
        const Outcome r = trySave(*db.data(), sheetFor("TJ240315010001", card, "100", "60", "10"), false);
        QCOMPARE(int(r.status), int(Outcome::Refused));
        // The refusal message quotes the card number the sheet carried, trailing blank included.
        QVERIFY(r.message.contains(card));
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhhzb"), 0.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from t_xhmxb"), 0.0);
        QCOMPARE(totals(db.main(), "8800009"), (Totals{100, 0, 100}));
        QCOMPARE(totals(db.main(), K1), (Totals{500, 200, 300}));
    }

    void requiredFields_data()
    {
        // filled lists which of the four required fields are set; message and focus describe the
        // first missing one.
        QTest::addColumn<QStringList>("filled");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("nothing") << QStringList{} << "日期不能为空！" << QString("date");
        QTest::newRow("date") << QStringList{"date"} << "体检卡号不能为空！" << QString("cardNo");
        // A card number of spaces only counts as empty.
        QTest::newRow("blank card") << QStringList{"date", "blank card"} << "体检卡号不能为空！" << QString("cardNo");
        QTest::newRow("date, card") << QStringList{"date", "card"} << "卡编号不能为空！" << QString("serial");
        // A missing name is reported with focus on the card number field, not on a name field.
        QTest::newRow("no name") << QStringList{"date", "card", "serial"} << "姓名不能为空！" << QString("cardNo");
        QTest::newRow("all") << QStringList{"date", "card", "serial", "name"} << QString() << QString("");
    }
    void requiredFields()
    {
        QFETCH(QStringList, filled);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Checks only the required fields through examsheet::missingField; no database or save is
        // involved.
        examsheet::Sheet s;
        s.date = filled.contains("date") ? "2024-03-15" : "";
        s.cardNo = filled.contains("card") ? "8800001" : filled.contains("blank card") ? "  " : "";
        s.serial = filled.contains("serial") ? "A001" : "";
        s.name = filled.contains("name") ? "张三" : "";
        const auto problem = examsheet::missingField(s);
        QCOMPARE(problem.has_value(), !message.isEmpty());
        if (problem) {
            QCOMPARE(problem->message(), message);
            QCOMPARE(problem->field(), focus);
        }
    }

    void moneyChain_data()
    {
        // after is the expected balanceAfter(balance, deduction) and change is the expected
        // change(deduction, cash, total); an empty expectation means no value.
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("deduction");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("change");
        // 80 − 80 = 0 left on the card; 80 + 30 − 100 = 10 change.
        QTest::newRow("balance used up") << "100"
                                         << "80"
                                         << "80"
                                         << "30"
                                         << "0"
                                         << "10";
        // 80 − 120 = −40: the card may go below zero; 120 + 0 − 100 = 20 change.
        QTest::newRow("card goes negative") << "100"
                                            << "80"
                                            << "120"
                                            << "0"
                                            << "-40"
                                            << "20";
        // 500 − 100 = 400; 100 + 20 − 150 = −30: a shortfall comes out as a negative change.
        QTest::newRow("cash short") << "150"
                                    << "500"
                                    << "100"
                                    << "20"
                                    << "400"
                                    << "-30";
        QTest::newRow("decimals exact") << "0.3"
                                        << "0.3"
                                        << "0.1"
                                        << "0.2"
                                        << "0.2"
                                        << "0";
        // An empty deduction counts as 0, so 66.7 stays; an empty total and cash make the change
        // 0.
        QTest::newRow("empty counts 0") << ""
                                        << "66.7"
                                        << ""
                                        << ""
                                        << "66.7"
                                        << "0";
        // Blanks are trimmed: 20 − 5 = 15 and 5 + 5 − 10 = 0.
        QTest::newRow("blanks around") << "10"
                                       << " 20 "
                                       << "5 "
                                       << " 5"
                                       << "15"
                                       << "0";
        // Bad cash affects only the change; the balance after still computes to 0.
        QTest::newRow("cash not a number") << "100"
                                           << "80"
                                           << "80"
                                           << "abc"
                                           << "0"
                                           << "";
        // A bad deduction enters both results, so neither has a value.
        QTest::newRow("deduction not a number") << "100"
                                                << "80"
                                                << "8,0"
                                                << "30"
                                                << ""
                                                << "";
        QTest::newRow("total not a number") << "1e"
                                            << "80"
                                            << "80"
                                            << "30"
                                            << "0"
                                            << "";
    }
    void moneyChain()
    {
        QFETCH(QString, total);
        QFETCH(QString, balance);
        QFETCH(QString, deduction);
        QFETCH(QString, cash);
        QFETCH(QString, after);
        QFETCH(QString, change);
        // value_or maps "no value" to an empty string, which is what the empty expected strings
        // mean.
        QCOMPARE(examsheet::balanceAfter(balance, deduction).value_or(QString()), after);
        QCOMPARE(examsheet::change(deduction, cash, total).value_or(QString()), change);
    }

    void cardSearch_data()
    {
        // text is the search text; found is the expected tjkh of each result, in result order.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // "1301" matches by number and "2001" by its serial "1399". "2002" matches because its
        // name contains "13", and "2003" because its phone contains "6613". "3130" only contains
        // "13", so it doesn't match.
        QTest::newRow("number or serial starts, name or phone contains")
            << "13" << QStringList{"1301", "2001", "2002", "2003"};
        QTest::newRow("letters in any case") << "ab" << QStringList{"AB77"};
        QTest::newRow("name") << "小明" << QStringList{"2002"};
        QTest::newRow("nothing") << "999" << QStringList{};
        // The disabled card 1302 is left out even of the full list.
        QTest::newRow("empty lists every normal card")
            << "" << QStringList{"1301", "2001", "2002", "2003", "3130", "AB77"};
    }
    void cardSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        EXAMDESK_FRESH_DATABASES(db);
        // Only number, serial and name are given; other fields take addCard's defaults, and a
        // status is set explicitly only where a card is disabled.
        addCard(db.main(), {"1301", "X1", "甲"});
        addCard(db.main(), {"1302", "X2", "乙", 0, 0, "禁用"});
        addCard(db.main(), {"2001", "1399", "丙"});
        addCard(db.main(), {"2002", "X3", "王13小明"});
        addCard(db.main(), {"2003", "X4", "丁", 0, 0, "正常", "0591-6613"});
        addCard(db.main(), {"3130", "X5", "戊"});
        addCard(db.main(), {"AB77", "X6", "己"});
        lookups::searchCards(*db.data(), text);
        QStringList got;
        // Reads the tjkh of each row of qdcty, the dataset searchCards filled.
        for (int r = 0; r < db.data()->qdcty->count(); ++r)
            got << db.data()->qdcty->value(r, "tjkh").toString();
        QCOMPARE(got, found);
    }

    void itemSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("name contains") << "常规" << QStringList{"尿常规", "血常规"};
        // "CG" matches the lowercase mnemonics xcg and ncg, so the mnemonic match ignores case.
        QTest::newRow("mnemonic, any case") << "CG" << QStringList{"尿常规", "血常规"};
        // "tc" matches the package's mnemonic rztjtc.
        QTest::newRow("package too") << "tc" << QStringList{"入职体检套餐"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
        QTest::newRow("everything") << "" << QStringList{"尿常规", "入职体检套餐", "血常规"};
    }
    void itemSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        EXAMDESK_FRESH_DATABASES(db);
        addItem(db.main(), "血常规", "xcg", 25);
        addItem(db.main(), "尿常规", "ncg", 15);
        // The only item passed the extra argument, which makes it the package row.
        addItem(db.main(), "入职体检套餐", "rztjtc", 60, "是套餐");
        lookups::searchItems(*db.data(), text);
        QStringList got;
        for (int r = 0; r < db.data()->qdcty->count(); ++r)
            got << db.data()->qdcty->value(r, "tjmc").toString();
        QCOMPARE(got, found);
        // With no search text, openAllItems is checked as well: it returns the same three rows,
        // with the same item first.
        if (text.isEmpty()) {
            lookups::openAllItems(*db.data());
            QCOMPARE(db.data()->qdcty->count(), 3);
            QCOMPARE(db.data()->qdcty->value(0, "tjmc").toString(), QStringLiteral("尿常规"));
        }
    }
};

// Generates main(), which creates the application object and runs every private slot of
// TestExamSheet.
QTEST_MAIN(TestExamSheet)
#include "test_examsheet.moc"
