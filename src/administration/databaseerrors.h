#pragma once

#include <functional>

// Runs a handler's database work of the administration screens; a database error is shown
// as an error box with the database's message. Returns false when one was shown.
bool reportDatabaseErrors(const std::function<void()> &work);
