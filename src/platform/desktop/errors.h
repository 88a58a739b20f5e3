#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QWidget;
class UserError;

// The widget of each field key that a screen's logic names in its refusals
// (InputRefused::field()).
using FieldWidgets = QHash<QString, QWidget *>;

// The one way the program shows what went wrong: runs a handler's work; any UserError it lets
// through (a database error, a refused input, a file that could not be read or written) is
// shown in the box it names (UserError::box(): an error box unless it names another; a refused
// input a plain message), and a refused input sends the focus back to its field (the widget
// fields gives for its key, else the one with that objectName under form). Returns false when
// an error was shown.
bool reportErrors(const std::function<void()> &work, QWidget *form = nullptr, const FieldWidgets &fields = {});

// Shows error as reportErrors does.
void showError(const UserError &error, QWidget *form = nullptr, const FieldWidgets &fields = {});
