#pragma once

#include <QChar>
#include <QObject>

// The key filter of number fields: '-', '.', '0' to '9', Backspace (8) and Escape (27) pass;
// any other character becomes QChar(0), which the field then ignores. It does not limit how
// often or where '-' and '.' occur. Changes key in place and returns it.
QChar &NumericKeyFilter(QChar &key);

// Applies NumericKeyFilter to the key presses of the widgets it is installed on: a key whose
// character the filter turns into nothing is swallowed. Keys without a character, Tab and
// Enter pass, so focus moves and Enter handlers still work; so do Delete, Backspace, the
// arrows, Home, End and Ctrl+A/C/V/X/Z. A line edit it watches also gets a validator, so
// pasted or dropped text with any other character than '-', '.' and digits is refused.
class NumericKeyEventFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
