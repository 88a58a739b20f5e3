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

void run(QSqlQuery &q, const QString &statement)
{
    if (!q.exec())
        throw Error(describe(q.lastError()));
    Q_UNUSED(statement);
}

} // namespace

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
    run(q, statement);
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
    run(q, statement);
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
{
    if (!m_db.transaction())
        throw Error(describe(m_db.lastError()));
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_db.commit()) {
        QString why = describe(m_db.lastError());
        m_db.rollback();
        m_open = false;
        throw Error(why);
    }
    m_open = false;
}

} // namespace sql
