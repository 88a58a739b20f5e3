/*
 * Checks how Dialect turns operator text into LIKE patterns for each engine, and how it tells
 * unique-key errors from other error codes. Both tests are table-driven: the _data slot lists an
 * engine as an int with inputs and expected outputs, and the test slot builds a Dialect for that
 * engine and compares.
 */
#include "platform/db/dialect.h"

#include <QtTest>

// Search texts bound to a LIKE ... escape '\' mean the same on every engine.
class TestDialect : public QObject {
    Q_OBJECT

private slots:
    // literal is the pattern for text searched exactly as it stands, so %, _ and the backslash are
    // escaped. typed keeps % and _ as wildcards the operator typed, and escapes only the backslash
    // and, on SQL Server, [.
    void searchPatterns_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("typed");
        const int sqlite = int(Dialect::Engine::SQLite);
        const int postgresql = int(Dialect::Engine::PostgreSQL);
        const int sqlserver = int(Dialect::Engine::SqlServer);
        // Text with no special characters passes through both patterns unchanged.
        QTest::newRow("plain text") << sqlite << "张三 13800"
                                    << "张三 13800"
                                    << "张三 13800";
        // Empty text stays empty.
        QTest::newRow("empty") << postgresql << ""
                               << ""
                               << "";
        // In C++ source "a\\b" is a, one backslash, b. Both patterns double that backslash.
        QTest::newRow("backslash") << postgresql << "a\\b"
                                   << "a\\\\b"
                                   << "a\\\\b";
        // Only literal escapes the wildcards: 1%_2 becomes 1\%\_2.
        QTest::newRow("wildcards") << sqlite << "1%_2"
                                   << "1\\%\\_2"
                                   << "1%_2";
        // [ opens a character class only in SQL Server's LIKE, so other engines leave it as plain
        // text.
        QTest::newRow("bracket is plain text off SQL Server") << postgresql << "[a]"
                                                              << "[a]"
                                                              << "[a]";
        QTest::newRow("bracket on SQL Server") << sqlserver << "[a]%"
                                               << "\\[a]\\%"
                                               << "\\[a]%";
        // Trace: the backslash becomes two in both patterns; % and _ gain a backslash only in
        // literal; [ gains one in both.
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

    // The codes SQL Server's ODBC driver gives are those of all the error's records.
    void uniqueKeyCodes_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("unique");
        const int sqlite = int(Dialect::Engine::SQLite);
        const int postgresql = int(Dialect::Engine::PostgreSQL);
        const int sqlserver = int(Dialect::Engine::SqlServer);
        QTest::newRow("postgresql unique") << postgresql << "23505" << true;
        QTest::newRow("postgresql not null") << postgresql << "23502" << false;
        QTest::newRow("sqlite unique") << sqlite << "2067" << true;
        QTest::newRow("sqlite primary key") << sqlite << "1555" << false;
        QTest::newRow("sqlite plain constraint") << sqlite << "19" << false;
        QTest::newRow("sqlserver unique index") << sqlserver << "2601" << true;
        // A semicolon-separated list of codes counts as a unique-key violation when one of its
        // codes does.
        QTest::newRow("sqlserver unique constraint among others") << sqlserver << "3621;2627" << true;
        QTest::newRow("sqlserver other") << sqlserver << "547" << false;
        // Codes are judged for the given engine only, so a PostgreSQL code means nothing on
        // SQLite.
        QTest::newRow("postgresql code on sqlite") << sqlite << "23505" << false;
    }
    void uniqueKeyCodes()
    {
        QFETCH(int, engine);
        QFETCH(QString, code);
        QFETCH(bool, unique);
        QCOMPARE(Dialect{Dialect::Engine(engine)}.isUniqueKeyViolation(code), unique);
    }
};

// Dialect needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestDialect)
#include "test_dialect.moc"
