#pragma once

#include <functional>

// Runs a handler's database work; a database error is shown as an error box with the
// database's message. Returns false when one was shown.
bool showDatabaseErrors(const std::function<void()> &work);
