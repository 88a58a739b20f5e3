// Dataset: reading the rows of a PostgreSQL statement through libpq.

#include "datasetstorage.h"

#include <QSqlError>

#include <libpq-fe.h>

#include <dlfcn.h>

#include <charconv>

namespace {

// The functions of libpq the lists use. The program does not link libpq: the driver's plugin
// loads it with the first PostgreSQL connection, so that a desk on SQLite never loads it and
// the libraries it pulls in (Kerberos, LDAP, TLS) at start.
struct LibPq {
    decltype(&::PQclear) clear = nullptr;
    decltype(&::PQerrorMessage) errorMessage = nullptr;
    decltype(&::PQresultErrorField) resultErrorField = nullptr;
    decltype(&::PQresultStatus) resultStatus = nullptr;
    decltype(&::PQprepare) prepare = nullptr;
    decltype(&::PQdescribePrepared) describePrepared = nullptr;
    decltype(&::PQnfields) nfields = nullptr;
    decltype(&::PQnparams) nparams = nullptr;
    decltype(&::PQftype) ftype = nullptr;
    decltype(&::PQparamtype) paramtype = nullptr;
    decltype(&::PQsendQueryPrepared) sendQueryPrepared = nullptr;
    decltype(&::PQsetSingleRowMode) setSingleRowMode = nullptr;
    decltype(&::PQgetResult) getResult = nullptr;
    decltype(&::PQntuples) ntuples = nullptr;
    decltype(&::PQfname) fname = nullptr;
    decltype(&::PQgetlength) getlength = nullptr;
    decltype(&::PQgetisnull) getisnull = nullptr;
    decltype(&::PQgetvalue) getvalue = nullptr;
};

// libpq as the driver loaded it; nullptr when it cannot be had (the lists then read through
// QSqlQuery).
const LibPq *loadedLibPq()
{
    static const LibPq *const loaded = []() -> const LibPq * {
        void *handle = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            handle = dlopen("libpq.so.5", RTLD_NOW);
        if (!handle)
            return nullptr;
        static LibPq l;
        const auto take = [handle](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            return function != nullptr;
        };
        const bool complete = take(l.clear, "PQclear") && take(l.errorMessage, "PQerrorMessage")
                              && take(l.resultErrorField, "PQresultErrorField")
                              && take(l.resultStatus, "PQresultStatus") && take(l.prepare, "PQprepare")
                              && take(l.describePrepared, "PQdescribePrepared") && take(l.nfields, "PQnfields")
                              && take(l.nparams, "PQnparams") && take(l.ftype, "PQftype")
                              && take(l.paramtype, "PQparamtype") && take(l.sendQueryPrepared, "PQsendQueryPrepared")
                              && take(l.setSingleRowMode, "PQsetSingleRowMode") && take(l.getResult, "PQgetResult")
                              && take(l.ntuples, "PQntuples") && take(l.fname, "PQfname")
                              && take(l.getlength, "PQgetlength") && take(l.getisnull, "PQgetisnull")
                              && take(l.getvalue, "PQgetvalue");
        return complete ? &l : nullptr;
    }();
    return loaded;
}

// Only once runOnPostgres() found libpq, which every other use follows.
const LibPq &pq()
{
    return *loadedLibPq();
}

} // namespace

namespace {

// Type numbers of the server's built-in types (pg_type.oid).
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    RegprocOid = 24,
    XidOid = 28,
    CidOid = 29,
    Float4Oid = 700,
    Float8Oid = 701,
    AbstimeOid = 702,
    ReltimeOid = 703,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    TimeTzOid = 1266,
    NumericOid = 1700,
    VoidOid = 2278, // the driver takes it for oid and reads it as a number
};

// The type QSqlQuery gives a column of the server's type; UnknownType for the types that
// are left to the driver (times, timestamps, bytea, the driver's odd numbers).
QMetaType::Type columnType(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType::Bool;
    case Int8Oid:
        return QMetaType::LongLong;
    case Int2Oid:
    case Int4Oid:
        return QMetaType::Int;
    case NumericOid:
    case Float4Oid:
    case Float8Oid:
        return QMetaType::Double;
    case DateOid:
        return QMetaType::QDate;
    case RegprocOid:
    case XidOid:
    case CidOid:
    case VoidOid:
    case AbstimeOid:
    case ReltimeOid:
    case TimeOid:
    case TimeTzOid:
    case TimestampOid:
    case TimestampTzOid:
    case ByteaOid:
        return QMetaType::UnknownType;
    default:
        return QMetaType::QString;
    }
}

// Whether the statement only reads: writes run through QSqlQuery, which counts them.
bool isRead(const QString &statement)
{
    const QString head = statement.trimmed().left(6).toLower();
    return head.startsWith(QLatin1String("select")) || head.startsWith(QLatin1String("with"));
}

// The statement as the driver prepares it: its placeholders (each '?' outside quotes, as
// QSqlQuery leaves them) numbered $1, $2, ...; count receives how many there are.
QByteArray numbered(const QString &statement, int &count)
{
    QString text;
    text.reserve(statement.size() + 16);
    QChar closing;
    count = 0;
    for (const QChar ch : statement) {
        if (!closing.isNull()) {
            if (ch == closing)
                closing = QChar();
            text += ch;
        } else if (ch == u'?') {
            text += QLatin1Char('$') + QString::number(++count);
        } else {
            if (ch == u'\'' || ch == u'"' || ch == u'`')
                closing = ch;
            text += ch;
        }
    }
    return text.toUtf8();
}

// A bound value as the server reads the literal the driver would write for it: false for
// types left to the driver. A null text or an invalid date binds NULL as there.
bool paramText(const QVariant &v, Oid type, QByteArray &text, bool &null)
{
    null = false;
    if (!v.isValid() || v.isNull()) {
        null = true;
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString *s = static_cast<const QString *>(v.constData());
        if (s->contains(QChar(0)))
            return false;
        null = s->isNull();
        text = s->toUtf8();
        return true;
    }
    case QMetaType::QDate:
        null = !v.toDate().isValid();
        text = v.toDate().toString(Qt::ISODate).toLatin1();
        return true;
    case QMetaType::Bool:
        text = v.toBool() ? "true" : "false";
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        text = v.toString().toLatin1();
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // The driver's literal is a number, which a whole-number parameter rounds.
        if ((type == Int2Oid || type == Int4Oid || type == Int8Oid) && d != std::trunc(d))
            return false;
        if (std::isnan(d))
            text = "NaN";
        else if (std::isinf(d))
            text = d > 0 ? "Infinity" : "-Infinity";
        else
            text = v.toString().toLatin1();
        return true;
    }
    default:
        return false;
    }
}

// Takes the results of the statement sent on conn that are still to come, so that the
// connection is ready for the next one.
void drain(PGconn *conn)
{
    while (PGresult *result = pq().getResult(conn))
        pq().clear(result);
}

// The error of a failed libpq call, as the driver words it, thrown as a failed statement
// once the rest of the statement's results are taken.
[[noreturn]] void fail(const QSqlDatabase &db, PGconn *conn, PGresult *result)
{
    QString message = QString::fromUtf8(pq().errorMessage(conn));
    QString code;
    if (result) {
        code = QString::fromLatin1(pq().resultErrorField(result, PG_DIAG_SQLSTATE));
        message += QStringLiteral("(%1)").arg(code);
        pq().clear(result);
    }
    drain(conn);
    sql::throwError(
        db, QSqlError(QStringLiteral("QPSQL: Unable to create query"), message, QSqlError::StatementError, code));
}

// Runs a libpq call; throws when its result has not the status wanted.
PGresult *checked(const QSqlDatabase &db, PGconn *conn, PGresult *result, ExecStatusType wanted)
{
    if (!result || pq().resultStatus(result) != wanted)
        fail(db, conn, result);
    return result;
}

// Well-formed UTF-8 to UTF-16 as QString::fromUtf8 reads it; -1 for anything else
// (malformed bytes, a leading byte-order mark, noncharacters), which goes through it.
qsizetype toUtf16(const unsigned char *s, qsizetype n, char16_t *out)
{
    if (n >= 3 && s[0] == 0xef && s[1] == 0xbb && s[2] == 0xbf)
        return -1;
    char16_t *o = out;
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++i;
            continue;
        }
        auto follows = [&](qsizetype k, unsigned low = 0x80, unsigned high = 0xbf) {
            return i + k < n && s[i + k] >= low && s[i + k] <= high;
        };
        char32_t code;
        if (c >= 0xc2 && c <= 0xdf) {
            if (!follows(1))
                return -1;
            code = ((c & 0x1f) << 6) | (s[i + 1] & 0x3f);
            i += 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            const bool second = c == 0xe0 ? follows(1, 0xa0) : c == 0xed ? follows(1, 0x80, 0x9f) : follows(1);
            if (!second || !follows(2))
                return -1;
            code = ((c & 0x0f) << 12) | ((s[i + 1] & 0x3f) << 6) | (s[i + 2] & 0x3f);
            i += 3;
        } else if (c >= 0xf0 && c <= 0xf4) {
            const bool second = c == 0xf0 ? follows(1, 0x90) : c == 0xf4 ? follows(1, 0x80, 0x8f) : follows(1);
            if (!second || !follows(2) || !follows(3))
                return -1;
            code = ((c & 0x07) << 18) | ((s[i + 1] & 0x3f) << 12) | ((s[i + 2] & 0x3f) << 6) | (s[i + 3] & 0x3f);
            i += 4;
        } else {
            return -1;
        }
        if ((code >= 0xfdd0 && code <= 0xfdef) || (code & 0xfffe) == 0xfffe)
            return -1;
        if (code >= 0x10000) {
            *o++ = char16_t(0xd800 + ((code - 0x10000) >> 10));
            *o++ = char16_t(0xdc00 + ((code - 0x10000) & 0x3ff));
        } else {
            *o++ = char16_t(code);
        }
    }
    return o - out;
}

// A date as the server writes it in the ISO style (YYYY-MM-DD) as its Julian day; false
// for any other form, which QDate::fromString reads.
bool isoDay(const char *s, int n, qint64 &day)
{
    if (n != 10 || s[4] != '-' || s[7] != '-')
        return false;
    int digits[8];
    const int at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int k = 0; k < 8; ++k) {
        const char c = s[at[k]];
        if (c < '0' || c > '9')
            return false;
        digits[k] = c - '0';
    }
    const QDate date(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[4] * 10 + digits[5],
                     digits[6] * 10 + digits[7]);
    if (!date.isValid())
        return false;
    day = date.toJulianDay();
    return true;
}

} // namespace

// On PostgreSQL the prepared statement runs through libpq on the driver's own connection
// (so inside whatever transaction is open there), its values bound as parameters in text,
// and the cells are read as QSqlQuery::value() would give them (the driver's mapping of the
// server's types, numbers as doubles as sql::query() asks), without a variant and a string
// per cell. The rows arrive one at a time (libpq's single-row mode) and go into the columns
// as they come, so that the list never holds a whole result beside its columns, and
// receiving a row, building libpq's result of it and converting it all stay in one
// processor's cache. Statements with values or columns of other types run through QSqlQuery.
class Dataset::PostgresRows {
public:
    PostgresRows(const QSqlDatabase &db, PGconn *conn, PGresult *described)
        : m_db(db)
        , m_conn(conn)
        , m_described(described)
    {}
    ~PostgresRows()
    {
        pq().clear(m_rows);
        pq().clear(m_described);
        if (m_sent)
            drain(m_conn);
    }
    PostgresRows(const PostgresRows &) = delete;
    PostgresRows &operator=(const PostgresRows &) = delete;

    // The statement's columns, as described before it ran.
    const PGresult *described() const { return m_described; }
    // Sends the statement; its rows are then read with next().
    void send(int count, const char *const *values)
    {
        if (!pq().sendQueryPrepared(m_conn, "", count, values, nullptr, nullptr, 0))
            failed(nullptr);
        m_sent = true;
        pq().setSingleRowMode(m_conn); // without it the rows come in one result, read the same way
    }
    // The next result holding rows (one in single-row mode), nullptr after the last. Throws
    // when the statement fails, also after some rows came.
    const PGresult *next()
    {
        pq().clear(m_rows);
        m_rows = nullptr;
        while (PGresult *result = pq().getResult(m_conn)) {
            const ExecStatusType status = pq().resultStatus(result);
            if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK)
                failed(result);
            if (pq().ntuples(result) > 0) {
                m_rows = result;
                return m_rows;
            }
            pq().clear(result); // the empty result that ends single-row mode
        }
        m_sent = false;
        return nullptr;
    }

private:
    // fail() takes what is left of the results and may reconnect, which frees m_conn.
    [[noreturn]] void failed(PGresult *result)
    {
        m_sent = false;
        fail(m_db, m_conn, result);
    }

    QSqlDatabase m_db;
    PGconn *m_conn;
    PGresult *m_described;
    PGresult *m_rows = nullptr;
    bool m_sent = false;
};

std::shared_ptr<Dataset::PostgresRows> Dataset::runOnPostgres(const QSqlDatabase &db, QSqlQuery &q)
{
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::PostgreSQL
        || q.numericalPrecisionPolicy() != QSql::LowPrecisionDouble || !isRead(q.lastQuery()))
        return nullptr;
    const QVariant handle = q.driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    PGconn *conn = *static_cast<PGconn *const *>(handle.constData());
    if (!conn || !loadedLibPq())
        return nullptr;
    const QVariantList bound = q.boundValues();
    int count = 0;
    const QByteArray statement = numbered(q.executedQuery(), count);
    if (count != bound.size())
        return nullptr;

    // The unnamed statement of the session: described first, so that one whose values or
    // columns are left to the driver has not run yet when it goes there.
    pq().clear(checked(db, conn, pq().prepare(conn, "", statement.constData(), 0, nullptr), PGRES_COMMAND_OK));
    auto rows = std::make_shared<PostgresRows>(db, conn,
                                               checked(db, conn, pq().describePrepared(conn, ""), PGRES_COMMAND_OK));
    const PGresult *described = rows->described();
    const int columns = pq().nfields(described);
    if (columns == 0 || pq().nparams(described) != count)
        return nullptr;
    for (int i = 0; i < columns; ++i) {
        if (columnType(pq().ftype(described, i)) == QMetaType::UnknownType)
            return nullptr;
    }
    std::vector<QByteArray> texts(static_cast<size_t>(count));
    std::vector<const char *> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        bool null = false;
        if (!paramText(bound.at(i), pq().paramtype(described, i), texts[size_t(i)], null))
            return nullptr;
        values[size_t(i)] = null ? nullptr : texts[size_t(i)].constData();
    }
    rows->send(count, values.data());
    return rows;
}

void Dataset::loadPostgresRows(PostgresRows &rows)
{
    const PGresult *described = rows.described();
    const int columns = pq().nfields(described);
    m_fields.clear();
    m_types.clear();
    m_columns.clear();
    dropRanks();
    m_rowCount = 0;
    for (int i = 0; i < columns; ++i) {
        const QMetaType::Type type = columnType(pq().ftype(described, i));
        m_fields << QString::fromUtf8(pq().fname(described, i));
        m_types.push_back(type);
        m_columns.push_back(std::make_unique<Column>(QMetaType(type)));
    }
    // One cell as QSqlQuery::value() reads it, stored without a variant where it can be.
    auto readCell = [](Column &c, QMetaType::Type type, const char *value, int length, std::vector<char16_t> &wide) {
        switch (type) {
        case QMetaType::QString: {
            if (size_t(length) > wide.size())
                wide.resize(size_t(length));
            const qsizetype units = toUtf16(reinterpret_cast<const unsigned char *>(value), length, wide.data());
            if (units >= 0)
                c.appendText(QStringView(wide.data(), units));
            else
                c.appendText(QString::fromUtf8(value, length));
            break;
        }
        case QMetaType::Int:
            c.appendWhole(atoi(value), QMetaType::Int);
            break;
        case QMetaType::Bool:
            c.appendWhole(value[0] == 't', QMetaType::Bool);
            break;
        case QMetaType::LongLong: {
            // As the driver reads it: a number below zero as qlonglong, others as qulonglong.
            const QByteArray digits = QByteArray::fromRawData(value, length);
            c.append(value[0] == '-' ? QVariant(digits.toLongLong()) : QVariant(digits.toULongLong()));
            break;
        }
        case QMetaType::Double: {
            double d = 0.0;
            const auto [end, error] = std::from_chars(value, value + length, d);
            if (error == std::errc() && end == value + length) {
                c.appendReal(d);
                break;
            }
            bool ok = false;
            d = QByteArray::fromRawData(value, length).toDouble(&ok);
            if (!ok) {
                if (qstricmp(value, "NaN") == 0)
                    d = qQNaN();
                else if (qstricmp(value, "Infinity") == 0)
                    d = qInf();
                else if (qstricmp(value, "-Infinity") == 0)
                    d = -qInf();
                else {
                    c.append(QVariant());
                    break;
                }
            }
            c.appendReal(d);
            break;
        }
        case QMetaType::QDate: {
            qint64 day = 0;
            if (isoDay(value, length, day))
                c.appendWhole(day, QMetaType::QDate);
            else
                c.append(QVariant(QDate::fromString(QString::fromLatin1(value, length), Qt::ISODate)));
            break;
        }
        default:
            c.append(QVariant());
            break;
        }
    };
    const LibPq &lib = pq();
    std::vector<char16_t> wide(256); // a text in UTF-16 has no more units than bytes in UTF-8
    int count = 0;
    while (const PGresult *result = rows.next()) {
        const int n = lib.ntuples(result);
        for (int r = 0; r < n; ++r) {
            for (int i = 0; i < columns; ++i) {
                Column &c = *m_columns[size_t(i)];
                const QMetaType::Type type = m_types[size_t(i)];
                const int length = lib.getlength(result, r, i);
                if (length == 0 && lib.getisnull(result, r, i)) {
                    c.appendNull(); // its null type is the column's type
                    continue;
                }
                readCell(c, type, lib.getvalue(result, r, i), length, wide);
            }
        }
        count += n;
    }
    m_rowCount = count;
    rebuildVisibleIndex();
}
