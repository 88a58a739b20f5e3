/*
 * Tests the document-number helpers against a fresh database and a FakeDesktop clock.
 * NextChargeDocNo and NextRepaymentDocNo read the numbers stored for the current day and
 * CurrentUserId and return the next one. They throw sql::Error when no number can be formed.
 * FreeDocNo keeps a shown number unless a callback reports it taken. StoreUnderFreeDocNo repeats a
 * store callback while a clash predicate accepts the error. store() puts numbers straight into the
 * tables the generators read.
 */
#include "common/docno.h"
#include "platform/db/sql.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QtTest>

namespace {

void store(const TestDatabases &db, bool repayment, const QString &number)
{
    // Repayment numbers go to x_hkb.zddh and charge numbers to t_xhhzb.djh; no other column of the
    // row is filled.
    sql::exec(db.main(),
              repayment ? QStringLiteral("insert into x_hkb (zddh) values (:n)")
                        : QStringLiteral("insert into t_xhhzb (djh) values (:n)"),
              {{":n", number}});
}

} // namespace

// Numbers are computed on 10 December 2026 by the fake desktop's clock.
class TestDocNo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void nextNumber_data()
    {
        QTest::addColumn<bool>("repayment");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("expected");

        // A charge number is "TJ", the date as yyMMdd, the user id and a four-digit sequence; the
        // first of a day ends in 0001.
        QTest::newRow("first sheet of the day") << false << "01" << QStringList() << "TJ261210010001";
        // The highest stored sequence counts, not the last stored: 0041 and 0007 give 0042.
        QTest::newRow("sheet after 0041")
            << false << "01" << QStringList{"TJ261210010041", "TJ261210010007"} << "TJ261210010042";
        QTest::newRow("other days and ids ignored")
            << false << "01" << QStringList{"TJ261209019999", "TJ261211010005", "TJ261210020003"} << "TJ261210010001";
        QTest::newRow("id of one Chinese character")
            << false << "甲" << QStringList{"TJ261210甲0041", "TJ261210乙0050"} << "TJ261210甲0042";
        // With id "1", a number of the day has 13 characters, so the 14-character TJ261210100050
        // is not read as id 1 with a longer sequence.
        QTest::newRow("shorter id ignores a longer one")
            << false << "1" << QStringList{"TJ261210100050"} << "TJ26121010001";
        // The underscore in the id matches only itself, so TJ2612100a0041 does not count for id
        // 0_.
        QTest::newRow("wildcard in the id is literal")
            << false << "0_" << QStringList{"TJ2612100a0041"} << "TJ2612100_0001";
        // A repayment number is "HK", yyMMdd, the id and a five-digit sequence; the two literals
        // join to HK2612100100001.
        QTest::newRow("first repayment of the day") << true << "01" << QStringList()
                                                    << "HK26121001"
                                                       "00001";
        // Only the first stored number has both the day 261210 and the id 01, so its 00001 leads
        // to 00002.
        QTest::newRow("repayment after 00001")
            << true << "01" << QStringList{"HK2612100100001", "HK2612100200009", "HK2612090100003"}
            << "HK2612100100002";
    }
    void nextNumber()
    {
        QFETCH(bool, repayment);
        QFETCH(QString, userId);
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        FakeDesktop desk;
        desk.clock = QDateTime(QDate(2026, 12, 10), QTime(9, 0));
        EXAMDESK_FRESH_DATABASES(db);
        for (const QString &number : stored)
            store(db, repayment, number);
        // CurrentUserId is set after the rows are stored and before the number is asked for.
        db.data()->CurrentUserId = userId;
        QCOMPARE(repayment ? NextRepaymentDocNo(*db.data()) : NextChargeDocNo(*db.data()), expected);
    }

    void refusesWhatItCannotNumber_data()
    {
        QTest::addColumn<bool>("repayment");
        QTest::addColumn<QString>("stored");
        // A stored sequence that is not all digits, or one already at 9999 for charges or 99999
        // for repayments, makes the call throw instead of returning a number.
        QTest::newRow("sequence not a number") << false << "TJ26121001004a";
        QTest::newRow("sheets of the day used up") << false << "TJ261210019999";
        QTest::newRow("repayments of the day used up") << true << "HK2612100199999";
    }
    void refusesWhatItCannotNumber()
    {
        QFETCH(bool, repayment);
        QFETCH(QString, stored);
        FakeDesktop desk;
        desk.clock = QDateTime(QDate(2026, 12, 10), QTime(9, 0));
        EXAMDESK_FRESH_DATABASES(db);
        store(db, repayment, stored);
        db.data()->CurrentUserId = QStringLiteral("01");
        QVERIFY_THROWS_EXCEPTION(sql::Error, repayment ? NextRepaymentDocNo(*db.data()) : NextChargeDocNo(*db.data()));
    }

    void freeNumber_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("expected");
        // FreeDocNo returns the shown number unless the taken callback reports it used. An empty
        // shown number goes straight to next, even when taken is false.
        QTest::newRow("shown and free") << "TJ261210010007" << false << "TJ261210010007";
        QTest::newRow("shown but taken") << "TJ261210010007" << true << "TJ261210010008";
        QTest::newRow("none shown") << "" << false << "TJ261210010008";
    }
    void freeNumber()
    {
        QFETCH(QString, shown);
        QFETCH(bool, taken);
        QFETCH(QString, expected);
        const QString next = QStringLiteral("TJ261210010008");
        // The taken callback ignores its argument, and next always returns the ...0008 number.
        QCOMPARE(FreeDocNo(
                     shown, [&](const QString &) { return taken; }, [&] { return next; }),
                 expected);
    }

    // A save is repeated only for a number another desk took, from the number it tried,
    // and only so often; any other error ends it at once.
    void retriesOnlyATakenNumber_data()
    {
        QTest::addColumn<int>("clashes"); // attempts that meet a taken number before one stores
        QTest::addColumn<bool>("connectionLost");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored at once") << 0 << false << 1 << true;
        QTest::newRow("two numbers taken meanwhile") << 2 << false << 3 << true;
        // DocNoAttempts caps the tries; after the last one the error propagates and nothing is
        // stored.
        QTest::newRow("taken every time") << 1000 << false << DocNoAttempts << false;
        // With the second sql::Error argument true, the store ends after one attempt even though
        // clash would accept the error.
        QTest::newRow("link lost") << 1 << true << 1 << false;
    }
    void retriesOnlyATakenNumber()
    {
        QFETCH(int, clashes);
        QFETCH(bool, connectionLost);
        QFETCH(int, attempts);
        QFETCH(bool, stored);
        int tried = 0;
        QStringList given;
        // Each attempt records the number it is handed and writes N1, N2, ... back through the
        // reference. It throws a "unique" error while tried is at most clashes, so given shows
        // which number each retry starts from.
        const auto attempt = [&](QString &number) {
            given << number;
            number = QStringLiteral("N%1").arg(++tried);
            if (tried <= clashes)
                throw sql::Error(QStringLiteral("unique"), connectionLost);
            return number;
        };
        // An error counts as a clash only when its message is "unique" and the number passed is
        // the one the latest attempt wrote.
        const auto clash = [&](const sql::Error &e, const QString &number) {
            return e.message() == QLatin1String("unique") && number == QStringLiteral("N%1").arg(tried);
        };
        bool ok = false;
        try {
            const QString number = StoreUnderFreeDocNo(QStringLiteral("N0"), attempt, clash);
            // The returned number is the one the successful attempt wrote, for example N3 after
            // two clashes.
            QCOMPARE(number, QStringLiteral("N%1").arg(tried));
            ok = true;
        } catch (const sql::Error &) {}
        QCOMPARE(ok, stored);
        QCOMPARE(tried, attempts);
        // The first attempt gets the number passed in, N0, and attempt i+1 gets the Ni that
        // attempt i wrote.
        QCOMPARE(given.first(), QStringLiteral("N0"));
        for (int i = 1; i < given.size(); ++i)
            QCOMPARE(given.at(i), QStringLiteral("N%1").arg(i));
        // Another error is never repeated.
        tried = 0;
        QVERIFY_THROWS_EXCEPTION(sql::Error, StoreUnderFreeDocNo(
                                                 QStringLiteral("N0"),
                                                 [&](QString &) -> QString {
                                                     ++tried;
                                                     throw sql::Error(QStringLiteral("other"));
                                                 },
                                                 clash));
        // Exactly one attempt is made: the "other" error fails clash and is rethrown at once.
        QCOMPARE(tried, 1);
    }
};

// No widgets are built here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestDocNo)
#include "test_docno.moc"
