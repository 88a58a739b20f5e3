#pragma once

#include "platform/db/sql.h"

#include <QStringList>

// The card stock as "number=serial" texts, ordered by number.
inline QStringList stockRows(const QSqlDatabase &db)
{
    QStringList rows;
    QSqlQuery q = sql::exec(db, QStringLiteral("select tjkh, kbh from t_kwhb order by tjkh"));
    while (q.next())
        rows << sql::toText(q.value(0)) + QLatin1Char('=') + sql::toText(q.value(1));
    return rows;
}
