#include "dialect.h"

#include <QStringList>

Dialect::Engine Dialect::engineFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("postgresql") || n == QLatin1String("postgres") || n == QLatin1String("pgsql"))
        return Engine::PostgreSQL;
    if (n == QLatin1String("sqlserver") || n == QLatin1String("mssql"))
        return Engine::SqlServer;
    return Engine::SQLite;
}

QString Dialect::engineName(Engine engine)
{
    switch (engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("postgresql");
    case Engine::SqlServer:
        return QStringLiteral("sqlserver");
    case Engine::SQLite:
        break;
    }
    return QStringLiteral("sqlite");
}

QString Dialect::like() const
{
    return m_engine == Engine::PostgreSQL ? QStringLiteral("ilike") : QStringLiteral("like");
}

QString Dialect::likeOf(const QString &column, const QString &param) const
{
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("lower(%1) like lower(%2) escape '\\'").arg(column, param);
    return QStringLiteral("%1 like %2 escape '\\'").arg(column, param);
}

namespace {

QString escaped(const QString &text, const QString &specials)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (specials.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

QString Dialect::literalPattern(const QString &text) const
{
    return escaped(text, m_engine == Engine::SqlServer ? QStringLiteral("\\%_[") : QStringLiteral("\\%_"));
}

QString Dialect::typedPattern(const QString &text) const
{
    return escaped(text, m_engine == Engine::SqlServer ? QStringLiteral("\\[") : QStringLiteral("\\"));
}

QString Dialect::orderByPinyin(const QString &column) const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        return column + QStringLiteral(" collate \"zh-x-icu\"");
    case Engine::SqlServer:
        return column + QStringLiteral(" collate Chinese_PRC_CI_AS");
    case Engine::SQLite:
        break;
    }
    return column + QStringLiteral(" collate pinyin");
}

QString Dialect::lockedTable(const QString &table) const
{
    return m_engine == Engine::SqlServer ? table + QStringLiteral(" with (updlock, rowlock)") : table;
}

QString Dialect::forUpdate() const
{
    return m_engine == Engine::PostgreSQL ? QStringLiteral(" for update") : QString();
}

bool Dialect::isUniqueKeyViolation(const QString &nativeCode) const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        return nativeCode == QLatin1String("23505");
    case Engine::SQLite:
        return nativeCode == QLatin1String("2067"); // SQLITE_CONSTRAINT_UNIQUE
    case Engine::SqlServer: {
        // Through ODBC the codes of all the error's records, joined by ';'.
        const QStringList codes = nativeCode.split(QLatin1Char(';'));
        return codes.contains(QLatin1String("2601")) || codes.contains(QLatin1String("2627"));
    }
    }
    return false;
}
