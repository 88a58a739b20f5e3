#pragma once

#include "platform/db/dialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Brings an older main database up to the schema this program writes. The steps are the
// scripts schema/upgrade/<engine>/NNN-name.sql (built into the program), numbered from 1;
// the table schema_version holds the number of the last step a database has had, and a
// database without that table has had none. Each script records its own number, so a
// database administrator can run it by hand with the same effect, and may run twice (two
// desks starting at once) without harm.
namespace schemaupgrade {

struct Step {
    int number = 0;
    QString fileName; // "001-userk-pd.sql"
    QString text;     // the script
};

// The steps of an engine, in order.
QList<Step> steps(Dialect::Engine engine);
// The version a database made from schema/ today has (the number of the last step).
int latestVersion(Dialect::Engine engine);
// The version of the database (0 when it has no schema_version table). Throws sql::Error.
int currentVersion(const QSqlDatabase &db);

// A unique key (or primary key) that a step adds.
struct UniqueKey {
    QString table;
    QStringList columns;
};
// The unique keys that the statements of a script add ("create unique index … on t (c)",
// "alter table t add primary key (c)"), in order.
QList<UniqueKey> uniqueKeys(const QString &script);

// Told, while another desk holds the database for its upgrade, how many seconds this desk
// has waited; it shows the wait, lets a moment pass and returns true to try again, or false
// to give up.
using Waiting = std::function<bool(int secondsWaited)>;

struct Outcome {
    enum class Status {
        Current,    // nothing to do
        Upgraded,   // the steps ran
        Duplicates, // rows break a unique key a step adds: refused, nothing changed
        NoRight,    // the login may not alter tables: nothing changed, statements in scriptPath
        NoGrant,    // the login may not read the version: nothing changed, the grants needed in message
        Busy,       // another desk held the upgrade and this one stopped waiting
        Failed      // anything else: nothing changed
    };
    bool ok = true;
    Status status = Status::Current;
    int from = 0;       // the version found
    int to = 0;         // the version after the run
    QString message;    // when not ok: what went wrong and what to do, for the operator
    QString scriptPath; // NoRight: the file written with the statements to run by hand
};

// Runs the steps the database lacks, all in one transaction: either every one of them
// takes effect or none. Before each step, the rows that would break a unique key it adds are
// looked for; any found refuse the upgrade, named in the message. When another desk is
// upgrading, waits for it through waiting (without one, gives up at once); on SQLite each
// round of the wait gives up on the other desk's lock within a moment. When the login may
// not alter tables, writes the statements to run by hand into a file beside the program,
// which the message names; they end by giving the login the rights it needs on the tables
// they create (and on those an earlier upgrade made that it lacks rights on). When the login
// may not even read the version, the message names the tables the steps create that it lacks
// rights on, with the grants needed, and writes no file. Never throws.
Outcome bringUpToDate(const QSqlDatabase &db, Dialect::Engine engine, const Waiting &waiting = {});

// The statements that give login the rights a desk needs on tables made by the steps: it
// reads schema_version, and reads and writes every other one. The login's name is quoted
// for the engine. None for SQLite.
QStringList grantStatements(Dialect::Engine engine, const QStringList &tables, const QString &login);

// The file written for a login that may not alter tables.
QString manualScriptPath(Dialect::Engine engine);

// Test seam: runs each time an upgrade has taken the database for its steps, before the
// first step runs; nullptr switches it off.
void setLockedHook(std::function<void()> hook);

} // namespace schemaupgrade
