// The runtime's number conversions and real arithmetic.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// Decimal digits, a minus sign for negative values, blanks before them up
// to width.
String integer_to_text(LongInt value, Integer width = 0);
// Leading blanks, an optional sign, decimal digits or "$" and hex digits.
// error_position is 0 when the whole text is a number in range, else the
// 1-based position of the first character that is not (an empty text: 1).
LongInt text_to_integer(const String& text, Integer& error_position);

Real real_from_integer(LongInt value);
Real real_divide(Real a, Real b);
Real real_multiply(Real a, Real b);
// Nearest whole number; halves go away from zero.
LongInt real_round(Real value);
// Truncating 32-bit division.
LongInt long_divide(LongInt a, LongInt b);
