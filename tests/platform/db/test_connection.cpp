#include "platform/db/connection.h"

#include <QSqlDatabase>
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
        if (!QSqlDatabase::isDriverAvailable(driver))
            QSKIP("driver not installed");
        MainDatabaseSettings s;
        s.engine = Dialect::Engine(engine);
        s.host = QStringLiteral("127.0.0.1");
        s.port = QStringLiteral("9"); // nothing listens on discard
        s.user = QStringLiteral("sa");
        s.password = QStringLiteral("x}y;z");
        s.name = QStringLiteral("xxsfdb");
        s.timeoutSeconds = 3;
        QString error;
        QVERIFY(!connection::openMain(QStringLiteral("probe"), s, &error));
        QVERIFY(!error.isEmpty());
        connection::close(QStringLiteral("probe"));
    }

    void badSettingsNeverReachADriver_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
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
        QString error;
        QVERIFY(!connection::openMain(QStringLiteral("probe"), s, &error));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("probe")));
    }

    void odbcValuesAreBraced()
    {
        QCOMPARE(connection::odbcValue(QStringLiteral("a;b")), QStringLiteral("{a;b}"));
        QCOMPARE(connection::odbcValue(QStringLiteral("x}y")), QStringLiteral("{x}}y}"));
    }

    void missingSqliteFileIsNotCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("none.db"));
        QString error;
        QVERIFY(!connection::openSqliteFile(QStringLiteral("probe"), path, &error));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "test_connection.moc"
