#include "common/docno.h"
#include "platform/db/sql.h"
#include "support/fakedesktop.h"
#include "support/testdb.h"

#include <QtTest>

namespace {

void store(const TestDatabases &db, bool repayment, const QString &number)
{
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

        QTest::newRow("first sheet of the day") << false << "01" << QStringList() << "TJ261210010001";
        QTest::newRow("sheet after 0041")
            << false << "01" << QStringList{"TJ261210010041", "TJ261210010007"} << "TJ261210010042";
        QTest::newRow("other days and ids ignored")
            << false << "01" << QStringList{"TJ261209019999", "TJ261211010005", "TJ261210020003"} << "TJ261210010001";
        QTest::newRow("id of one Chinese character")
            << false << "甲" << QStringList{"TJ261210甲0041", "TJ261210乙0050"} << "TJ261210甲0042";
        QTest::newRow("shorter id ignores a longer one")
            << false << "1" << QStringList{"TJ261210100050"} << "TJ26121010001";
        QTest::newRow("wildcard in the id is literal")
            << false << "0_" << QStringList{"TJ2612100a0041"} << "TJ2612100_0001";
        QTest::newRow("first repayment of the day") << true << "01" << QStringList()
                                                    << "HK26121001"
                                                       "00001";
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
        db.data()->CurrentUserId = userId;
        QCOMPARE(repayment ? NextRepaymentDocNo(*db.data()) : NextChargeDocNo(*db.data()), expected);
    }

    void refusesWhatItCannotNumber_data()
    {
        QTest::addColumn<bool>("repayment");
        QTest::addColumn<QString>("stored");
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
};

QTEST_GUILESS_MAIN(TestDocNo)
#include "test_docno.moc"
