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
    // `column` ordered as the original server ordered Chinese text (by pinyin).
    QString orderByPinyin(const QString &column) const;
    // Whether a failed statement's native error code (sql::Error::nativeCode()) is the
    // engine's code for a unique key met.
    bool isUniqueKeyViolation(const QString &nativeCode) const;

private:
    Engine m_engine;
};
