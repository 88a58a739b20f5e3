#pragma once

// Rounds value to digits decimals, ties to the even neighbour, on the product of value and
// 10^digits taken in extended precision (so 1.005 gives 1 and 12.345 gives 12.35 at two
// decimals, as their doubles lie below and above the half). digits of 0 or less round to
// an integer. Infinities and NaN come back unchanged.
double RoundTo(double value, int digits);
