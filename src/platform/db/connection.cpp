/*
 * Opens and reopens named Qt SQL connections on the main database (an SQLite file, PostgreSQL
 * through QPSQL, or SQL Server through ODBC and FreeTDS) and on local SQLite files. openMain
 * checks host and port, picks the driver, fills in the endpoint and login, then opens. reopenMain
 * keeps the registered connection object when its driver still fits, so copies held elsewhere stay
 * valid. Every SQLite open registers the pinyin collation, which compares UTF-8 text through
 * pinyinorder. Failures come out as sql::Error carrying the driver's database text, or its general
 * text when that is empty.
 */
#include "connection.h"

#include "pinyinorder.h"
#include "sql.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <arpa/inet.h>

namespace connection {

bool isHostNameOrAddress(const QString &text)
{
    // 253 characters is the longest a full host name can be written; an empty text is never a
    // host.
    if (text.isEmpty() || text.size() > 253)
        return false;
    // Every character is checked: a line break must never reach a connection string or
    // the settings file.
    for (const QChar c : text) {
        // Blanks, control characters, DEL and anything outside ASCII are refused, so inet_pton and
        // the label pattern only ever see printable ASCII.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    // An IPv6 address, with the interface after a '%' as link-local addresses have it.
    if (text.contains(QLatin1Char(':'))) {
        // indexOf gives -1 when there is no '%', and left(-1) keeps the whole text; "fe80::1%eth0"
        // is checked as "fe80::1". toLatin1 loses nothing because only ASCII got this far.
        const QByteArray address = text.left(text.indexOf(QLatin1Char('%'))).toLatin1();
        in6_addr parsed{};
        return inet_pton(AF_INET6, address.constData(), &parsed) == 1;
    }
    // Local networks name hosts with '_' too, although RFC 1123 does not allow it.
    static const QRegularExpression label(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?")));
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const QString &l : labels) {
        if (!label.match(l).hasMatch())
            return false;
    }
    return true;
}

namespace {

int compareGb18030(void *, int lenA, const void *a, int lenB, const void *b)
{
    // The user-data pointer is unused; the lengths are the byte counts of the two UTF-8 values
    // SQLite passes.
    return pinyinorder::compareUtf8(static_cast<const unsigned char *>(a), lenA, static_cast<const unsigned char *>(b),
                                    lenB);
}

QString lastError(const QSqlDatabase &db)
{
    // The server's own wording comes first; Qt's combined text is used only when the server gave
    // none.
    QString text = db.lastError().databaseText().trimmed();
    if (text.isEmpty())
        text = db.lastError().text().trimmed();
    return text;
}

QSqlDatabase fresh(const QString &connectionName, const QString &driver)
{
    // Removes any earlier connection of that name, so addDatabase makes a new one instead of
    // replacing one still registered.
    close(connectionName);
    return QSqlDatabase::addDatabase(driver, connectionName);
}

} // namespace

bool registerPinyinCollation(const QSqlDatabase &db)
{
    QVariant handle = db.driver()->handle();
    // Only the QSQLITE driver's handle has the type name "sqlite3*"; every other engine gets false
    // and no collation.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.data());
    pinyinorder::key(0); // the table is built once, before the first comparison
    // A null handle, as on a connection that is not open, gives false.
    return raw && sqlite3_create_collation(raw, "pinyin", SQLITE_UTF8, nullptr, compareGb18030) == SQLITE_OK;
}

namespace {

// Opens a set-up SQLite connection on an existing file, with the pinyin collation.
void openSqliteHandle(QSqlDatabase &db, const QFileInfo &file)
{
    db.setDatabaseName(file.absoluteFilePath());
    if (!db.open())
        throw sql::Error(lastError(db));
    registerPinyinCollation(db);
    try {
        sql::direct(db, QStringLiteral("pragma foreign_keys = off"));
    } catch (const sql::Error &) {
        // Foreign keys are off by default; the pragma only makes sure.
    }
}

QString missingFile(const QString &path)
{
    return QStringLiteral("unable to open database file: %1").arg(path);
}

} // namespace

void openSqliteFile(const QString &connectionName, const QString &path)
{
    QFileInfo info(path);
    if (!info.isFile()) {
        // The name is dropped even though nothing opens, so callers cannot go on using an old file
        // under it.
        close(connectionName);
        throw sql::Error(missingFile(path));
    }
    QSqlDatabase db = fresh(connectionName, QStringLiteral("QSQLITE"));
    // Qt takes the busy time-out in milliseconds: 5 seconds become 5000.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockWaitSeconds * 1000));
    // Numeric values come back as double instead of as text.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    openSqliteHandle(db, info);
}

QString postgresOptions(int connectTimeoutSeconds)
{
    // libpq's conninfo keywords; Qt's driver turns the ';' into blanks. The server's notices
    // ("already exists, skipping" of an upgrade step) are no use at a desk.
    return QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;keepalives_interval=%3;"
                          "keepalives_count=%4;options='-c lock_timeout=%5s -c idle_in_transaction_session_timeout=%6s "
                          "-c tcp_keepalives_idle=%2 -c tcp_keepalives_interval=%3 -c tcp_keepalives_count=%4 "
                          "-c client_min_messages=warning'")
        .arg(connectTimeoutSeconds)
        .arg(KeepAliveIdle)
        .arg(KeepAliveInterval)
        .arg(KeepAliveCount)
        .arg(LockWaitSeconds)
        .arg(IdleInTransactionSeconds);
}

QString odbcValue(const QString &value)
{
    QString escaped = value;
    // A '}' inside a braced value is written twice: "pa}ss" becomes "{pa}}ss}".
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

namespace {

// What is wrong with host and port of a server engine; empty when they will do.
QString endpointFault(const MainDatabaseSettings &s, int *port)
{
    if (!isHostNameOrAddress(s.host))
        return QStringLiteral("not a host name or address: %1").arg(s.host);
    bool portOk = false;
    *port = s.port.toInt(&portOk);
    // toInt fails on "" or "abc"; "0" and "70000" are out of range. Only 1 to 65535 pass.
    if (!portOk || *port <= 0 || *port > 65535)
        return QStringLiteral("not a port number: %1").arg(s.port);
    return QString();
}

QString driverFor(Dialect::Engine engine)
{
    switch (engine) {
    case Dialect::Engine::PostgreSQL:
        return QStringLiteral("QPSQL");
    case Dialect::Engine::SqlServer:
        return QStringLiteral("QODBC");
    case Dialect::Engine::SQLite:
        break;
    }
    // SQLite, and any value outside the enum, falls through to QSQLITE.
    return QStringLiteral("QSQLITE");
}

// Sets the endpoint and login of a server connection (closed) from the settings.
void configureServer(QSqlDatabase &db, const MainDatabaseSettings &s, int port)
{
    if (s.engine == Dialect::Engine::PostgreSQL) {
        db.setHostName(s.host);
        db.setPort(port);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(s.name);
        db.setConnectOptions(postgresOptions(s.timeoutSeconds));
    } else {
        // Every typed value is braced, so a ';' or '=' in a password cannot start a keyword of its
        // own. The port is a number that has already been checked.
        const QString dsn = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;"
                                           "TDS_Version=7.4;ClientCharset=UTF-8")
                                .arg(odbcValue(s.host), QString::number(port), odbcValue(s.name), odbcValue(s.user),
                                     odbcValue(s.password));
        db.setDatabaseName(dsn);
        // The same limit applies to the login and to each request made on the connection.
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(s.timeoutSeconds));
    }
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
}

} // namespace

void openMain(const QString &connectionName, const MainDatabaseSettings &s)
{
    if (s.engine == Dialect::Engine::SQLite) {
        openSqliteFile(connectionName, s.sqliteFile);
        return;
    }
    int port = 0;
    if (const QString fault = endpointFault(s, &port); !fault.isEmpty()) {
        // On a bad endpoint the old connection is dropped, so the name never points at the
        // previous server.
        close(connectionName);
        throw sql::Error(fault);
    }
    QSqlDatabase db = fresh(connectionName, driverFor(s.engine));
    configureServer(db, s, port);
    if (!db.open())
        throw sql::Error(lastError(db));
}

void reopenMain(const QString &connectionName, const MainDatabaseSettings &s)
{
    // database(name, false) looks the connection up without opening it.
    if (!QSqlDatabase::contains(connectionName)
        || QSqlDatabase::database(connectionName, false).driverName() != driverFor(s.engine)) {
        openMain(connectionName, s);
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    // Closing keeps the object and its name, and the copies callers hold stay tied to it.
    db.close();
    if (s.engine == Dialect::Engine::SQLite) {
        if (!QFileInfo(s.sqliteFile).isFile())
            throw sql::Error(missingFile(s.sqliteFile));
        // Only the file name is set again; the busy time-out and precision from the first open
        // stay on the object.
        openSqliteHandle(db, QFileInfo(s.sqliteFile));
        return;
    }
    int port = 0;
    // Unlike openMain, a bad endpoint here leaves the connection registered but closed.
    if (const QString fault = endpointFault(s, &port); !fault.isEmpty())
        throw sql::Error(fault);
    configureServer(db, s, port);
    if (!db.open())
        throw sql::Error(lastError(db));
}

QString describeEndpoint(const MainDatabaseSettings &s)
{
    if (s.engine == Dialect::Engine::SQLite)
        return QStringLiteral("数据库：sqlite\n文件：%1").arg(QDir::toNativeSeparators(s.sqliteFile));
    // The port is shown as typed, not as parsed.
    return QStringLiteral("数据库：%1\n服务器：%2\n端口：%3").arg(Dialect::engineName(s.engine), s.host, s.port);
}

void close(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // Scoped so this copy is gone before removeDatabase, which warns while any copy of the
        // connection is still alive.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace connection
