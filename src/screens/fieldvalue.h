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

// How a field text that does not convert is refused when the refusal names its field: the
// reason put between the field's label and an end ("充值金额" + "“1.005”最多只能有两位小数" + "！"),
// at the logic's key of the field (empty: none).
struct Label {
    QString text;
    QString field;
    QString end;
};

// Runs read (a conversion of this namespace); an InputError it throws is thrown on as
// Refusal(label.text + its message + label.end, label.field): InputError itself (an error box)
// or an area's refusal (a plain message).
template <class Refusal = InputError, class Read>
auto labelled(const Label &label, Read read)
{
    try {
        return read();
    } catch (const InputError &e) {
        throw Refusal(label.text + e.message() + label.end, label.field);
    }
}

// The conversions above, refused as labelled() says.
template <class Refusal = InputError>
QDate date(const QString &text, const Label &label)
{
    return labelled<Refusal>(label, [&] { return date(text); });
}
template <class Refusal = InputError>
double amount(const QString &text, const Label &label)
{
    return labelled<Refusal>(label, [&] { return amount(text); });
}
template <class Refusal = InputError>
double money(const QString &text, const Label &label)
{
    return labelled<Refusal>(label, [&] { return money(text); });
}
template <class Refusal = InputError>
void checkSize(double value, const QString &text, const Label &label)
{
    labelled<Refusal>(label, [&] { checkSize(value, text); });
}
template <class Refusal = InputError>
void checkMoney(double value, const QString &text, const Label &label)
{
    labelled<Refusal>(label, [&] { checkMoney(value, text); });
}

} // namespace fieldvalue
