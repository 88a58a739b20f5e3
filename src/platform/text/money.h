#pragma once

#include <QString>

namespace money {

// The text of an amount as screens show and store it: at most 15 significant digits,
// shortest form, a point, no grouping and no exponent ("0.3" for 0.1 + 0.2; "0" for 0 and
// for anything that is zero at ten decimals, never "-0"; every digit of a large integer
// part). Infinity and NaN give "0".
QString text(double value);

// Reads a money text as typed: empty counts as 0; blanks around it are ignored.
// Returns false for anything that is not a plain decimal number.
bool parse(const QString &text, double *value);

} // namespace money
