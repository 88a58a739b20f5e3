#include "sql.h"

#include <QSqlError>

namespace sql {

Error::Error(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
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
int faultAt = 0;
int writes = 0;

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
    ++writes;
    if (faultAt > 0 && writes == faultAt)
        throw Error(InjectedFault);
}

bool isSqlite(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

} // namespace

namespace faults {

void failWrite(int n)
{
    faultAt = n;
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

void run(QSqlQuery &q)
{
    if (isWrite(q.lastQuery()))
        countWrite();
    if (!q.exec())
        throw Error(describe(q.lastError()));
}

QSqlQuery query(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    return q;
}

QSqlQuery exec(const QSqlDatabase &db, const QString &statement, Params params)
{
    QSqlQuery q = query(db);
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        throw Error(describe(q.lastError()));
    for (const Param &p : params)
        q.bindValue(p.first, p.second);
    run(q);
    return q;
}

QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantMap &params)
{
    QSqlQuery q = query(db);
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        throw Error(describe(q.lastError()));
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
            throw Error(describe(q.lastError()));
    } else if (!m_db.transaction()) {
        throw Error(describe(m_db.lastError()));
    }
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    if (m_sqlite)
        QSqlQuery(m_db).exec(QStringLiteral("rollback"));
    else
        m_db.rollback();
}

void Transaction::commit()
{
    QString why;
    try {
        countWrite();
        if (m_sqlite) {
            QSqlQuery q(m_db);
            if (!q.exec(QStringLiteral("commit")))
                why = describe(q.lastError());
        } else if (!m_db.commit()) {
            why = describe(m_db.lastError());
        }
    } catch (const Error &e) {
        why = e.message();
    }
    if (why.isEmpty()) {
        m_open = false;
        return;
    }
    // The destructor rolls back what the failed commit left open.
    throw Error(why);
}

} // namespace sql
