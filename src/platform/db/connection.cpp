#include "connection.h"

#include "platform/text/gbk.h"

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

bool openMain(const QString &connectionName, const MainDatabaseSettings &s, QString *error)
{
    using Engine = Dialect::Engine;
    if (s.engine == Engine::SQLite)
        return openSqliteFile(connectionName, s.sqliteFile, error);

    if (!isHostNameOrAddress(s.host)) {
        close(connectionName);
        if (error)
            *error = QStringLiteral("not a host name or address: %1").arg(s.host);
        return false;
    }
    bool portOk = false;
    const int port = s.port.toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535) {
        close(connectionName);
        if (error)
            *error = QStringLiteral("not a port number: %1").arg(s.port);
        return false;
    }

    QSqlDatabase db;
    if (s.engine == Engine::PostgreSQL) {
        db = fresh(connectionName, QStringLiteral("QPSQL"));
        db.setHostName(s.host);
        db.setPort(port);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(s.name);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(s.timeoutSeconds));
    } else {
        db = fresh(connectionName, QStringLiteral("QODBC"));
        const QString dsn = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;"
                                           "TDS_Version=7.4;ClientCharset=UTF-8")
                                .arg(odbcValue(s.host), QString::number(port), odbcValue(s.name),
                                     odbcValue(s.user), odbcValue(s.password));
        db.setDatabaseName(dsn);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                 .arg(s.timeoutSeconds));
    }
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!db.open()) {
        if (error)
            *error = lastError(db);
        return false;
    }
    return true;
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
