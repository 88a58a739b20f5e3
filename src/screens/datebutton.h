#pragma once

#include <functional>

class QEvent;
class QLineEdit;
class QObject;
class QPushButton;

// The ">>>" button beside a date field of a list screen shows only while the field or the
// button itself has the focus.
namespace datebutton {

// Hides the button, keeps its place in the layout, and has filter watch both widgets.
void watch(QObject *filter, QLineEdit *field, QPushButton *button);

// For the screen's event filter: runs entered or left when event is the field getting or
// losing the focus. The button losing the focus to anything but its field hides the button.
void focusEvent(QObject *watched, QEvent *event, QLineEdit *field, QPushButton *button,
                const std::function<void()> &entered, const std::function<void()> &left);

// The field lost the focus: hides the button unless the button now has it.
void fieldLeft(QPushButton *button);

} // namespace datebutton
