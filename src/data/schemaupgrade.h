#pragma once

#include "platform/db/dialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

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

struct Outcome {
    bool ok = true;
    int from = 0;    // the version found
    int to = 0;      // the version after the run
    QString message; // when not ok: what went wrong and what to run by hand
};

// Runs the steps the database lacks, all in one transaction: either every one of them
// takes effect or none. Never throws.
Outcome bringUpToDate(const QSqlDatabase &db, Dialect::Engine engine);

} // namespace schemaupgrade
