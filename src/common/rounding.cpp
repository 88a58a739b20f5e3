#include "rounding.h"

#include <cmath>

double RoundTo(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    // Powers of ten are exact in a long double up to 10^27; beyond that no double has
    // decimals left to round.
    if (digits > 27)
        return value;
    long double factor = 1.0L;
    for (int i = 0; i < digits; ++i)
        factor *= 10.0L;
    const long double product = static_cast<long double>(value) * factor;
    // nearbyintl rounds in the current mode, which the program never changes from
    // round-to-nearest-even; products past 2^63 are integers already and stay as they are.
    const long double rounded = std::nearbyintl(product);
    return static_cast<double>(rounded / factor);
}
