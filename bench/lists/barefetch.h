#pragma once

#include "platform/db/sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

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

// The same through libpq alone, on a connection of its own to the same database: every row
// arrives in the result, which keeps them until it is cleared (after the clock stops); every
// value is looked at once. Parameters go as text, as $1, $2 in the order of their names.
class BarePostgres {
public:
    explicit BarePostgres(const QSqlDatabase &db)
    {
        const QByteArray info = QStringLiteral("host='%1' port=%2 user='%3' password='%4' dbname='%5'")
                                    .arg(db.hostName())
                                    .arg(db.port())
                                    .arg(db.userName(), db.password(), db.databaseName())
                                    .toUtf8();
        m_conn = PQconnectdb(info.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            qFatal("libpq: %s", PQerrorMessage(m_conn));
    }
    ~BarePostgres() { PQfinish(m_conn); }
    BarePostgres(const BarePostgres &) = delete;
    BarePostgres &operator=(const BarePostgres &) = delete;

    // Runs the statement; the rows stay in the result until clear().
    qint64 fetch(QString statement, const QVariantMap &params)
    {
        // Longest names first, so that ":tjkh" does not take the head of ":tjkh_from".
        QStringList names = params.keys();
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        std::vector<QByteArray> values;
        int n = 0;
        for (const QString &name : names) {
            const QVariant value = params.value(name);
            statement.replace(name, QStringLiteral("$%1").arg(++n));
            values.push_back(value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate).toUtf8()
                                                                : value.toString().toUtf8());
        }
        std::vector<const char *> pointers;
        for (const QByteArray &v : values)
            pointers.push_back(v.constData());
        m_result = PQexecParams(m_conn, statement.toUtf8().constData(), n, nullptr, pointers.data(), nullptr, nullptr,
                                0);
        if (PQresultStatus(m_result) != PGRES_TUPLES_OK)
            qFatal("libpq: %s", PQresultErrorMessage(m_result));
        const int rows = PQntuples(m_result);
        const int columns = PQnfields(m_result);
        qint64 touched = 0;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                touched += PQgetisnull(m_result, r, c) ? 0 : *PQgetvalue(m_result, r, c) != 0;
        }
        return touched;
    }
    void clear()
    {
        PQclear(m_result);
        m_result = nullptr;
    }

private:
    PGconn *m_conn = nullptr;
    PGresult *m_result = nullptr;
};

} // namespace bench
