#include "connection.h"

#include "sql.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <vector>

#include <arpa/inet.h>
#include <iconv.h>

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
    // An IPv6 address, with the interface after a '%' as link-local addresses have it.
    if (text.contains(QLatin1Char(':'))) {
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

// The pinyin order of the original server is the byte order of the texts in GB18030.
// GB18030 codes are prefix-free (a two-byte code's second byte is never a digit, a
// four-byte code's always is), so two texts compare as the codes of their first
// differing characters. Each character's code is looked up, never converted per call.
class Gb18030Order {
public:
    Gb18030Order()
        : m_bmp(0x10000, 0)
    {
        iconv_t cd = iconv_open("GB18030", "UCS-4BE");
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                m_bmp[c] = Unconvertible;
            else
                m_bmp[c] = cd == iconv_t(-1) ? Unconvertible : convert(cd, c);
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }

    // The code of a character as a number that orders as its bytes (left-aligned in four).
    quint32 key(char32_t c) const
    {
        if (c < 0x10000)
            return m_bmp[c];
        if (c > 0x10FFFF)
            return Unconvertible;
        // Beyond the BMP the four-byte codes run in step with the code points.
        quint32 n = quint32(c - 0x10000);
        const quint32 b4 = 0x30 + n % 10;
        n /= 10;
        const quint32 b3 = 0x81 + n % 126;
        n /= 126;
        const quint32 b2 = 0x30 + n % 10;
        n /= 10;
        const quint32 b1 = 0x90 + n;
        return b1 << 24 | b2 << 16 | b3 << 8 | b4;
    }

    int compare(const unsigned char *a, int lenA, const unsigned char *b, int lenB) const
    {
        int i = 0;
        const int common = std::min(lenA, lenB);
        while (i < common && a[i] == b[i])
            ++i;
        if (i == common)
            return lenA < lenB ? -1 : (lenA > lenB ? 1 : 0);
        // Back to the first byte of the character that differs.
        while (i > 0 && (a[i] & 0xC0) == 0x80)
            --i;
        int ia = i;
        int ib = i;
        while (ia < lenA && ib < lenB) {
            const quint32 ka = key(next(a, lenA, ia));
            const quint32 kb = key(next(b, lenB, ib));
            if (ka != kb)
                return ka < kb ? -1 : 1;
        }
        const int restA = lenA - ia;
        const int restB = lenB - ib;
        return restA == restB ? 0 : (restA < restB ? -1 : 1);
    }

private:
    // What the converter gives a character GB18030 lacks: '?'.
    static constexpr quint32 Unconvertible = quint32('?') << 24;

    static quint32 convert(iconv_t cd, char32_t c)
    {
        char in[4] = {char(c >> 24), char((c >> 16) & 0xFF), char((c >> 8) & 0xFF), char(c & 0xFF)};
        unsigned char out[8] = {};
        char *inp = in;
        char *outp = reinterpret_cast<char *>(out);
        size_t inLeft = sizeof in;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
            return Unconvertible;
        const size_t n = sizeof out - outLeft;
        if (n == 0 || n > 4)
            return Unconvertible;
        quint32 k = 0;
        for (size_t j = 0; j < 4; ++j)
            k = k << 8 | (j < n ? out[j] : 0);
        return k;
    }

    // Decodes the UTF-8 character at i and moves past it; a malformed byte reads as U+FFFD.
    static char32_t next(const unsigned char *s, int len, int &i)
    {
        const unsigned char c = s[i];
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            return c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            ++i;
            return 0xFFFD;
        }
        if (i + extra >= len) {
            i = len;
            return 0xFFFD;
        }
        for (int j = 1; j <= extra; ++j) {
            if ((s[i + j] & 0xC0) != 0x80) {
                ++i;
                return 0xFFFD;
            }
            cp = cp << 6 | (s[i + j] & 0x3F);
        }
        i += extra + 1;
        return cp;
    }

    std::vector<quint32> m_bmp;
};

const Gb18030Order &gb18030Order()
{
    static const Gb18030Order order;
    return order;
}

int compareGb18030(void *, int lenA, const void *a, int lenB, const void *b)
{
    return gb18030Order().compare(static_cast<const unsigned char *>(a), lenA, static_cast<const unsigned char *>(b),
                                  lenB);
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
    gb18030Order(); // the table is built once, before the first comparison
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
        close(connectionName);
        throw sql::Error(missingFile(path));
    }
    QSqlDatabase db = fresh(connectionName, QStringLiteral("QSQLITE"));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockWaitSeconds * 1000));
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
        const QString dsn = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;"
                                           "TDS_Version=7.4;ClientCharset=UTF-8")
                                .arg(odbcValue(s.host), QString::number(port), odbcValue(s.name), odbcValue(s.user),
                                     odbcValue(s.password));
        db.setDatabaseName(dsn);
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
    if (!QSqlDatabase::contains(connectionName)
        || QSqlDatabase::database(connectionName, false).driverName() != driverFor(s.engine)) {
        openMain(connectionName, s);
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    db.close();
    if (s.engine == Dialect::Engine::SQLite) {
        if (!QFileInfo(s.sqliteFile).isFile())
            throw sql::Error(missingFile(s.sqliteFile));
        openSqliteHandle(db, QFileInfo(s.sqliteFile));
        return;
    }
    int port = 0;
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
    return QStringLiteral("数据库：%1\n服务器：%2\n端口：%3").arg(Dialect::engineName(s.engine), s.host, s.port);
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
