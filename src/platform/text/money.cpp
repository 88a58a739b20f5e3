#include "money.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace money {

namespace {

// The significant digits d1 d2 d3... of d1.d2d3... x 10^exponent as a plain decimal text,
// trailing zeros of the fraction dropped; "0" when every digit is zero.
QString writtenOut(QString digits, int exponent)
{
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.isEmpty())
        return QStringLiteral("0");
    if (exponent < 0)
        return QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    if (digits.size() <= exponent + 1)
        return digits + QString(exponent + 1 - int(digits.size()), QLatin1Char('0'));
    return digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
}

} // namespace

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
    QString s = writtenOut(digits, exponent);
    // Within a few parts in 10^15 of the largest double the 15 digits round up past it, to
    // a text no double holds: those take the 15 digits below instead, so the text reads back.
    bool readsBack = true;
    if (exponent >= 308)
        readsBack = std::isfinite(s.toDouble(&readsBack)) && readsBack;
    if (!readsBack) {
        for (qsizetype i = digits.size() - 1; i >= 0; --i) {
            if (digits[i] != QLatin1Char('0')) {
                digits[i] = QLatin1Char(char(digits[i].toLatin1() - 1));
                break;
            }
            digits[i] = QLatin1Char('9');
        }
        s = writtenOut(digits, exponent);
    }
    if (s == QLatin1String("0"))
        return s; // also a negative value that rounds to zero: never "-0"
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
