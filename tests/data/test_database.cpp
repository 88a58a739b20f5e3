/*
 * Checks the schema, the sql helper functions, password hashing, the host check and the connection
 * handling of Tdbhouse against real databases. Each slot that touches tables opens with
 * EXAMDESK_FRESH_DATABASES(db). It then counts rows as if only the seed and its own inserts exist,
 * reaching the two databases through db.main() and db.local(), the data module through db.data()
 * and the settings through db.settings(). Data-driven slots pair a _data slot, which adds named
 * rows, with the slot of the same stem, which reads each row's columns with QFETCH.
 */
#include "data/dbhouse.h"
#include "data/password.h"
#include "platform/db/connection.h"
#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    // Qt runs this once before any other slot, so every test below depends on what the macro
    // requires.
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void everyTableIsThere_data()
    {
        QTest::addColumn<QString>("table");
        // One row per table, named after the table, so a failure names the table that could not be
        // queried.
        for (const char *t : {"t_fkb",     "t_kwhb", "t_czb", "t_xhhzb", "t_xhmxb", "t_jcxmb",  "t_tchzb", "t_tcmxb",
                              "jf_ygb",    "userk",  "yhqxb", "fcd",     "scd",     "s_sfhzb",  "s_sfmxb", "s_fzb",
                              "s_bjsfxmb", "x_hkb",  "x_zyb", "t_gsb",   "t_jgsb",  "jf_xhgmb", "x_tkb",   "s_xsb"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void everyTableIsThere()
    {
        QFETCH(QString, table);
        EXAMDESK_FRESH_DATABASES(db);
        // The count itself is thrown away: the slot only needs the select to run, and an
        // sql::Error escaping it fails the row.
        sql::number(db.main(), QStringLiteral("select count(*) from ") + table);
    }

    void seedHasCatalogueAndAdmin()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // Row counts the seed is expected to write; a change to the seed data must change these
        // numbers with it.
        QCOMPARE(sql::number(db.main(), "select count(*) from fcd"), 5.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from scd"), 19.0);
        QCOMPARE(sql::number(db.main(), "select count(*) from yhqxb where loginuser='admin'"), 24.0);
        // The admin password is held as a hash, not as text, and that hash accepts the seed
        // password "1" and rejects "2".
        const QString stored = sql::toText(
            sql::scalar(db.main(), "select pd from userk where dm=:dm", {{":dm", "admin"}}));
        QVERIFY(password::isHash(stored));
        QVERIFY(password::verify(stored, QStringLiteral("1")));
        QVERIFY(!password::verify(stored, QStringLiteral("2")));
        // Only the length of the admin user id is checked here, two characters.
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select userid from userk where dm='admin'")).size(), 2);
    }

    void freshCardAndFirstRecharge()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // The amounts are left out of the insert, so they must read back as 0 from the table's own
        // defaults.
        sql::exec(db.main(), "insert into t_fkb (tjkh, kbh, xm, lb) values (:k, :b, :x, :l)",
                  {{":k", "8800001"}, {":b", "A1"}, {":x", "张三"}, {":l", "正常"}});
        // Reads the three amounts of card 8800001 in the order zczje, zxhje, ye; q.next() moves
        // onto the single row before value() is read.
        auto totals = [&] {
            QSqlQuery q = sql::exec(db.main(), "select zczje, zxhje, ye from t_fkb where tjkh=:k", {{":k", "8800001"}});
            q.next();
            return QList<double>{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()};
        };
        QCOMPARE(totals(), (QList<double>{0, 0, 0}));
        // A recharge in two steps: add 100 to zczje, then set ye to zczje-zxhje, giving 100 - 0 =
        // 100. The second update reads what the first wrote, so they cannot swap.
        sql::exec(db.main(), "update t_fkb set zczje=zczje+:je where tjkh=:k", {{":je", 100.0}, {":k", "8800001"}});
        sql::exec(db.main(), "update t_fkb set ye=zczje-zxhje where tjkh=:k", {{":k", "8800001"}});
        QCOMPARE(totals(), (QList<double>{100, 0, 100}));
    }

    void uniqueKeys_data()
    {
        // Each row inserts one value into a column that must be unique; running the same insert
        // twice must fail the second time.
        QTest::addColumn<QString>("insert");
        QTest::newRow("card number") << QStringLiteral("insert into t_fkb (tjkh) values ('K1')");
        QTest::newRow("sheet number") << QStringLiteral("insert into t_xhhzb (djh) values ('TJ2403150100001')");
        QTest::newRow("repayment number") << QStringLiteral("insert into x_hkb (zddh) values ('HK24031501000001')");
        QTest::newRow("operator code") << QStringLiteral("insert into userk (dm, userid) values ('u9', '09')");
    }
    void uniqueKeys()
    {
        QFETCH(QString, insert);
        EXAMDESK_FRESH_DATABASES(db);
        sql::exec(db.main(), insert);
        // The first insert must succeed and the repeat must raise sql::Error rather than be
        // accepted.
        QVERIFY_THROWS_EXCEPTION(sql::Error, sql::exec(db.main(), insert));
    }

    // The same refusal reads the same whichever way the statement ran.
    void everyPathReadsAFailureTheSame()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // The first run takes the key K1, so every later run of the same statement is refused.
        const QString insert = QStringLiteral("insert into t_fkb (tjkh, lb) values ('K1', '正常')");
        sql::exec(db.main(), insert);
        // Runs one statement and returns the message of the sql::Error it threw, or an empty
        // string when nothing was thrown.
        auto failure = [](const std::function<void()> &statement) {
            try {
                statement();
            } catch (const sql::Error &e) {
                return e.message();
            }
            return QString();
        };
        // The four ways of running a statement: sql::exec, prepare then run, sql::direct, and exec
        // inside an sql::Transaction whose object goes out of scope as the error passes.
        const QStringList texts{failure([&] { sql::exec(db.main(), insert); }), failure([&] {
                                    QSqlQuery q = sql::prepare(db.main(), insert);
                                    sql::run(q);
                                }),
                                failure([&] { sql::direct(db.main(), insert); }), failure([&] {
                                    sql::Transaction t(db.main());
                                    sql::exec(db.main(), insert);
                                })};
        // An empty first text would mean the repeat was accepted and would let the comparisons
        // below pass with four empty strings.
        QVERIFY(!texts.first().isEmpty());
        for (const QString &text : texts)
            QCOMPARE(text, texts.first());
        // Only the first insert remains, so the refused insert inside the transaction left no row
        // behind.
        QCOMPARE(sql::number(db.main(), QStringLiteral("select count(*) from t_fkb")), 1.0);
    }

    void oneDayRangeFindsThatDay()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // One row the day before, two on the day and one the day after; a range from the day to
        // the same day must match exactly the two middle rows.
        const QDate day(2024, 3, 1);
        for (const QDate &d : {day.addDays(-1), day, day, day.addDays(1)})
            sql::exec(db.main(), "insert into t_czb (tjkh, czrq, czje) values ('K', :d, 1)", {{":d", d}});
        const double n = sql::number(db.main(), "select count(*) from t_czb where czrq>=:a and czrq<=:b",
                                     {{":a", day}, {":b", day}});
        QCOMPARE(n, 2.0);
        // The latest date must come back through sql::toDate as the same QDate that was bound, so
        // dates are stored in a form that both compares and converts back.
        QCOMPARE(sql::toDate(sql::scalar(db.main(), "select max(czrq) from t_czb")), day.addDays(1));
    }

    void lineNumbersSortAsNumbers()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // Inserted out of order; sorted as text, 10 and 11 would come before 2 and 9, giving 1,
        // 10, 11, 2, 9.
        for (int i : {10, 2, 11, 1, 9})
            sql::exec(db.local(), "insert into tb_mxb (zdjh, ixh) values ('G_1', :i)", {{":i", i}});
        QSqlQuery q = sql::exec(db.local(), "select ixh from tb_mxb order by zdjh, ixh");
        QList<int> order;
        while (q.next())
            order << q.value(0).toInt();
        QCOMPARE(order, (QList<int>{1, 2, 9, 10, 11}));
    }

    void scratchLinesAndStoredLinesAreApart()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // Both databases have a table of this name with different columns; each insert must land
        // only in its own database.
        sql::exec(db.local(), "insert into t_xhmxb (djh, xmmc) values ('S', '血常规')");
        sql::exec(db.main(), "insert into t_xhmxb (djh, xmmc, dwmc, czy) values ('M', '胸透', 'unit', 'op')");
        QCOMPARE(sql::toText(sql::scalar(db.local(), "select djh from t_xhmxb")), QStringLiteral("S"));
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select djh from t_xhmxb")), QStringLiteral("M"));
        QCOMPARE(sql::number(db.local(), "select count(*) from t_xhmxb"), 1.0);
        // Only the main table has the unit column.
        QVERIFY_THROWS_EXCEPTION(sql::Error, sql::exec(db.local(), "select dwmc from t_xhmxb"));
    }

    void moneyComesBackUnchanged_data()
    {
        // Amounts that binary doubles cannot hold exactly, plus very small, very large and
        // negative ones; each must come back as it was written.
        QTest::addColumn<double>("amount");
        QTest::newRow("0.1") << 0.1;
        QTest::newRow("0.1+0.2") << 0.1 + 0.2;
        QTest::newRow("0.125") << 0.125;
        QTest::newRow("12.345") << 12.345;
        QTest::newRow("tiny") << 1e-5;
        QTest::newRow("large") << 123456789012.34;
        QTest::newRow("negative") << -37.5;
        QTest::newRow("third") << 1.0 / 3.0;
        QTest::newRow("max digits") << 0.123456789012345678;
    }
    void moneyComesBackUnchanged()
    {
        QFETCH(double, amount);
        EXAMDESK_FRESH_DATABASES(db);
        sql::exec(db.main(), "insert into t_czb (tjkh, czje) values ('K', :a)", {{":a", amount}});
        const QVariant v = sql::scalar(db.main(), "select czje from t_czb");
        // The value must come back as a Double, not as text or a decimal type, and the sum over
        // the single row must give the same amount.
        QCOMPARE(v.typeId(), int(QMetaType::Double));
        QCOMPARE(v.toDouble(), amount); // exact, bit for bit
        QCOMPARE(sql::number(db.main(), "select sum(czje) from t_czb"), amount);
    }

    void sumOverNoRowsIsZero()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // A sum over no rows is SQL NULL; sql::number turns that NULL into 0.0.
        QVERIFY(sql::scalar(db.main(), "select sum(czje) as expr1001 from t_czb").isNull());
        QCOMPARE(sql::number(db.main(), "select sum(czje) as expr1001 from t_czb"), 0.0);
    }

    void flagsAndEmptyText()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // sql::text(QString()) is bound for the note, which must then read back as an empty but
        // non-null value.
        sql::exec(db.main(), "insert into t_jcxmb (tjmc, bzsm, sfxz) values ('a', :b, :f)",
                  {{":b", sql::text(QString())}, {":f", true}});
        // The flag is bound again in the where clause, so true must match what was stored for the
        // row to be found.
        QSqlQuery q = sql::exec(db.main(), "select bzsm, sfxz from t_jcxmb where sfxz=:f", {{":f", true}});
        QVERIFY(q.next());
        QVERIFY(!q.value(0).isNull());
        QCOMPARE(q.value(0).toString(), QString());
        QVERIFY(q.value(1).toBool());
    }

    void passwordUpgradeOfPlainValue()
    {
        bool upgrade = false;
        // A stored plain value equal to the input verifies and sets upgrade, telling the caller to
        // replace it with a hash; a mismatch leaves upgrade false. The match is exact: a different
        // case or a trailing blank fails.
        QVERIFY(password::verify(QStringLiteral("abc"), QStringLiteral("abc"), &upgrade));
        QVERIFY(upgrade);
        QVERIFY(!password::verify(QStringLiteral("abc"), QStringLiteral("ABC"), &upgrade));
        QVERIFY(!upgrade);
        QVERIFY(!password::verify(QStringLiteral("abc"), QStringLiteral("abc "), &upgrade));
        // A hash of a non-ASCII password must be recognised by isHash, fit in 128 characters,
        // verify without asking for an upgrade and reject a different password.
        const QString h = password::hash(QStringLiteral("口令 1"));
        QVERIFY(password::isHash(h));
        QVERIFY(h.size() <= 128);
        QVERIFY(password::verify(h, QStringLiteral("口令 1"), &upgrade));
        QVERIFY(!upgrade);
        QVERIFY(!password::verify(h, QStringLiteral("口令 2"), &upgrade));
        EXAMDESK_FRESH_DATABASES(db);
        // The hash must fit the pd column and read back unchanged.
        sql::exec(db.main(), "update userk set pd=:p where dm='admin'", {{":p", h}});
        QCOMPARE(sql::toText(sql::scalar(db.main(), "select pd from userk where dm='admin'")), h);
    }

    void loginStateBeforeLogin()
    {
        EXAMDESK_FRESH_DATABASES(db);
        // Before any login the data module already holds the admin id and code, with
        // LoginSucceeded false.
        QCOMPARE(db.data()->CurrentUserId, QStringLiteral("001"));
        QCOMPARE(db.data()->CurrentUserCode, QStringLiteral("admin"));
        QVERIFY(!db.data()->LoginSucceeded);
    }

    void scratchLinePostSetsAmountAndTotal_data()
    {
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("total");
        // total is the text scratchTotalChanged sends: the other line's 10 plus this line's
        // amount, so 3 x 12.5 = 37.5 gives 47.5, an empty quantity gives 0 and 10, and 0.1 x 3
        // must show as 10.3.
        QTest::newRow("3 x 12.5") << QVariant(3.0) << QVariant(12.5) << 37.5 << QStringLiteral("47.5");
        QTest::newRow("empty quantity") << QVariant() << QVariant(12.5) << 0.0 << QStringLiteral("10");
        QTest::newRow("0.1 x 3") << QVariant(3.0) << QVariant(0.1) << 0.1 * 3 << QStringLiteral("10.3");
    }
    void scratchLinePostSetsAmountAndTotal()
    {
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(double, amount);
        QFETCH(QString, total);
        EXAMDESK_FRESH_DATABASES(db);
        Tdbhouse *d = db.data();
        // A line not shown in the grid still counts in the total.
        sql::exec(db.local(), "insert into t_xhmxb (djh, xmmc, sl, dj, je) values ('other', 'x', 1, 10, 10)");
        // Sheet S has one empty row; the grid opened below shows only that row.
        sql::exec(db.local(), "insert into t_xhmxb (djh) values ('S')");
        d->qxhmxbd->open(db.local(), "select * from t_xhmxb where djh='S' order by iid");
        // The spy is attached after the grid is opened and before the edits, so the single signal
        // counted comes from the post.
        QSignalSpy spy(d, &Tdbhouse::scratchTotalChanged);
        d->qxhmxbd->setValue(0, "xmmc", QStringLiteral("血常规"));
        d->qxhmxbd->setValue(0, "sl", quantity);
        d->qxhmxbd->setValue(0, "dj", price);
        // post writes the edited row back; je must then hold quantity times price.
        d->qxhmxbd->post();
        QCOMPARE(sql::number(db.local(), "select je from t_xhmxb where djh='S'"), amount);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), total);
    }

    void hostChecks_data()
    {
        // Accepted: IPv4, IPv6 with a zone or an embedded IPv4 address, and dotted names whose
        // labels may hold underscores. Refused: a port in either form, blanks, control characters,
        // connection-string separators, braces, wide letters, empty labels and a label starting
        // with a hyphen.
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ipv4") << "127.0.0.1" << true;
        QTest::newRow("ipv6") << "::1" << true;
        QTest::newRow("ipv6 with its interface") << "fe80::1%eth0" << true;
        QTest::newRow("ipv4 inside ipv6") << "::ffff:192.168.1.10" << true;
        QTest::newRow("name with a port") << "dbserver:5432" << false;
        QTest::newRow("two double colons") << "1::2::3" << false;
        QTest::newRow("name") << "db-server.centre.local" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("with port") << "127.0.0.1,10064" << false;
        QTest::newRow("connection string") << "x;UID=sa" << false;
        QTest::newRow("blank") << "db server" << false;
        QTest::newRow("braces") << "{x}" << false;
        QTest::newRow("underscore, as local networks name hosts") << "front_desk-2" << true;
        QTest::newRow("underscore in a dotted name") << "db_1.centre.local" << true;
        QTest::newRow("name with a trailing line feed") << "dbserver\n" << false;
        QTest::newRow("address with a trailing line feed") << "127.0.0.1\n" << false;
        QTest::newRow("line feed inside") << "db\nserver" << false;
        QTest::newRow("tab") << "db\tserver" << false;
        QTest::newRow("wide letters") << "服务器" << false;
        QTest::newRow("empty label") << "db..local" << false;
        QTest::newRow("label starting with a hyphen") << "-db" << false;
    }
    void hostChecks()
    {
        QFETCH(QString, host);
        QFETCH(bool, accepted);
        QCOMPARE(connection::isHostNameOrAddress(host), accepted);
    }

    void reconnectWithBadHostStaysClosedSilently()
    {
        EXAMDESK_FRESH_DATABASES(db);
        QVERIFY(db.data()->isMainConnected());
        // A value that fails the host check; ReconnectServer must not throw and must leave the
        // main connection closed.
        db.settings()->server_name = QStringLiteral("not a host;PWD=x");
        db.data()->ReconnectServer();
        QVERIFY(!db.data()->isMainConnected());
        // Brings back a reachable host, the one in EXAMDESK_PG_HOST for PostgreSQL and the
        // loopback address otherwise.
        db.settings()->server_name = TestDatabases::requestedEngine() == Dialect::Engine::PostgreSQL
                                         ? QString::fromLocal8Bit(qgetenv("EXAMDESK_PG_HOST"))
                                         : QStringLiteral("127.0.0.1");
        db.data()->ReconnectServer();
        QVERIFY(db.data()->isMainConnected());
    }

    void unknownEngineNeverConnects_data()
    {
        QTest::addColumn<QString>("engine");
        // A misspelt name, another product and an empty value must each be refused with a message
        // that ends in that value.
        QTest::newRow("misspelt") << QStringLiteral("postgre");
        QTest::newRow("another product") << QStringLiteral("mysql");
        QTest::newRow("empty") << QString();
    }
    void unknownEngineNeverConnects()
    {
        QFETCH(QString, engine);
        EXAMDESK_FRESH_DATABASES(db);
        const QString known = db.settings()->db_engine;
        db.settings()->db_engine = engine;
        try {
            db.data()->connectMain(db.settings()->server_name);
            QFAIL("connected on an unknown engine");
        } catch (const sql::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("unknown database engine: ") + engine);
        }
        QVERIFY(!db.data()->isMainConnected());
        // The known engine comes back in capitals, so the engine name must be matched regardless
        // of case.
        db.settings()->db_engine = known.toUpper();
        db.data()->connectMain(db.settings()->server_name);
        QVERIFY(db.data()->isMainConnected());
    }

    void localFileIsNeverCreated()
    {
        TestDatabases db(false);
        QVERIFY(db.ok());
        // With the local file removed, openLocal must throw naming the path and must not create
        // the file.
        QFile::remove(db.folder() + "/dat/kvqdemo.db");
        try {
            db.data()->openLocal();
            QFAIL("a missing local file was opened");
        } catch (const sql::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("unable to open database file: ") + db.folder() + "/dat/kvqdemo.db");
        }
        QVERIFY(!QFile::exists(db.folder() + "/dat/kvqdemo.db"));
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
