#include "platform/db/dialect.h"

#include <QtTest>

// Search texts bound to a LIKE ... escape '\' mean the same on every engine.
class TestDialect : public QObject {
    Q_OBJECT

private slots:
    void searchPatterns_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("typed");
        const int sqlite = int(Dialect::Engine::SQLite);
        const int postgresql = int(Dialect::Engine::PostgreSQL);
        const int sqlserver = int(Dialect::Engine::SqlServer);
        QTest::newRow("plain text") << sqlite << "张三 13800"
                                    << "张三 13800"
                                    << "张三 13800";
        QTest::newRow("empty") << postgresql << ""
                               << ""
                               << "";
        QTest::newRow("backslash") << postgresql << "a\\b"
                                   << "a\\\\b"
                                   << "a\\\\b";
        QTest::newRow("wildcards") << sqlite << "1%_2"
                                   << "1\\%\\_2"
                                   << "1%_2";
        QTest::newRow("bracket is plain text off SQL Server") << postgresql << "[a]"
                                                              << "[a]"
                                                              << "[a]";
        QTest::newRow("bracket on SQL Server") << sqlserver << "[a]%"
                                               << "\\[a]\\%"
                                               << "\\[a]%";
        QTest::newRow("everything at once") << sqlserver << "\\%_["
                                            << "\\\\\\%\\_\\["
                                            << "\\\\%_\\[";
    }
    void searchPatterns()
    {
        QFETCH(int, engine);
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QFETCH(QString, typed);
        const Dialect dialect{Dialect::Engine(engine)};
        QCOMPARE(dialect.literalPattern(text), literal);
        QCOMPARE(dialect.typedPattern(text), typed);
    }
};

QTEST_GUILESS_MAIN(TestDialect)
#include "test_dialect.moc"
