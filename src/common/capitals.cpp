/*
 * Writes a plain decimal amount text in Chinese capital numerals. parsePlain splits the text into
 * sign, integer digits without leading zeros and fraction digits. Both public entry points refuse
 * what it rejects and integers over nine digits, so a caller that checks first never gets an empty
 * text.
 */
#include "capitals.h"

#include <QRegularExpression>

namespace {

// The integer part may have at most this many digits: the place names end at the 拾 above 亿.
constexpr int maxIntegerDigits = 9;

struct PlainAmount {
    bool negative = false;
    QString integer;  // without leading zeros; "0" when there is no other digit
    QString fraction; // digits after the point; empty when there is none
    bool hasPoint = false;
};

bool parsePlain(const QString &amount, PlainAmount *out)
{
    static const QRegularExpression plain(QStringLiteral("^(-?)(\\d*)(\\.(\\d*))?$"));
    const QRegularExpressionMatch m = plain.match(amount.trimmed());
    // Digits are needed before or after the point: "-", "." and "-." match the pattern but are
    // refused, while "5." and ".5" pass.
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(4) == 0))
        return false;
    out->negative = m.capturedLength(1) > 0;
    out->integer = m.captured(2);
    // One zero stays: "007" becomes "7", "000" becomes "0".
    while (out->integer.size() > 1 && out->integer.startsWith(QLatin1Char('0')))
        out->integer.remove(0, 1);
    if (out->integer.isEmpty())
        out->integer = QStringLiteral("0");
    out->hasPoint = m.capturedLength(3) > 0;
    out->fraction = m.captured(4);
    return true;
}

bool isZero(const PlainAmount &a)
{
    static const QRegularExpression zeros(QStringLiteral("^0*$"));
    // True for "0", "0.", "0.00" and "-0"; it only decides whether the minus sign of a zero amount
    // is dropped.
    return a.integer == QLatin1String("0") && zeros.match(a.fraction).hasMatch();
}

} // namespace

QString DigitToCapital(QChar digit)
{
    static const QString capitals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
        return QString();
    return QString(capitals.at(digit.unicode() - '0'));
}

QString IntegerPlaceName(QChar placeDigit)
{
    static const QString places = QStringLiteral("元拾佰仟万拾佰仟亿拾");
    if (placeDigit < QLatin1Char('0') || placeDigit > QLatin1Char('9'))
        return QString();
    return QString(places.at(placeDigit.unicode() - '0'));
}

QString FractionPlaceName(QChar placeDigit)
{
    if (placeDigit == QLatin1Char('1'))
        return QStringLiteral("角");
    if (placeDigit == QLatin1Char('2'))
        return QStringLiteral("分");
    return QString();
}

bool CanWriteChineseCapitals(const QString &amount, QString *why)
{
    // An empty amount counts as writable, matching the "整" that AmountToChineseCapitals gives it.
    if (amount.trimmed().isEmpty())
        return true;
    PlainAmount a;
    QString problem;
    if (!parsePlain(amount, &a))
        problem = QStringLiteral("金额“%1”不是普通的数字，无法写成大写金额").arg(amount.trimmed());
    else if (a.integer.size() > maxIntegerDigits)
        problem = QStringLiteral("金额“%1”太大，大写金额只能写到999999999.99").arg(amount.trimmed());
    if (problem.isEmpty())
        return true;
    if (why)
        *why = problem;
    return false;
}

QString AmountToChineseCapitals(const QString &amount)
{
    const QString zheng = QStringLiteral("整");
    if (amount.trimmed().isEmpty())
        return zheng;
    PlainAmount a;
    if (!parsePlain(amount, &a) || a.integer.size() > maxIntegerDigits)
        return QString();

    const QString ling = QStringLiteral("零");
    const QString yi = QStringLiteral("亿");
    QString r;
    // Set by a zero digit; the next nonzero digit writes one "零" for the whole run of zeros, so
    // "1005" gives 壹仟零伍元整.
    bool pendingZero = false;

    const int n = int(a.integer.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = a.integer.at(i);
        // n is at most nine, so the place index n - 1 - i is a single digit from 0 to 8.
        const QChar place = QString::number(n - 1 - i).at(0);
        if (c != QLatin1Char('0')) {
            if (pendingZero)
                r += ling;
            r += DigitToCapital(c) + IntegerPlaceName(place);
            pendingZero = false;
        } else {
            pendingZero = true;
            // A zero at the 万 place still writes 万 to close its group, so "100000" gives 壹拾万元整,
            // unless 亿 was just written: "100000000" gives 壹亿元整.
            if (place == QLatin1Char('4') && !r.endsWith(yi))
                r += QStringLiteral("万");
            if (place == QLatin1Char('0'))
                r += QStringLiteral("元");
        }
    }

    // The pending zero carries over from the units: a zero 角 writes no "零" of its own.
    for (int j = 1; j <= a.fraction.size(); ++j) {
        const QChar c = a.fraction.at(j - 1);
        if (c == QLatin1Char('0')) {
            pendingZero = true;
            continue;
        }
        // "10.5" gives 壹拾元伍角整 with no 零 although the units zero is pending, while "10.05" gives
        // 壹拾元零伍分.
        if (pendingZero && j != 1)
            r += ling;
        r += DigitToCapital(c) + FractionPlaceName(QString::number(j).at(0));
        pendingZero = false;
    }

    // An amount ending in 分 takes no 整: "12.05" ends in 分, while "1234.5" ends in 角整.
    if (!r.contains(QStringLiteral("分")))
        r += zheng;
    // "-0.00" is written without 负.
    if (a.negative && !isZero(a))
        r.prepend(QStringLiteral("负"));
    return r;
}
