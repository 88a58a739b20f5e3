/*
 * Checks, row by row through Qt Test's data-driven slots, what a Dialect built for one engine
 * gives for search text. It covers how the text is escaped for LIKE, which narrowing a search may
 * use (a prefix range end, a trigram index, a pair index), how a trigram phrase is quoted, and
 * which driver error codes count as unique-key violations. Each _data slot stores the engine as an
 * int, and the matching test slot turns it back into Dialect::Engine and compares every Dialect
 * result with its column.
 */
#include "platform/db/dialect.h"

#include <QtTest>

// Search texts bound to a LIKE ... escape '\' mean the same on every engine.
class TestDialect : public QObject {
    Q_OBJECT

private slots:
    // Each row gives two expected patterns. In literal, every character matches only itself. In
    // typed, % and _ keep their LIKE meaning. In both, the backslash is the escape and is itself
    // escaped.
    void searchPatterns_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("typed");
        // Engines go into the table as ints because the column is an int column; each test slot
        // casts them back to Dialect::Engine.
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
        // Only SQL Server's LIKE reads a bracket as the start of a character set, so only there is
        // [ escaped; the closing bracket alone is plain text.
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

    // What a card or item search may narrow its rows through, by engine and text.
    void searchNarrowing_data()
    {
        // The rangeEnd column holds the expected prefixRangeEnd, empty where no range may be used.
        // The trigram and pair columns say whether those indexes may serve the text.
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rangeEnd");
        QTest::addColumn<bool>("trigram");
        QTest::addColumn<bool>("pair");
        const int sqlite = int(Dialect::Engine::SQLite);
        const int postgresql = int(Dialect::Engine::PostgreSQL);
        const int sqlserver = int(Dialect::Engine::SqlServer);
        // The range end is the text with its last character raised by one code point, so 880054
        // gives 880055. In these rows only SQLite gets one.
        QTest::newRow("digits") << sqlite << "880054"
                                << "880055" << true << false;
        QTest::newRow("digits on postgresql") << postgresql << "880054"
                                              << "" << false << false;
        QTest::newRow("digits on sqlserver") << sqlserver << "880054"
                                             << "" << false << false;
        // A cased letter rules out a range end. In these rows trigram search needs at least three
        // characters, so "13" gets a range but no trigram.
        QTest::newRow("a letter has case") << sqlite << "K00"
                                           << "" << true << false;
        QTest::newRow("empty") << sqlite << ""
                               << "" << false << false;
        QTest::newRow("two digits") << sqlite << "13"
                                    << "14" << false << false;
        QTest::newRow("name") << sqlite << "李敏强"
                              << "李敏弻" << true << false;
        // Exactly two characters, Chinese or Chinese with a digit, may use the pair index on
        // SQLite and PostgreSQL but not on SQL Server; a Latin letter, half- or full-width, rules
        // it out.
        QTest::newRow("two Chinese characters") << sqlite << "敏强"
                                                << "敏弻" << false << true;
        QTest::newRow("two Chinese characters on postgresql") << postgresql << "敏强"
                                                              << "" << false << true;
        QTest::newRow("two Chinese characters on sqlserver") << sqlserver << "敏强"
                                                             << "" << false << false;
        QTest::newRow("Chinese and a digit") << postgresql << "号1"
                                             << "" << false << true;
        QTest::newRow("Chinese and a letter") << sqlite << "号K"
                                              << "" << false << false;
        QTest::newRow("full-width digits") << sqlite << "１３８"
                                           << "１３９" << true << false;
        QTest::newRow("full-width letter") << sqlite << "Ｋ１"
                                           << "" << false << false;
        // A %, _, backslash or bracket rules out trigram search, but the range end still raises
        // the last character: % becomes &.
        QTest::newRow("percent") << sqlite << "100%"
                                 << "100&" << false << false;
        QTest::newRow("underscore") << sqlite << "AB_"
                                    << "" << false << false;
        QTest::newRow("backslash") << sqlite << "1\\23"
                                   << "1\\24" << false << false;
        QTest::newRow("bracket") << sqlite << "[12"
                                 << "[13" << false << false;
        // A double quote does not stop trigram search; trigramPhrase doubles it.
        QTest::newRow("quote") << sqlite << "号\"人"
                               << "号\"亻" << true << false;
        // A character beyond the BMP counts as one character, not as two UTF-16 units: two such
        // characters allow the pair index and three allow a trigram.
        QTest::newRow("three characters beyond the BMP") << sqlite << "𠀀𠀁𠀂"
                                                         << "𠀀𠀁𠀃" << true << false;
        QTest::newRow("two characters beyond the BMP") << sqlite << "𠀀𠀁"
                                                       << "𠀀𠀂" << false << true;
        QTest::newRow("the range skips the surrogates")
            << sqlite << QString(QChar(0xD7FF)) << QString(QChar(0xE000)) << false << false;
        // U+10FFFF has no next code point, so no range end exists, yet the pair index still
        // applies.
        QTest::newRow("no character after the last")
            << sqlite << QString::fromUcs4(U"1\U0010FFFF") << "" << false << true;
    }
    void searchNarrowing()
    {
        QFETCH(int, engine);
        QFETCH(QString, text);
        QFETCH(QString, rangeEnd);
        QFETCH(bool, trigram);
        QFETCH(bool, pair);
        const Dialect dialect{Dialect::Engine(engine)};
        QCOMPARE(dialect.prefixRangeEnd(text), rangeEnd);
        QCOMPARE(dialect.trigramSearchable(text), trigram);
        QCOMPARE(dialect.pairSearchable(text), pair);
    }

    // The phrase is wrapped in double quotes and each quote inside it is doubled.
    void trigramPhraseQuotes()
    {
        QCOMPARE(Dialect::trigramPhrase(QStringLiteral("号\"人")), QStringLiteral("\"号\"\"人\""));
    }

    // The codes SQL Server's ODBC driver gives are those of all the error's records.
    void uniqueKeyCodes_data()
    {
        // A code counts only for its own engine, as the last row shows. On SQL Server, codes
        // separated by semicolons are checked, and one unique-key code among them is enough.
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("unique");
        const int sqlite = int(Dialect::Engine::SQLite);
        const int postgresql = int(Dialect::Engine::PostgreSQL);
        const int sqlserver = int(Dialect::Engine::SqlServer);
        QTest::newRow("postgresql unique") << postgresql << "23505" << true;
        QTest::newRow("postgresql not null") << postgresql << "23502" << false;
        QTest::newRow("sqlite unique") << sqlite << "2067" << true;
        QTest::newRow("sqlite primary key") << sqlite << "1555" << true; // as 23505 and 2627 are
        QTest::newRow("sqlite plain constraint") << sqlite << "19" << false;
        QTest::newRow("sqlserver unique index") << sqlserver << "2601" << true;
        QTest::newRow("sqlserver unique constraint among others") << sqlserver << "3621;2627" << true;
        QTest::newRow("sqlserver other") << sqlserver << "547" << false;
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

QTEST_GUILESS_MAIN(TestDialect)
#include "test_dialect.moc"
