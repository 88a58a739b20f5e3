#pragma once

#include "platform/db/sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include <sqlite3.h>

// A statement's rows read without the list, as anchors for the benchmarks. Each returns
// the number of values that are not empty, so that nothing is left unread.
namespace bench {

// Every value of every row through QSqlQuery, as a program without the list would read them.
inline qint64 bareQt(const QSqlDatabase &db, const QString &statement, const QVariantMap &params)
{
    QSqlQuery q = sql::exec(db, statement, params);
    const int columns = q.record().count();
    qint64 touched = 0;
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            touched += q.value(i).isNull() ? 0 : 1;
    }
    return touched;
}

// The same through sqlite3 alone on a SQLite connection: text as UTF-8, numbers as they
// are stored; dates bound as 'YYYY-MM-DD', every other value as text.
inline qint64 bareSqlite(const QSqlDatabase &db, const QString &statement, const QVariantMap &params)
{
    sqlite3 *handle = *static_cast<sqlite3 *const *>(db.driver()->handle().data());
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, statement.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("prepare: %s", sqlite3_errmsg(handle));
    for (auto it = params.begin(); it != params.end(); ++it) {
        const int index = sqlite3_bind_parameter_index(stmt, it.key().toUtf8().constData());
        const QByteArray text = it.value().typeId() == QMetaType::QDate
                                    ? it.value().toDate().toString(Qt::ISODate).toUtf8()
                                    : it.value().toString().toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    const int columns = sqlite3_column_count(stmt);
    qint64 touched = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_TEXT:
                touched += sqlite3_column_bytes(stmt, i) > 0;
                break;
            case SQLITE_FLOAT:
                touched += sqlite3_column_double(stmt, i) != 0.0;
                break;
            case SQLITE_INTEGER:
                touched += sqlite3_column_int64(stmt, i) != 0;
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    return touched;
}

} // namespace bench
