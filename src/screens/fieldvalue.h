#pragma once

#include "platform/text/usererror.h"

#include <QDate>
#include <QString>

#include <functional>
#include <stdexcept>

// Reading the texts of entry and search fields as the values they stand for.
namespace fieldvalue {

// A field text that does not convert; message() is what the operator is shown.
class InputError : public InputRefused {
public:
    explicit InputError(const QString &message, const QString &field = QString())
        : InputRefused(message, field, Box::Error)
    {}
};

// The program's date text, "YYYY-MM-DD".
QString dateText(const QDate &date);
// A date typed as "2024-03-05" or "2024-3-5", blanks around it ignored; an invalid QDate
// for anything else.
QDate parseDate(const QString &text);
// The same, throwing InputError for anything that is not a date.
QDate date(const QString &text);
// An amount as typed; an empty text counts as 0. Throws InputError for anything else.
double amount(const QString &text);
// Amounts of money stay below this in size.
constexpr double MoneyLimit = 1e9;
// An amount of money as typed: a number below MoneyLimit in size with at most two
// decimals; an empty text counts as 0. Throws InputError for anything else.
double money(const QString &text);
// Throws InputError when value (read from text) is not finite or not below MoneyLimit.
void checkSize(double value, const QString &text);
// Throws InputError, as money() does, when value (read from text) is no amount of money:
// not finite, not below MoneyLimit in size, or with more than two decimals.
void checkMoney(double value, const QString &text);

} // namespace fieldvalue
