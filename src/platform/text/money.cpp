#include "money.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace money {

QString text(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // What is zero at ten decimals is the residue of arithmetic on doubles (10.1 + 20.2 -
    // 30.3), never an amount to show.
    if (std::fabs(value) < 5e-11)
        return QStringLiteral("0");
    // The 15 significant digits and the decimal exponent, written out by hand: printf's own
    // forms would give an exponent, cut long integer parts, or round the largest doubles
    // up to infinity on the way back.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    const char *p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    QString digits;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += QLatin1Char(*p);
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.isEmpty())
        return QStringLiteral("0"); // also a negative value that rounds to zero: never "-0"

    QString s;
    if (exponent < 0) {
        s = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() <= exponent + 1) {
        s = digits + QString(exponent + 1 - int(digits.size()), QLatin1Char('0'));
    } else {
        s = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    }
    return negative ? QLatin1Char('-') + s : s;
}

bool parse(const QString &text, double *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = 0.0;
        return true;
    }
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!plain.match(t).hasMatch())
        return false;
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

} // namespace money
