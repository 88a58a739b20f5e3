#pragma once

#include <QString>

// What differs between the database engines, in one place.
class Dialect {
public:
    enum class Engine { SQLite, PostgreSQL, SqlServer };

    explicit Dialect(Engine engine = Engine::SQLite)
        : m_engine(engine)
    {}

    Engine engine() const { return m_engine; }
    // Parses a settings value ("sqlite", "postgresql", "sqlserver"); unknown values give SQLite.
    static Engine engineFromName(const QString &name);
    static QString engineName(Engine engine);

    // The case-insensitive LIKE operator ("like", or "ilike" on PostgreSQL).
    QString like() const;
    // Search texts bound to a LIKE. Every such LIKE is followed by the clause  escape '\'  so that
    // a pattern means the same on every engine. literalPattern() makes a backslash, "%" and "_"
    // (and "[" on SQL Server) plain characters; typedPattern() keeps "%" and "_" as wildcards, for
    // the searches that pass them on as typed, and makes the rest plain.
    QString literalPattern(const QString &text) const;
    // "column like :param escape '\'" with like(). On PostgreSQL written as
    // lower(column) like lower(:param), which is what ilike does and which an index on
    // lower(column) with text_pattern_ops serves for a pattern that starts with text.
    QString likeOf(const QString &column, const QString &param) const;
    QString typedPattern(const QString &text) const;
    // Locking the rows a transaction reads and will change: lockedTable() stands for the
    // table name in the FROM clause, forUpdate() ends the SELECT. Nothing on SQLite,
    // whose write transaction already holds the whole file.
    QString lockedTable(const QString &table) const;
    QString forUpdate() const;
    // `column` ordered as the original server ordered Chinese text: by the GB18030 bytes of
    // the text (pinyin for the common characters, digits and Latin letters first), as lists
    // sorted on the desk are (platform/db/pinyinorder.h).
    QString orderByPinyin(const QString &column) const;
    // Searches for text in a table's columns narrow the rows through what the engine keeps
    // beside the table (the schema and the upgrade at login make it): SQLite keeps FTS5
    // trigram tables and a table of character pairs; on PostgreSQL trigram indexes serve
    // the LIKE itself, and a pairs function is indexed; SQL Server keeps nothing. Each only
    // narrows: the plain conditions still decide which rows match.
    //
    // The end of the range of texts that start with `text` in code point order (the byte
    // order of SQLite's UTF-8 text), for a prefix search through an ordinary index on
    // SQLite. Empty on the servers (likeOf() serves there), for a text holding a character
    // with case (a case-blind prefix is not one range), and where there is no next character.
    QString prefixRangeEnd(const QString &text) const;
    // Whether the engine keeps search tables beside the tables (SQLite).
    bool hasSearchTables() const;
    // Whether `text` can narrow rows through a trigram table: on SQLite, at least three
    // characters (shorter texts have no trigram) and none that a LIKE pattern treats specially.
    bool trigramSearchable(const QString &text) const;
    // The rowids of the trigram table `searchTable` whose columns hold the phrase bound to
    // `param` (trigramPhrase() of the text).
    static QString trigramRows(const QString &searchTable, const QString &param);
    static QString trigramPhrase(const QString &text);
    // Whether `text` can narrow rows through the pairs of neighbouring characters kept of a
    // table's columns: two characters without case (so that a case-blind match is an exact
    // one), one of them beyond printable ASCII (the pairs kept). On SQLite and PostgreSQL.
    bool pairSearchable(const QString &text) const;
    // The iids of `table`'s rows whose `columns` hold the pair bound to `param`: the table
    // <table>_pair on SQLite, the index on <table>_pairs(columns) on PostgreSQL.
    QString pairRows(const QString &table, const QString &columns, const QString &param) const;
    // Whether a failed statement's native error code (sql::Error::nativeCode()) is the
    // engine's code for a unique key met.
    bool isUniqueKeyViolation(const QString &nativeCode) const;

private:
    Engine m_engine;
};
