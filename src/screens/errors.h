#pragma once

#include <functional>

class QWidget;
class UserError;

// The one way a screen shows what went wrong: runs a handler's work; any UserError it lets
// through (a database error, a refused input, a file that could not be read or written) is
// shown: a refused input in a message box, sending the focus back to its field (looked up
// by objectName under form), anything else in an error box. Returns false when an error was shown.
bool reportErrors(const std::function<void()> &work, QWidget *form = nullptr);

// Shows error as reportErrors does.
void showError(const UserError &error, QWidget *form = nullptr);
