// Dataset: reading the rows of a SQLite statement straight from the driver.

#include "datasetstorage.h"

#include <QCoreApplication>
#include <QSqlError>

#include <sqlite3.h>

// On SQLite the rows are read from the driver's statement itself, which stands on the
// first row once the query has run (the driver steps it to learn whether there is one),
// with the values QSqlQuery::value() would give: whole numbers as qlonglong, numbers as
// double (the precision policy of sql::query()), texts, blobs and nulls. Reading through
// value() costs a variant and a string per cell.
bool Dataset::loadSqliteRows(QSqlQuery &q, int columns)
{
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::SQLite || !q.result()
        || q.numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
        return false;
    const QVariant handle = q.result()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return false;
    sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
    // A statement that is not standing on a row (none came back, and the driver reset
    // it) is left to QSqlQuery.
    if (!stmt || sqlite3_column_count(stmt) != columns || !sqlite3_stmt_busy(stmt))
        return false;
    int rows = 0;
    int status = SQLITE_ROW;
    for (; status == SQLITE_ROW; status = sqlite3_step(stmt)) {
        for (int i = 0; i < columns; ++i) {
            Column &c = *m_columns[size_t(i)];
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                c.appendWhole(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT:
                c.appendReal(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_NULL:
                c.append(QVariant(QMetaType::fromType<QString>()));
                break;
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, i));
                c.append(QVariant(QByteArray(bytes, sqlite3_column_bytes(stmt, i))));
                break;
            }
            default: {
                const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(stmt, i));
                c.appendText(QStringView(text, sqlite3_column_bytes16(stmt, i) / qsizetype(sizeof(char16_t))));
                break;
            }
            }
        }
        ++rows;
    }
    if (status != SQLITE_DONE) {
        // As the driver reports a step that failed: the code of the failure (for a generic
        // error, the one the reset gives), so that a busy database reads as a lock wait.
        sqlite3 *handle = sqlite3_db_handle(stmt);
        int code = status;
        if (status == SQLITE_ERROR)
            code = sqlite3_reset(stmt);
        const QString reason = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_reset(stmt);
        sql::throwError(database(), QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                                              reason, QSqlError::ConnectionError, QString::number(code)));
    }
    sqlite3_reset(stmt);
    m_rowCount = rows;
    rebuildVisibleIndex();
    return true;
}
