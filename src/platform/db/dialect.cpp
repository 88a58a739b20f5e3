/*
 * Collects in one class the SQL text and the checks that differ between SQLite, PostgreSQL and SQL
 * Server. Every member function switches on the single engine field. The pattern helpers escape
 * with a backslash, which is the escape character that likeOf() always declares. prefixRangeEnd(),
 * trigramSearchable() and pairSearchable() decide whether a search can first narrow rows through
 * an index or side table, and trigramRows() and pairRows() write the subquery that does it.
 */
#include "dialect.h"

#include <QList>
#include <QStringList>

#include <algorithm>

Dialect::Engine Dialect::engineFromName(const QString &name)
{
    // Trimming and lower-casing lets " PostgreSQL " parse as PostgreSQL; empty or misspelled names
    // fall through to SQLite.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("postgresql") || n == QLatin1String("postgres") || n == QLatin1String("pgsql"))
        return Engine::PostgreSQL;
    if (n == QLatin1String("sqlserver") || n == QLatin1String("mssql"))
        return Engine::SqlServer;
    return Engine::SQLite;
}

QString Dialect::engineName(Engine engine)
{
    // SQLite breaks out of the switch instead of returning, so the function also returns "sqlite"
    // for a value outside the three enumerators.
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
    // The escape character is fixed at backslash, matching the one escaped() inserts.
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("lower(%1) like lower(%2) escape '\\'").arg(column, param);
    return QStringLiteral("%1 like %2 escape '\\'").arg(column, param);
}

namespace {

QString escaped(const QString &text, const QString &specials)
{
    QString out;
    out.reserve(text.size());
    // Puts a backslash before each character found in specials: with specials \%_ the text 5%_a
    // becomes 5\%\_a. Empty text gives an empty string.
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
    // SQL Server's like also reads [ as the start of a character class, so it is escaped there
    // too.
    return escaped(text, m_engine == Engine::SqlServer ? QStringLiteral("\\%_[") : QStringLiteral("\\%_"));
}

QString Dialect::typedPattern(const QString &text) const
{
    // The backslash is always escaped so that a typed one cannot escape the character after it.
    return escaped(text, m_engine == Engine::SqlServer ? QStringLiteral("\\[") : QStringLiteral("\\"));
}

QString Dialect::orderByPinyin(const QString &column) const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        // ICU's Chinese collation would put Chinese before Latin letters.
        return QStringLiteral("convert_to(%1, 'GB18030')").arg(column);
    case Engine::SqlServer:
        return column + QStringLiteral(" collate Chinese_PRC_CI_AS");
    case Engine::SQLite:
        break;
    }
    return column + QStringLiteral(" collate pinyin");
}

QString Dialect::lockedTable(const QString &table) const
{
    // The hint follows the table name in the FROM clause. On PostgreSQL the lock comes from
    // forUpdate() instead, so on each server only one of the two adds text.
    return m_engine == Engine::SqlServer ? table + QStringLiteral(" with (updlock, rowlock)") : table;
}

QString Dialect::forUpdate() const
{
    return m_engine == Engine::PostgreSQL ? QStringLiteral(" for update") : QString();
}

namespace {

// Whether any of the characters has case: a case-blind match of it is not a match of bytes.
bool hasCase(const QList<uint> &points)
{
    return std::any_of(points.begin(), points.end(), [](uint c) {
        return QChar::toLower(c) != c || QChar::toUpper(c) != c || QChar::toTitleCase(c) != c
               || QChar::toCaseFolded(c) != c;
    });
}

} // namespace

QString Dialect::prefixRangeEnd(const QString &text) const
{
    if (m_engine != Engine::SQLite)
        return {};
    QList<uint> points = text.toUcs4();
    if (points.isEmpty() || hasCase(points))
        return {};
    // Raising the last code point gives the least text above every text with this prefix: for abc
    // the end is abd, so the range is >= abc and < abd.
    uint &last = points.last();
    // No code point follows the last valid one, so there is no end.
    if (last >= QChar::LastValidCodePoint)
        return {};
    ++last;
    // A step from U+D7FF lands on a surrogate, which is not a character, so the end skips to
    // U+E000, the first code point after the surrogate block.
    if (QChar::isSurrogate(last))
        last = 0xE000;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
}

bool Dialect::hasSearchTables() const
{
    return m_engine == Engine::SQLite;
}

bool Dialect::trigramSearchable(const QString &text) const
{
    if (!hasSearchTables())
        return false;
    for (const QChar c : text) {
        // The LIKE may read these characters as wildcards or escapes, which a trigram phrase match
        // would not.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\') || c == QLatin1Char('['))
            return false;
    }
    // Code points are counted, not UTF-16 units, so two characters beyond the BMP (four units) are
    // still too short.
    return text.toUcs4().size() >= 3;
}

QString Dialect::trigramRows(const QString &searchTable, const QString &param)
{
    // %1 appears twice because an FTS5 match names the table itself on its left side.
    return QStringLiteral("select rowid from %1 where %1 match %2").arg(searchTable, param);
}

QString Dialect::trigramPhrase(const QString &text)
{
    QString quoted = text;
    // Doubling inner quotes keeps the text one literal phrase: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool Dialect::pairSearchable(const QString &text) const
{
    if (m_engine == Engine::SqlServer)
        return false;
    const QList<uint> points = text.toUcs4();
    if (points.size() != 2 || hasCase(points))
        return false;
    // Two printable ASCII characters such as 12 are left to the plain LIKE; at least one code
    // point below 0x20 or above 0x7E is required.
    return std::any_of(points.begin(), points.end(), [](uint c) { return c < 0x20 || c > 0x7E; });
}

QString Dialect::pairRows(const QString &table, const QString &columns, const QString &param) const
{
    switch (m_engine) {
    case Engine::SQLite:
        return QStringLiteral("select iid from %1_pair where pair = %2").arg(table, param);
    case Engine::PostgreSQL:
        // %1 names both the table and the function prefix, so table items calls
        // items_pairs(columns); @> tests whether the returned array contains the bound pair.
        return QStringLiteral("select iid from %1 where %1_pairs(%2) @> array[cast(%3 as text)]")
            .arg(table, columns, param);
    case Engine::SqlServer:
        break;
    }
    // SQL Server gets an empty statement, and pairSearchable() is false there.
    return {};
}

bool Dialect::isUniqueKeyViolation(const QString &nativeCode) const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        return nativeCode == QLatin1String("23505");
    case Engine::SQLite:
        // SQLITE_CONSTRAINT_UNIQUE, SQLITE_CONSTRAINT_PRIMARYKEY
        return nativeCode == QLatin1String("2067") || nativeCode == QLatin1String("1555");
    case Engine::SqlServer: {
        // Through ODBC the codes of all the error's records, joined by ';'.
        const QStringList codes = nativeCode.split(QLatin1Char(';'));
        return codes.contains(QLatin1String("2601")) || codes.contains(QLatin1String("2627"));
    }
    }
    return false;
}
