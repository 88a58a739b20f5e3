/*
 * Runs work and catches only sql::Error, whose message goes to an error box before false is
 * returned.
 */
#include "databaseerrors.h"

#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

bool showDatabaseErrors(const std::function<void()> &work)
{
    try {
        work();
    } catch (const sql::Error &e) {
        desktop::error(e.message());
        return false;
    }
    return true;
}
