/*
 * Renders a database as a map from each table name to its rows as text, sorted, so two snapshots
 * taken around an action can be compared. take gets the names from tableNames, reads every row
 * with select * and renders cells through cellText; difference walks the earlier snapshot table by
 * table.
 */
#pragma once

#include "platform/db/sql.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// Every row of every table of a database, as text, to compare a database before and after
// an action.
namespace snapshot {

using Tables = QMap<QString, QStringList>; // table -> its rows, sorted

inline QStringList tableNames(const QSqlDatabase &db)
{
    // SQLite's own catalogue minus its sqlite_ tables; any other driver is asked for the public
    // schema's base tables.
    const QString statement =
        db.driverName() == QLatin1String("QSQLITE")
            ? QStringLiteral(
                "select name from sqlite_master where type='table' and name not like 'sqlite_%' order by name")
            : QStringLiteral("select table_name from information_schema.tables where table_schema='public' "
                             "and table_type='BASE TABLE' order by table_name");
    QStringList names;
    QSqlQuery q = sql::exec(db, statement);
    while (q.next())
        names << q.value(0).toString();
    return names;
}

inline QString cellText(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    // Seventeen significant digits keep doubles that differ only in the last bit apart: 0.1 prints
    // as 0.10000000000000001.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

inline Tables take(const QSqlDatabase &db)
{
    Tables tables;
    for (const QString &name : tableNames(db)) {
        QStringList rows;
        // The name comes from the database's own catalogue.
        QSqlQuery q = sql::exec(db, QStringLiteral("select * from \"%1\"").arg(name));
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << cellText(q.value(c));
            rows << cells.join(QLatin1Char('|'));
        }
        // Sorting makes the comparison blind to row order; duplicate rows stay.
        rows.sort();
        tables.insert(name, rows);
    }
    return tables;
}

// The first difference between two snapshots, or an empty text.
inline QString difference(const Tables &before, const Tables &after)
{
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QStringList now = after.value(it.key());
        if (now == it.value())
            continue;
        // A row held once before and twice after passes both loops and falls through to "rows
        // differ".
        for (const QString &row : it.value()) {
            if (!now.contains(row))
                return QStringLiteral("%1: row gone or changed: %2").arg(it.key(), row);
        }
        for (const QString &row : now) {
            if (!it.value().contains(row))
                return QStringLiteral("%1: row added or changed: %2").arg(it.key(), row);
        }
        return QStringLiteral("%1: rows differ").arg(it.key());
    }
    return {};
}

} // namespace snapshot
