#include "sql.h"

#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>

#include <atomic>

namespace sql {

Error::Error(const QString &message, bool connectionLost)
    : UserError(message)
    , m_cause(connectionLost ? Cause::ConnectionLost : Cause::Refused)
{}

Error::Error(const QString &message, Cause cause, const QString &nativeCode)
    : UserError(message)
    , m_cause(cause)
    , m_nativeCode(nativeCode)
{}

QString lockWaitMessage()
{
    return QStringLiteral("另一台收费台正在使用同一张卡或同一张单据，本台等它的时间已到。\n"
                          "本次操作什么也没有保存，请稍后再做一次。");
}

namespace {

QString describe(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

const QString InjectedFault = QStringLiteral("injected fault: the database refused this write");
// Desks of a test may run in threads of their own.
std::atomic<int> faultAt = 0;
std::atomic<int> dropAt = 0;
std::atomic<bool> dropDue = false;
std::atomic<int> writes = 0;

bool isWrite(const QString &statement)
{
    static const char *const verbs[] = {"insert", "update", "delete", "replace", "create", "drop", "alter", "truncate"};
    const QString head = statement.trimmed().left(8).toLower();
    for (const char *verb : verbs) {
        if (head.startsWith(QLatin1String(verb)))
            return true;
    }
    return false;
}

void countWrite()
{
    const int n = ++writes;
    if (faultAt > 0 && n == faultAt)
        throw Error(InjectedFault);
    if (dropAt > 0 && n == dropAt)
        dropDue = true;
}

bool isSqlite(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

ConnectionLostHandler lostHandler;

// Connection names with a Transaction open.
QMutex transactionsLock;
QSet<QString> openTransactions;

void setTransactionOpen(const QString &connection, bool open)
{
    QMutexLocker lock(&transactionsLock);
    if (open)
        openTransactions.insert(connection);
    else
        openTransactions.remove(connection);
}

bool inTransaction(const QString &connection)
{
    QMutexLocker lock(&transactionsLock);
    return openTransactions.contains(connection);
}

// Whether a statement on db failed because the link to the server is gone: a probe fails
// too, and not merely because the failed statement aborted the transaction (25P02).
bool connectionGone(const QSqlDatabase &db)
{
    if (!db.isValid() || isSqlite(db))
        return false;
    if (!db.isOpen())
        return true;
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("select 1")))
        return false;
    return probe.lastError().nativeErrorCode() != QLatin1String("25P02");
}

// Whether a statement failed because another connection held a lock past the wait allowed:
// SQLite's busy time-out (SQLITE_BUSY and its extended codes; SQLITE_LOCKED is a conflict
// within one connection) or PostgreSQL's lock_timeout (55P03). A deadlock the server broke
// by ending this transaction (PostgreSQL's 40P01, SQL Server's 1205 among the ODBC
// records' codes) is such a wait too: the transaction is rolled back, nothing was written.
bool isLockWait(const QSqlDatabase &db, const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (isSqlite(db)) {
        bool ok = false;
        const int n = code.toInt(&ok);
        return ok && (n & 0xff) == 5;
    }
    if (db.driverName() == QLatin1String("QODBC"))
        return code.split(QLatin1Char(';')).contains(QLatin1String("1205"));
    return code == QLatin1String("55P03") || code == QLatin1String("40P01");
}

QSqlDatabase databaseOf(const QSqlDriver *driver)
{
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driver() == driver)
            return db;
    }
    return {};
}

// Throws the error of a failed statement on db; when the connection is gone, the handler
// first hears of it and adds its word to the message.
[[noreturn]] void fail(const QSqlDatabase &db, const QSqlError &error, bool outcomeUnknown)
{
    QString message = describe(error);
    const QString code = error.nativeErrorCode();
    if (isLockWait(db, error))
        throw Error(lockWaitMessage(), Error::Cause::LockWait, code);
    if (!connectionGone(db))
        throw Error(message, Error::Cause::Refused, code);
    if (lostHandler) {
        const QString what = lostHandler(db, outcomeUnknown);
        // The handler's word may already hold the reason (a reconnect that failed the same way).
        if (!what.isEmpty())
            message = message.isEmpty() || what.contains(message) ? what : message + QLatin1Char('\n') + what;
    }
    throw Error(message, Error::Cause::ConnectionLost, code);
}

// The drop seam: after a write that took effect, the link goes before its answer.
void dropIfDue(const QSqlDatabase &db, bool outcomeUnknown)
{
    if (!dropDue)
        return;
    dropDue = false;
    QSqlDatabase link = db;
    link.close();
    fail(db,
         QSqlError(QStringLiteral("server closed the connection unexpectedly"), QString(), QSqlError::ConnectionError),
         outcomeUnknown);
}

} // namespace

namespace faults {

void failWrite(int n)
{
    faultAt = n;
    dropAt = 0;
    dropDue = false;
    writes = 0;
}

void dropAfterWrite(int n)
{
    faultAt = 0;
    dropAt = n;
    dropDue = false;
    writes = 0;
}

int writesSeen()
{
    return writes;
}

bool injected(const QString &message)
{
    return message == InjectedFault;
}

} // namespace faults

void setConnectionLostHandler(ConnectionLostHandler handler)
{
    lostHandler = std::move(handler);
}

void run(QSqlQuery &q)
{
    const bool write = isWrite(q.lastQuery());
    if (write)
        countWrite();
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        const QSqlDatabase db = databaseOf(q.driver());
        fail(db, error, write && !inTransaction(db.connectionName()));
    }
    if (dropDue) {
        const QSqlDatabase db = databaseOf(q.driver());
        dropIfDue(db, write && !inTransaction(db.connectionName()));
    }
}

void throwError(const QSqlDatabase &db, const QSqlError &error)
{
    fail(db, error, false);
}

void checkFetched(const QSqlQuery &q)
{
    if (q.lastError().isValid())
        fail(databaseOf(q.driver()), q.lastError(), false);
}

QSqlQuery query(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    return q;
}

namespace {

// The one place a statement is prepared.
QSqlQuery prepared(const QSqlDatabase &db, const QString &statement, bool forwardOnly)
{
    QSqlQuery q = query(db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(statement))
        fail(db, q.lastError(), false);
    return q;
}

} // namespace

QSqlQuery prepare(const QSqlDatabase &db, const QString &statement)
{
    return prepared(db, statement, false);
}

void direct(const QSqlDatabase &db, const QString &statement)
{
    const bool write = isWrite(statement);
    if (write)
        countWrite();
    const bool outcomeUnknown = write && !inTransaction(db.connectionName());
    QSqlQuery q = query(db);
    if (!q.exec(statement))
        fail(db, q.lastError(), outcomeUnknown);
    if (dropDue)
        dropIfDue(db, outcomeUnknown);
}

QSqlQuery exec(const QSqlDatabase &db, const QString &statement, Params params)
{
    QSqlQuery q = prepared(db, statement, true);
    for (const Param &p : params)
        q.bindValue(p.first, p.second);
    run(q);
    return q;
}

QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantMap &params)
{
    QSqlQuery q = prepared(db, statement, true);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(it.key(), it.value());
    run(q);
    return q;
}

QVariant scalar(const QSqlDatabase &db, const QString &statement, Params params)
{
    QSqlQuery q = exec(db, statement, params);
    if (!q.next())
        return {};
    return q.value(0);
}

double number(const QSqlDatabase &db, const QString &statement, Params params)
{
    return toDouble(scalar(db, statement, params));
}

int affected(const QSqlDatabase &db, const QString &statement, Params params)
{
    QSqlQuery q = exec(db, statement, params);
    return q.numRowsAffected();
}

QDate toDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    return d;
}

double toDouble(const QVariant &value)
{
    if (value.isNull())
        return 0.0;
    bool ok = false;
    double d = value.toDouble(&ok);
    return ok ? d : 0.0;
}

QString toText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

Transaction::Transaction(const QSqlDatabase &db)
    : m_db(db)
    , m_sqlite(isSqlite(db))
{
    if (m_sqlite) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("begin immediate")))
            fail(m_db, q.lastError(), false);
    } else if (!m_db.transaction()) {
        fail(m_db, m_db.lastError(), false);
    }
    m_open = true;
    setTransactionOpen(m_db.connectionName(), true);
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    setTransactionOpen(m_db.connectionName(), false);
    if (m_sqlite)
        QSqlQuery(m_db).exec(QStringLiteral("rollback"));
    else
        m_db.rollback();
}

void Transaction::commit()
{
    // The destructor rolls back what a failed commit left open.
    countWrite();
    if (m_sqlite) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("commit")))
            fail(m_db, q.lastError(), true);
    } else if (!m_db.commit()) {
        fail(m_db, m_db.lastError(), true);
    }
    setTransactionOpen(m_db.connectionName(), false);
    m_open = false;
    dropIfDue(m_db, true);
}

} // namespace sql
