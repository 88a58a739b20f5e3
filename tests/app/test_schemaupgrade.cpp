#include "administration/operators.h"
#include "app/loginfm.h"
#include "data/password.h"
#include "data/schemaupgrade.h"
#include "platform/db/sql.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// DDL and session settings, which servers do not prepare.
void runDirect(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        throw sql::Error(q.lastError().text());
}

// userk as older databases have it, with the column sizes the operators table was first
// given (pd of 10 characters), a plain password and no record of any upgrade.
void makeOlderDatabase(const TestDatabases &db)
{
    runDirect(db.main(), QStringLiteral("drop table schema_version"));
    runDirect(db.main(), QStringLiteral("drop table userk"));
    runDirect(db.main(),
              QStringLiteral("create table userk (dm varchar(7) not null primary key, loginuser varchar(10),\n"
                             "pd varchar(10), grant1 varchar(50), userid varchar(3), yfjejx numeric(19,4))"));
    sql::exec(db.main(), QStringLiteral("insert into userk (dm, loginuser, pd, grant1, userid) values "
                                        "('admin', '系统管理员', '1', '', '01')"));
}

// The declared size of userk.pd on a server (SQLite declares none that counts).
int passwordColumnSize(const TestDatabases &db)
{
    return int(sql::number(db.main(), QStringLiteral("select character_maximum_length from information_schema.columns\n"
                                                     "where table_name='userk' and column_name='pd'")));
}

bool isPostgres(const TestDatabases &db)
{
    return db.engine() == Dialect::Engine::PostgreSQL;
}

} // namespace

class TestSchemaUpgrade : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXAMDESK_REQUIRE_DATABASE(); }

    void stepsAreNumberedFromOne_data()
    {
        QTest::addColumn<int>("engine");
        QTest::newRow("sqlite") << int(Dialect::Engine::SQLite);
        QTest::newRow("postgresql") << int(Dialect::Engine::PostgreSQL);
        QTest::newRow("sqlserver") << int(Dialect::Engine::SqlServer);
    }
    void stepsAreNumberedFromOne()
    {
        QFETCH(int, engine);
        const QList<schemaupgrade::Step> steps = schemaupgrade::steps(Dialect::Engine(engine));
        QVERIFY(!steps.isEmpty());
        QCOMPARE(steps.first().number, 1);
        int previous = 0;
        for (const schemaupgrade::Step &step : steps) {
            QVERIFY(step.number > previous);
            previous = step.number;
            // Each step records its own number, so running it by hand has the same effect.
            QVERIFY(step.text.contains(QStringLiteral("values (%1)").arg(step.number)));
        }
        QCOMPARE(schemaupgrade::latestVersion(Dialect::Engine(engine)), steps.last().number);
    }

    void newDatabaseIsCurrent()
    {
        EXAMDESK_FRESH_DATABASES(db);
        const Dialect::Engine engine = db.data()->dialect().engine();
        QCOMPARE(schemaupgrade::currentVersion(db.main()), schemaupgrade::latestVersion(engine));
        const schemaupgrade::Outcome outcome = schemaupgrade::bringUpToDate(db.main(), engine);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.from, outcome.to);
    }

    // The faults an older database showed: a new operator, a changed one and a password
    // change all failed, and the hash of a plain password was never stored.
    void olderDatabaseWorksAfterLogin()
    {
        EXAMDESK_FRESH_DATABASES(db);
        makeOlderDatabase(db);
        const Dialect::Engine engine = db.data()->dialect().engine();
        if (isPostgres(db)) {
            QCOMPARE(passwordColumnSize(db), 10);
            QVERIFY_THROWS_EXCEPTION(sql::Error, operators::add(db.main(), {"li", "李四", "02"}, QStringLiteral("1")));
        }
        QCOMPARE(schemaupgrade::currentVersion(db.main()), 0);

        QString refusal;
        QCOMPARE(logIn(*db.data(), *db.settings(), db.settings()->server_name, QStringLiteral("admin"),
                       QStringLiteral("1"), &refusal),
                 LoginResult::LoggedIn);
        QVERIFY(refusal.isEmpty());
        QCOMPARE(schemaupgrade::currentVersion(db.main()), schemaupgrade::latestVersion(engine));
        if (isPostgres(db))
            QCOMPARE(passwordColumnSize(db), 128);
        const QString stored = sql::toText(
            sql::scalar(db.main(), QStringLiteral("select pd from userk where dm='admin'")));
        QVERIFY(password::isHash(stored));
        QCOMPARE(db.data()->CurrentUserPassword, stored);

        operators::add(db.main(), {"li", "李四", "02"}, QStringLiteral("123"));
        operators::update(db.main(), QStringLiteral("li"), {"li", "李四四", "02"}, QStringLiteral("1234567"));
        QVERIFY(operators::changePassword(db.main(), QStringLiteral("li"), QStringLiteral("1234567"),
                                          QStringLiteral("7654321")));
        QCOMPARE(logIn(*db.data(), *db.settings(), db.settings()->server_name, QStringLiteral("li"),
                       QStringLiteral("7654321")),
                 LoginResult::LoggedIn);
    }

    void upgradeRunsOnce()
    {
        EXAMDESK_FRESH_DATABASES(db);
        makeOlderDatabase(db);
        const Dialect::Engine engine = db.data()->dialect().engine();
        const schemaupgrade::Outcome first = schemaupgrade::bringUpToDate(db.main(), engine);
        QVERIFY2(first.ok, qPrintable(first.message));
        QCOMPARE(first.from, 0);
        QCOMPARE(first.to, schemaupgrade::latestVersion(engine));
        QCOMPARE(sql::number(db.main(), QStringLiteral("select count(*) from schema_version")), 1.0);
        if (isPostgres(db)) // a column changed afterwards shows whether the step ran again
            runDirect(db.main(), QStringLiteral("alter table userk alter column pd type varchar(200)"));
        // Another desk, and this one again: nothing left to do.
        std::unique_ptr<Tdbhouse> other = db.secondDesk();
        const schemaupgrade::Outcome second = schemaupgrade::bringUpToDate(other->main(), engine);
        QVERIFY(second.ok);
        QCOMPARE(second.from, first.to);
        QCOMPARE(second.to, first.to);
        QCOMPARE(
            logIn(*db.data(), *db.settings(), db.settings()->server_name, QStringLiteral("admin"), QStringLiteral("1")),
            LoginResult::LoggedIn);
        if (isPostgres(db))
            QCOMPARE(passwordColumnSize(db), 200);
        QCOMPARE(sql::number(db.main(), QStringLiteral("select count(*) from schema_version")), 1.0);
    }

    // A connection that may not change the database: nothing changes, and the message says
    // what to run by hand.
    void refusedUpgradeChangesNothing()
    {
        EXAMDESK_FRESH_DATABASES(db);
        makeOlderDatabase(db);
        const Dialect::Engine engine = db.data()->dialect().engine();
        runDirect(db.main(), isPostgres(db) ? QStringLiteral("set default_transaction_read_only = on")
                                            : QStringLiteral("pragma query_only = 1"));
        const schemaupgrade::Outcome outcome = schemaupgrade::bringUpToDate(db.main(), engine);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.to, 0);
        QVERIFY(outcome.message.contains(QStringLiteral("001-userk-pd.sql")));
        QVERIFY(outcome.message.contains(QStringLiteral("insert into schema_version (version) values (1);")));
        if (isPostgres(db))
            QVERIFY(outcome.message.contains(QStringLiteral("alter table userk alter column pd type varchar(128);")));
        runDirect(db.main(), isPostgres(db) ? QStringLiteral("set default_transaction_read_only = off")
                                            : QStringLiteral("pragma query_only = 0"));
        QCOMPARE(schemaupgrade::currentVersion(db.main()), 0);
        if (isPostgres(db))
            QCOMPARE(passwordColumnSize(db), 10);
    }

    // On the server the program's login may lack the right to alter tables: the login is
    // refused with the steps to run, and works once they were run by their owner.
    void loginWithoutAlterRightIsRefused()
    {
        EXAMDESK_FRESH_DATABASES(db);
        if (!isPostgres(db))
            QSKIP("SQLite has no logins");
        makeOlderDatabase(db);
        const QString role = QStringLiteral("edt_clerk_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        runDirect(db.main(), QStringLiteral("create role %1 login").arg(role));
        runDirect(
            db.main(),
            QStringLiteral("grant select, insert, update, delete on all tables in schema public to %1").arg(role));
        const QString owner = db.settings()->db_user;
        db.settings()->db_user = role;
        QString refusal;
        const LoginResult result = logIn(*db.data(), *db.settings(), db.settings()->server_name,
                                         QStringLiteral("admin"), QStringLiteral("1"), &refusal);
        db.settings()->db_user = owner;
        QVERIFY(db.data()->connectMain(db.settings()->server_name));
        const int versionAfter = schemaupgrade::currentVersion(db.main());
        const int sizeAfter = passwordColumnSize(db);
        runDirect(db.main(), QStringLiteral("drop owned by %1").arg(role));
        runDirect(db.main(), QStringLiteral("drop role %1").arg(role));

        QCOMPARE(result, LoginResult::SchemaOutdated);
        QVERIFY(!db.data()->LoginSucceeded);
        QVERIFY2(refusal.contains(QStringLiteral("alter table userk")), qPrintable(refusal));
        QCOMPARE(versionAfter, 0);
        QCOMPARE(sizeAfter, 10);
    }
};

QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "test_schemaupgrade.moc"
