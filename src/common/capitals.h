#pragma once

#include <QString>

// Amounts in Chinese capital numerals for printed documents: "1234.5" gives
// "壹仟贰佰叁拾肆元伍角整", "12.05" gives "壹拾贰元零伍分".

// Whether AmountToChineseCapitals can write the amount text: plain decimals (an optional
// minus sign, digits, at most one point) whose integer part is below 1,000,000,000.
// Otherwise *why (when given) holds a message for the operator.
bool CanWriteChineseCapitals(const QString &amount, QString *why = nullptr);

// The capitals of an amount text as money::text writes it or an operator types it.
// A negative amount is written with "负" before it; blanks around it and leading zeros are
// ignored. An empty text gives "整". An amount CanWriteChineseCapitals refuses gives an
// empty text: callers check first and tell the operator.
QString AmountToChineseCapitals(const QString &amount);

// "零" to "玖" for '0' to '9', otherwise empty.
QString DigitToCapital(QChar digit);
// The name of an integer place from the first digit of its index (0 units, 1 tens, ...,
// 8 hundred millions, 9 thousand millions); empty for anything else.
QString IntegerPlaceName(QChar placeDigit);
// "角" for '1', "分" for '2', otherwise empty.
QString FractionPlaceName(QChar placeDigit);
