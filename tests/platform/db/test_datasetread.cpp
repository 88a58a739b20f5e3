/*
 * Checks that a Dataset reads what a plain QSqlQuery reads for the same statement and parameters:
 * the same field names, row count, value types, nulls and values. It also checks that the Dataset
 * fails as the plain query fails. One set of test databases serves the whole class: initTestCase
 * seeds rows with Chinese text, quotes, empty and null values, negative and large amounts, and
 * dates, and each test reads them. Lock waits and lost links are tested on PostgreSQL only.
 */
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QSqlRecord>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The failure of a statement, or none.
std::unique_ptr<sql::Error> failureOf(const std::function<void()> &statement)
{
    try {
        statement();
    } catch (const sql::Error &e) {
        return std::make_unique<sql::Error>(e);
    }
    return nullptr;
}

bool onPostgres()
{
    return TestDatabases::requestedEngine() == Dialect::Engine::PostgreSQL;
}

} // namespace

// A list reads the same values as a plain query of the same statement gives, whichever way
// the engine's rows reach it, and fails as a plain query fails.
class TestDatasetRead : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EXAMDESK_REQUIRE_DATABASE();
        // Rows committed here or by later tests stay for the tests that follow.
        m_db = std::make_unique<TestDatabases>();
        QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
        const QSqlDatabase db = m_db->main();
        // Full-width parentheses in the name, an empty bzsm and a true flag.
        sql::exec(
            db, "insert into t_jcxmb (tjmc, pyzjh, je, lb, bzsm, sfxz) values (:m, :p, :je, :lb, :bz, :x)",
            {{":m", "血常规（五分类）"}, {":p", "XCG"}, {":je", 12.34}, {":lb", "项目"}, {":bz", ""}, {":x", true}});
        // An extended-plane character and both kinds of quote, null texts, a negative amount, and
        // a tab and newline in bzsm.
        sql::exec(db, "insert into t_jcxmb (tjmc, pyzjh, je, lb, bzsm, sfxz) values (:m, :p, :je, :lb, :bz, :x)",
                  {{":m", "B超 𠀀 \"引号\" 'x'"},
                   {":p", QString()},
                   {":je", -0.01},
                   {":lb", QString()},
                   {":bz", "a\tb\nc"},
                   {":x", false}});
        // A row with only a null tjmc, so the other columns take their defaults.
        sql::exec(db, "insert into t_jcxmb (tjmc) values (null)");
        // ye is 1e15 - 0.1, a large amount whose last decimal must survive the read.
        sql::exec(db,
                  "insert into t_fkb (tjkh, kbh, xm, bkrq, zczje, zxhje, ye) values (:k, :b, :x, :d, 1e15, 0.1, :ye)",
                  {{":k", "8800001"}, {":b", "K1"}, {":x", "张三"}, {":d", QDate(2025, 2, 28)}, {":ye", 1e15 - 0.1}});
        // The first day of the era as a date.
        sql::exec(db, "insert into t_fkb (tjkh, bkrq) values (:k, :d)", {{":k", "8800002"}, {":d", QDate(1, 1, 1)}});
        sql::exec(db, "insert into t_fkb (tjkh) values ('8800003')");
        // A decimal with four fraction digits.
        sql::exec(db, "update userk set yfjejx = 1234.5678 where dm = 'admin'");
    }
    void cleanupTestCase() { m_db.reset(); }

    void readsWhatAPlainQueryReads_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantMap>("params");
        QTest::newRow("texts, Chinese, quotes, empty and null")
            << "select tjmc, pyzjh, lb, bzsm from t_jcxmb order by iid" << QVariantMap();
        QTest::newRow("whole numbers") << "select iid, iid - 100 as below from t_jcxmb order by iid" << QVariantMap();
        QTest::newRow("money, negative, large, null") << "select je, zczje, zxhje, ye from t_jcxmb left join t_fkb on "
                                                         "t_fkb.iid = t_jcxmb.iid order by t_jcxmb.iid"
                                                      << QVariantMap();
        QTest::newRow("flags") << "select sfxz from t_jcxmb order by iid" << QVariantMap();
        QTest::newRow("dates, first of the era, null") << "select bkrq, tjkh from t_fkb order by iid" << QVariantMap();
        QTest::newRow("decimal") << "select dm, yfjejx from userk order by dm" << QVariantMap();
        QTest::newRow("counts and sums")
            << "select count(*) as n, -count(*) as m, sum(iid) as s, sum(je) as t from t_jcxmb" << QVariantMap();
        QTest::newRow("expressions")
            << "select tjkh || '号' as t, coalesce(xm, '') as x, 1 as one from t_fkb order by iid" << QVariantMap();
        QTest::newRow("text, date and number parameters")
            << "select tjkh, bkrq from t_fkb where (tjkh = :k or bkrq >= :d or iid = :i) and zxhje < :z order by iid"
            << QVariantMap{{":k", "8800002"}, {":d", QDate(2025, 1, 1)}, {":i", 3}, {":z", 0.5}};
        QTest::newRow("a parameter used twice, Chinese")
            << "select tjmc from t_jcxmb where tjmc = :m or tjmc like :m order by iid"
            << QVariantMap{{":m", "血常规（五分类）"}};
        QTest::newRow("null parameters") << "select count(*) as n from t_fkb where tjkh = :k or bkrq = :d"
                                         << QVariantMap{{":k", QString()}, {":d", QDate()}};
        // The placeholder-like text inside quotes must not be bound.
        QTest::newRow("a placeholder-like text in quotes")
            << "select tjkh, ':k ?' as q from t_fkb where tjkh = :k" << QVariantMap{{":k", "8800001"}};
        // 25,000 generated rows, with every seventh c null.
        QTest::newRow("many rows, columns read side by side")
            << "with recursive s(g) as (select 1 union all select g + 1 from s where g < 25000)"
               " select g, '号' || g as t, g * 0.5 as h, case when g % 7 = 0 then null else '有' end as c from s"
            << QVariantMap();
        QTest::newRow("no row") << "select tjmc, je, sfxz from t_jcxmb where 1 = 0" << QVariantMap();
    }
    void readsWhatAPlainQueryReads()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantMap, params);
        Dataset list(QStringLiteral("list"));
        list.open(m_db->main(), statement, params);
        QSqlQuery q = sql::exec(m_db->main(), statement, params);
        const QSqlRecord record = q.record();
        // The field names match in count and in order.
        QCOMPARE(list.fieldNames().size(), record.count());
        for (int i = 0; i < record.count(); ++i)
            QCOMPARE(list.fieldNames().at(i), record.fieldName(i));
        int row = 0;
        while (q.next()) {
            // The list has at least as many rows as the plain query has given so far.
            QVERIFY(row < list.count());
            for (int i = 0; i < record.count(); ++i) {
                const QVariant plain = q.value(i);
                const QVariant read = list.value(row, i);
                const QString where = QStringLiteral("row %1, %2: %3 against %4")
                                          .arg(row)
                                          .arg(record.fieldName(i))
                                          .arg(QDebug::toString(read), QDebug::toString(plain));
                // On SQLite a null takes its column's type in the list.
                if (!plain.isNull() || onPostgres())
                    QVERIFY2(read.metaType() == plain.metaType(), qPrintable(where));
                QVERIFY2(read.isNull() == plain.isNull(), qPrintable(where));
                // Values must be equal, or both null.
                QVERIFY2(read == plain || (read.isNull() && plain.isNull()), qPrintable(where));
            }
            ++row;
        }
        // The list holds no rows beyond the plain query's.
        QCOMPARE(list.count(), row);
    }

    // Chinese texts of every width, and the extended planes, come back as stored.
    void chineseTextComesBackAsStored()
    {
        const QString text = QStringLiteral("张三丰·体检 B超 𠀀𪚥 ①② ＡＢ ä é");
        sql::exec(m_db->main(), "update t_fkb set xm = :x where tjkh = '8800002'", {{":x", text}});
        Dataset list(QStringLiteral("list"));
        list.open(m_db->main(), "select xm from t_fkb where tjkh = :k", {{":k", "8800002"}});
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.value(0, 0).toString(), text);
    }

    // The list reads on the connection's own session: inside its open transaction.
    void readsInsideTheOpenTransaction()
    {
        sql::Transaction t(m_db->main());
        sql::exec(m_db->main(), "insert into t_fkb (tjkh) values ('8800009')");
        Dataset list(QStringLiteral("list"));
        list.open(m_db->main(), "select tjkh from t_fkb where tjkh = :k", {{":k", "8800009"}});
        QCOMPARE(list.count(), 1);
        // t rolls back: the row was never stored.
    }

    // A failure at the first row, or after many rows came: the list stays closed and the
    // connection reads the next list.
    void failsAsAPlainQueryFails_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("at the first row")
            << (onPostgres() ? QStringLiteral("select 1 / (iid - iid) as x from t_jcxmb")
                             : QStringLiteral("select abs(-9223372036854775807 - 1) as x from t_jcxmb"));
        // The same failures, at row 30,000 of 40,000.
        QTest::newRow("after 30,000 rows")
            << (onPostgres()
                    ? QStringLiteral("select g, 1 / (30000 - g) as x from generate_series(1, 40000) as g")
                    : QStringLiteral("with recursive s(g) as (select 1 union all select g + 1 from s where g < "
                                     "40000) select g, case when g = 30000 then abs(-9223372036854775807 - "
                                     "1) end as x from s"));
    }
    void failsAsAPlainQueryFails()
    {
        QFETCH(QString, statement);
        Dataset list(QStringLiteral("list"));
        const auto read = failureOf([&] { list.open(m_db->main(), statement); });
        // The plain query fetches every row, then checkFetched raises a failure that came
        // mid-fetch.
        const auto plain = failureOf([&] {
            QSqlQuery q = sql::exec(m_db->main(), statement);
            while (q.next()) {}
            sql::checkFetched(q);
        });
        QVERIFY(read && plain);
        QCOMPARE(read->message(), plain->message());
        QCOMPARE(read->nativeCode(), plain->nativeCode());
        // Both failures are classed as Refused.
        QCOMPARE(read->cause(), sql::Error::Cause::Refused);
        QVERIFY(!list.isOpen());
        QCOMPARE(list.count(), 0);
        // The connection still works: t_fkb has its three seeded rows, since the transaction test
        // rolled its row back.
        list.open(m_db->main(), "select tjkh from t_fkb order by iid");
        QCOMPARE(list.count(), 3);
    }

    // A row another desk holds: the wait is bounded and reads as a lock wait.
    void lockWaitReadsAsOne()
    {
        if (!onPostgres())
            QSKIP("SQLite has no row locks to wait for");
        std::unique_ptr<Tdbhouse> other = m_db->secondDesk();
        // The other desk's open transaction holds a row lock on 8800001.
        sql::Transaction held(other->main());
        sql::exec(other->main(), "update t_fkb set xm = xm where tjkh = '8800001'");
        // Waits 100 ms at most for the lock.
        sql::direct(m_db->main(), "set lock_timeout = 100");
        Dataset list(QStringLiteral("list"));
        const auto error = failureOf([&] {
            list.open(m_db->main(), "select xm from t_fkb where tjkh = :k for update", {{":k", "8800001"}});
        });
        // The timeout is reset before the checks, so a failing check does not leave it set for
        // later tests.
        sql::direct(m_db->main(), "reset lock_timeout");
        QVERIFY(error);
        QVERIFY(error->lockWait());
        QCOMPARE(error->message(), sql::lockWaitMessage());
        // 55P03 is PostgreSQL's lock_not_available state.
        QCOMPARE(error->nativeCode(), QStringLiteral("55P03"));
    }

    // The session ends while the list's statement runs, before any row or after many: the
    // link is reported lost, the desk reconnects, and the next list reads again.
    void lostLinkIsReportedAndRecovered_data()
    {
        QTest::addColumn<QString>("statement");
        // The session ends itself, either before any row or at row 30,000.
        QTest::newRow("before any row") << QStringLiteral("select pg_terminate_backend(pg_backend_pid()) as gone");
        QTest::newRow("after 30,000 rows")
            << QStringLiteral("select g, case when g = 30000 then pg_terminate_backend(pg_backend_pid()) end as gone"
                              " from generate_series(1, 40000) as g");
    }
    void lostLinkIsReportedAndRecovered()
    {
        if (!onPostgres())
            QSKIP("an embedded file has no connection to lose");
        QFETCH(QString, statement);
        Dataset list(QStringLiteral("list"));
        const auto error = failureOf([&] { list.open(m_db->main(), statement); });
        QVERIFY(error);
        QVERIFY(!list.isOpen());
        QCOMPARE(list.count(), 0);
        QVERIFY(error->connectionLost());
        // The message carries the reconnect notice the test looks for.
        QVERIFY2(error->message().contains(QStringLiteral("现已重新连接")), qPrintable(error->message()));
        // The desk is connected again, and the next list reads the three t_fkb rows.
        QVERIFY(m_db->data()->isMainConnected());
        list.open(m_db->main(), "select tjkh from t_fkb order by iid");
        QCOMPARE(list.count(), 3);
    }

private:
    std::unique_ptr<TestDatabases> m_db;
};

QTEST_MAIN(TestDatasetRead)
#include "test_datasetread.moc"
