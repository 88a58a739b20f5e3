/*
 * Converts typed field texts into dates and amounts and throws InputError with an operator message
 * for anything that does not convert. money is amount followed by the same checks as checkMoney:
 * size first, then at most two decimals.
 */
#include "fieldvalue.h"

#include "common/rounding.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"

#include <cmath>

namespace fieldvalue {

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    // The padded form is tried first; the short form also accepts single-digit months and days.
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    return d;
}

QDate date(const QString &text)
{
    const QDate d = parseDate(text);
    if (!d.isValid())
        throw InputError(QStringLiteral("“%1”不是有效的日期").arg(text));
    return d;
}

double amount(const QString &text)
{
    double value = 0.0;
    if (!money::parse(text, &value))
        throw InputError(QStringLiteral("“%1”不是有效的数字").arg(text));
    return value;
}

void checkSize(double value, const QString &text)
{
    // NaN and infinities fail isfinite. The limit is exclusive, so exactly 1e9 or -1e9 is refused.
    if (!std::isfinite(value) || std::fabs(value) >= MoneyLimit)
        throw InputError(QStringLiteral("“%1”超出了金额的范围（小于1000000000）").arg(text));
}

double money(const QString &text)
{
    const double value = amount(text);
    checkSize(value, text);
    // Decimals are tested by rounding: 1.234 rounds to 1.23, which differs, so it is refused; 1.25
    // rounds to itself and passes.
    if (RoundTo(value, 2) != value)
        throw InputError(QStringLiteral("“%1”最多只能有两位小数").arg(text));
    return value;
}

void checkMoney(double value, const QString &text)
{
    checkSize(value, text);
    if (RoundTo(value, 2) != value)
        throw InputError(QStringLiteral("“%1”最多只能有两位小数").arg(text));
}

} // namespace fieldvalue
