#pragma once

#include "platform/text/usererror.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>

class QSqlError;

// Running statements: literal SQL text with named parameters, errors as exceptions.
namespace sql {

// A failed statement or connection; what() and message() carry the database's own text,
// or lockWaitMessage() when the statement waited too long for another desk.
class Error : public UserError {
public:
    enum class Cause {
        Refused,        // the database refused the statement
        ConnectionLost, // the link to the server was gone
        LockWait        // another connection held what the statement needed past the wait allowed
    };
    explicit Error(const QString &message, bool connectionLost = false);
    Error(const QString &message, Cause cause, const QString &nativeCode);
    // The statement failed because the connection to the server was gone. Whether a
    // commit (or a write outside a transaction) that failed so took effect is unknown,
    // so such an action must never be repeated by itself.
    bool connectionLost() const { return m_cause == Cause::ConnectionLost; }
    // The wait for another desk's lock ran out (the busy time-out on SQLite, lock_timeout on
    // PostgreSQL); the statement did nothing.
    bool lockWait() const { return m_cause == Cause::LockWait; }
    Cause cause() const { return m_cause; }
    // The engine's own code of the failure: SQLSTATE on PostgreSQL, the result code on
    // SQLite; empty when it came from elsewhere.
    QString nativeCode() const { return m_nativeCode; }

private:
    Cause m_cause = Cause::Refused;
    QString m_nativeCode;
};

// What the operator is told when a statement waited too long for another desk's lock.
QString lockWaitMessage();

// Called when a statement on db failed because its server connection is gone, before the
// error is thrown. outcomeUnknown: the failing statement was a commit or a write outside a
// transaction, which the server may have carried out. Returns what the program did about
// it, for the operator (added below the database's message). One handler per process.
using ConnectionLostHandler = std::function<QString(const QSqlDatabase &db, bool outcomeUnknown)>;
void setConnectionLostHandler(ConnectionLostHandler handler);

using Param = std::pair<QString, QVariant>; // {":name", value}
using Params = std::initializer_list<Param>;

// A query on db with doubles for every numeric column.
QSqlQuery query(const QSqlDatabase &db);

// Every statement of the program is prepared here, so each failure reads the same and meets
// the lost-link handling. prepare() gives a statement to bind and run() once or per row (a
// loop prepares once); it is not forward-only, so other statements may run while its rows
// are read. Throws sql::Error.
QSqlQuery prepare(const QSqlDatabase &db, const QString &statement);

// Runs a statement that the servers do not prepare (DDL, session settings) as it stands,
// failing as a prepared one does. Throws sql::Error.
void direct(const QSqlDatabase &db, const QString &statement);

// Prepares, binds and runs a statement (forward-only); throws sql::Error on failure.
QSqlQuery exec(const QSqlDatabase &db, const QString &statement, Params params = {});
QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantMap &params);

// First column of the first row, or a null QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &statement, Params params = {});
// A sum or other number; NULL and no row read as 0.
double number(const QSqlDatabase &db, const QString &statement, Params params = {});
// Rows changed by an insert, update or delete.
int affected(const QSqlDatabase &db, const QString &statement, Params params = {});

// A date as the databases hold it: QDate from servers, 'YYYY-MM-DD' text from SQLite.
QDate toDate(const QVariant &value);
// A stored number: NULL and empty text read as 0.
double toDouble(const QVariant &value);
// Text of a column; NULL reads as empty.
QString toText(const QVariant &value);
// Binds text that must be stored as empty text rather than NULL.
QVariant text(const QString &value);

// Runs a prepared and bound query (a statement run per row in a loop); throws sql::Error.
void run(QSqlQuery &query);

// Throws a read that failed on db outside QSqlQuery (through the database's own library) as
// a failed run() throws it: lock waits, lost links and their handler.
[[noreturn]] void throwError(const QSqlDatabase &db, const QSqlError &error);

// After the rows of a query were read with next(): throws the error that ended the reading
// early, if one did.
void checkFetched(const QSqlQuery &query);

// One write transaction on a connection, rolled back unless commit() ran. On SQLite it
// takes the write lock at once (BEGIN IMMEDIATE), waiting up to the busy time-out, so a
// transaction that reads before it writes never fails on another desk's lock midway.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    QSqlDatabase m_db;
    bool m_sqlite = false;
    bool m_open = false;
};

// Test seam: the n-th write from now (an insert, update, delete or other change, or a
// commit, on any connection) fails with an sql::Error, as a database would refuse it.
namespace faults {
void failWrite(int n); // 0 switches it off
// The n-th write from now (or commit) is carried out, then its server connection drops
// before the answer arrives: the caller gets the error of a lost connection although the
// write took effect. Server engines only; 0 switches it off.
void dropAfterWrite(int n);
int writesSeen();                      // writes counted since the last failWrite()
bool injected(const QString &message); // whether an error came from the seam
} // namespace faults

} // namespace sql
