/*
 * Checks that opening the main database fails with an sql::Error that carries a reason, rather
 * than hanging. It covers a server that does not answer, host and port values rejected before any
 * driver connection is added, brace quoting of ODBC values, and a missing SQLite file that must
 * not be created. Each test uses the connection name probe and closes it afterwards.
 */
#include "platform/db/connection.h"
#include "platform/db/sql.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

// Connections that cannot succeed must fail with a reason, never hang.
class TestConnection : public QObject {
    Q_OBJECT

private slots:
    void unreachableServerFailsWithReason_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("driver");
        QTest::newRow("postgresql") << int(Dialect::Engine::PostgreSQL) << QStringLiteral("QPSQL");
        QTest::newRow("sqlserver") << int(Dialect::Engine::SqlServer) << QStringLiteral("QODBC");
    }
    void unreachableServerFailsWithReason()
    {
        QFETCH(int, engine);
        QFETCH(QString, driver);
        // The engine's Qt driver is needed to reach the connect step at all.
        if (!QSqlDatabase::isDriverAvailable(driver))
            QSKIP("driver not installed");
        MainDatabaseSettings s;
        s.engine = Dialect::Engine(engine);
        s.host = QStringLiteral("127.0.0.1");
        s.port = QStringLiteral("9"); // nothing listens on discard
        s.user = QStringLiteral("sa");
        // A password holding a brace and a semicolon goes through ODBC quoting.
        s.password = QStringLiteral("x}y;z");
        s.name = QStringLiteral("xxsfdb");
        // Bounds the wait for the server that never answers.
        s.timeoutSeconds = 3;
        try {
            connection::openMain(QStringLiteral("probe"), s);
            QFAIL("no server answers there");
        } catch (const sql::Error &e) {
            QVERIFY(!e.message().isEmpty());
        }
        connection::close(QStringLiteral("probe"));
    }

    void badSettingsNeverReachADriver_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        // A semicolon in the host could add connection options, a semicolon in the port is not a
        // number, and 70000 is above the highest port, 65535.
        QTest::newRow("host with options")
            << QStringLiteral("127.0.0.1;Trusted_Connection=yes") << QStringLiteral("10064");
        QTest::newRow("port not a number") << QStringLiteral("127.0.0.1") << QStringLiteral("10064;x");
        QTest::newRow("port out of range") << QStringLiteral("127.0.0.1") << QStringLiteral("70000");
    }
    void badSettingsNeverReachADriver()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        MainDatabaseSettings s;
        s.engine = Dialect::Engine::SqlServer;
        s.host = host;
        s.port = port;
        QVERIFY_THROWS_EXCEPTION(sql::Error, connection::openMain(QStringLiteral("probe"), s));
        // The failure comes before any Qt connection named probe is registered.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("probe")));
    }

    void odbcValuesAreBraced()
    {
        // A value is wrapped in braces, and each closing brace inside it is doubled.
        QCOMPARE(connection::odbcValue(QStringLiteral("a;b")), QStringLiteral("{a;b}"));
        QCOMPARE(connection::odbcValue(QStringLiteral("x}y")), QStringLiteral("{x}}y}"));
    }

    void missingSqliteFileIsNotCreated_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("open the file") << "file";
        QTest::newRow("open the main database") << "main";
        QTest::newRow("reopen the main database") << "reopen";
    }
    void missingSqliteFileIsNotCreated()
    {
        QFETCH(QString, call);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("none.db"));
        MainDatabaseSettings s;
        s.sqliteFile = path;
        // reopenMain needs an open connection of the engine to replace, so an empty file is opened
        // first.
        if (call == QLatin1String("reopen")) {
            // An open connection of the engine, on another file, is there to reopen.
            const QString other = dir.filePath(QStringLiteral("other.db"));
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            connection::openSqliteFile(QStringLiteral("probe"), other);
        }
        try {
            if (call == QLatin1String("file"))
                connection::openSqliteFile(QStringLiteral("probe"), path);
            else if (call == QLatin1String("main"))
                connection::openMain(QStringLiteral("probe"), s);
            else
                connection::reopenMain(QStringLiteral("probe"), s);
            QFAIL("a missing file was opened");
        } catch (const sql::Error &e) {
            // The message names the path that could not be opened.
            QCOMPARE(e.message(), QStringLiteral("unable to open database file: ") + path);
        }
        // The failed open did not create the file.
        QVERIFY(!QFile::exists(path));
        connection::close(QStringLiteral("probe"));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "test_connection.moc"
