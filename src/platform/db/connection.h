#pragma once

#include "dialect.h"

#include <QSqlDatabase>
#include <QString>

// Where the main database is and how to log in to it.
struct MainDatabaseSettings {
    Dialect::Engine engine = Dialect::Engine::SQLite;
    QString host; // server engines only
    QString port; // server engines only
    QString user;
    QString password;
    QString name;       // catalog or database name
    QString sqliteFile; // SQLite only: the file of the embedded main database
    int timeoutSeconds = 5;
};

namespace connection {

// How long a desk waits for another desk's lock before its action fails with
// sql::lockWaitMessage(): SQLite's busy time-out, PostgreSQL's lock_timeout.
constexpr int LockWaitSeconds = 5;
// PostgreSQL ends a session that sits idle inside a transaction this long (a desk frozen in
// the middle of a save), which rolls it back and frees its locks.
constexpr int IdleInTransactionSeconds = 60;
// TCP keep-alives on both ends of a PostgreSQL link: the first probe after this many seconds
// of silence, then one every KeepAliveInterval seconds; after KeepAliveCount unanswered
// probes the link counts as dead, so the server ends a vanished desk's session (and frees its
// locks) about KeepAliveIdle + KeepAliveInterval x KeepAliveCount seconds after it fell silent.
constexpr int KeepAliveIdle = 30;
constexpr int KeepAliveInterval = 10;
constexpr int KeepAliveCount = 3;

// The connect options of a PostgreSQL connection: the connect time-out, the keep-alives of
// the client, and the lock wait, idle time-out and keep-alives of the server's session (which
// also keeps its notices to itself).
QString postgresOptions(int connectTimeoutSeconds);

// Whether text is a host name (RFC 1123 labels, with '_' as local networks use it) or an
// IPv4 or IPv6 address; no blank or control character anywhere.
bool isHostNameOrAddress(const QString &text);

// Opens (or reopens) the named connection on the main database. A missing SQLite file
// is not created. Throws sql::Error with the reason.
void openMain(const QString &connectionName, const MainDatabaseSettings &settings);

// Closes the named connection and opens it again on the endpoint of the settings, keeping
// the connection object, so that copies of it that callers hold work again. Opens it
// afresh when there is none (or of another engine). Throws sql::Error with the reason.
void reopenMain(const QString &connectionName, const MainDatabaseSettings &settings);

// Engine, host and port (or the file) of the settings, one per line, for the operator.
QString describeEndpoint(const MainDatabaseSettings &settings);

// Opens the named connection on an SQLite file that must already exist. Throws sql::Error
// with the reason.
void openSqliteFile(const QString &connectionName, const QString &path);

// Closes and removes the named connection; nothing happens if it does not exist.
void close(const QString &connectionName);

// Registers the "pinyin" collation (GB18030 byte order, which is pinyin order for the
// common characters) on an open SQLite connection.
bool registerPinyinCollation(const QSqlDatabase &db);

// Escapes a value for an ODBC connection string; values are wrapped in braces.
QString odbcValue(const QString &value);

} // namespace connection
