#pragma once

#include <QString>

// What differs between the database engines, in one place.
class Dialect {
public:
    enum class Engine { SQLite, PostgreSQL, SqlServer };

    explicit Dialect(Engine engine = Engine::SQLite) : m_engine(engine) {}

    Engine engine() const { return m_engine; }
    // Parses a settings value ("sqlite", "postgresql", "sqlserver"); unknown values give SQLite.
    static Engine engineFromName(const QString &name);
    static QString engineName(Engine engine);

    // The case-insensitive LIKE operator ("like", or "ilike" on PostgreSQL).
    QString like() const;
    // `column` ordered as the original server ordered Chinese text (by pinyin).
    QString orderByPinyin(const QString &column) const;

private:
    Engine m_engine;
};
