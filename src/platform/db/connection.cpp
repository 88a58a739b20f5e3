#include "connection.h"

#include "platform/text/gbk.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cstring>

namespace connection {

bool isHostNameOrAddress(const QString &text)
{
    if (text.isEmpty() || text.size() > 253)
        return false;
    // Every character is checked: a line break must never reach a connection string or
    // the settings file.
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    QHostAddress address;
    if (address.setAddress(text))
        return true;
    // Local networks name hosts with '_' too, although RFC 1123 does not allow it.
    static const QRegularExpression label(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?")));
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
    const QByteArray ga = gbk::encodeGb18030(QString::fromUtf8(static_cast<const char *>(a), lenA));
    const QByteArray gb = gbk::encodeGb18030(QString::fromUtf8(static_cast<const char *>(b), lenB));
    const int n = std::min(ga.size(), gb.size());
    int c = n ? std::memcmp(ga.constData(), gb.constData(), size_t(n)) : 0;
    if (c != 0)
        return c;
    return ga.size() < gb.size() ? -1 : (ga.size() > gb.size() ? 1 : 0);
}

QString lastError(const QSqlDatabase &db)
{
    QString text = db.lastError().databaseText().trimmed();
    if (text.isEmpty())
        text = db.lastError().text().trimmed();
    return text;
}

QSqlDatabase fresh(const QString &connectionName, const QString &driver)
{
    close(connectionName);
    return QSqlDatabase::addDatabase(driver, connectionName);
}

} // namespace

bool registerPinyinCollation(const QSqlDatabase &db)
{
    QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.data());
    return raw && sqlite3_create_collation(raw, "pinyin", SQLITE_UTF8, nullptr, compareGb18030) == SQLITE_OK;
}

bool openSqliteFile(const QString &connectionName, const QString &path, QString *error)
{
    QFileInfo info(path);
    if (!info.isFile()) {
        close(connectionName);
        if (error)
            *error = QStringLiteral("unable to open database file: %1").arg(path);
        return false;
    }
    QSqlDatabase db = fresh(connectionName, QStringLiteral("QSQLITE"));
    db.setDatabaseName(info.absoluteFilePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!db.open()) {
        if (error)
            *error = lastError(db);
        return false;
    }
    registerPinyinCollation(db);
    QSqlQuery(db).exec(QStringLiteral("pragma foreign_keys = off"));
    return true;
}

QString odbcValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

namespace {

// Checks host and port of a server engine; false with the reason in *error.
bool checkEndpoint(const MainDatabaseSettings &s, int *port, QString *error)
{
    if (!isHostNameOrAddress(s.host)) {
        if (error)
            *error = QStringLiteral("not a host name or address: %1").arg(s.host);
        return false;
    }
    bool portOk = false;
    *port = s.port.toInt(&portOk);
    if (!portOk || *port <= 0 || *port > 65535) {
        if (error)
            *error = QStringLiteral("not a port number: %1").arg(s.port);
        return false;
    }
    return true;
}

QString driverFor(Dialect::Engine engine)
{
    switch (engine) {
    case Dialect::Engine::PostgreSQL: return QStringLiteral("QPSQL");
    case Dialect::Engine::SqlServer: return QStringLiteral("QODBC");
    case Dialect::Engine::SQLite: break;
    }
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
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(s.timeoutSeconds));
    } else {
        const QString dsn = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;"
                                           "TDS_Version=7.4;ClientCharset=UTF-8")
                                .arg(odbcValue(s.host), QString::number(port), odbcValue(s.name),
                                     odbcValue(s.user), odbcValue(s.password));
        db.setDatabaseName(dsn);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                 .arg(s.timeoutSeconds));
    }
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
}

} // namespace

bool openMain(const QString &connectionName, const MainDatabaseSettings &s, QString *error)
{
    if (s.engine == Dialect::Engine::SQLite)
        return openSqliteFile(connectionName, s.sqliteFile, error);
    int port = 0;
    if (!checkEndpoint(s, &port, error)) {
        close(connectionName);
        return false;
    }
    QSqlDatabase db = fresh(connectionName, driverFor(s.engine));
    configureServer(db, s, port);
    if (!db.open()) {
        if (error)
            *error = lastError(db);
        return false;
    }
    return true;
}

bool reopenMain(const QString &connectionName, const MainDatabaseSettings &s, QString *error)
{
    if (!QSqlDatabase::contains(connectionName)
        || QSqlDatabase::database(connectionName, false).driverName() != driverFor(s.engine))
        return openMain(connectionName, s, error);
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    db.close();
    if (s.engine == Dialect::Engine::SQLite) {
        if (!QFileInfo(s.sqliteFile).isFile()) {
            if (error)
                *error = QStringLiteral("unable to open database file: %1").arg(s.sqliteFile);
            return false;
        }
        db.setDatabaseName(QFileInfo(s.sqliteFile).absoluteFilePath());
        if (!db.open()) {
            if (error)
                *error = lastError(db);
            return false;
        }
        registerPinyinCollation(db);
        QSqlQuery(db).exec(QStringLiteral("pragma foreign_keys = off"));
        return true;
    }
    int port = 0;
    if (!checkEndpoint(s, &port, error))
        return false;
    configureServer(db, s, port);
    if (!db.open()) {
        if (error)
            *error = lastError(db);
        return false;
    }
    return true;
}

QString describeEndpoint(const MainDatabaseSettings &s)
{
    if (s.engine == Dialect::Engine::SQLite)
        return QStringLiteral("数据库：sqlite\n文件：%1").arg(QDir::toNativeSeparators(s.sqliteFile));
    return QStringLiteral("数据库：%1\n服务器：%2\n端口：%3")
        .arg(Dialect::engineName(s.engine), s.host, s.port);
}

void close(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace connection
