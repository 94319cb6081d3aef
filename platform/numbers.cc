// Number conversions and real arithmetic of the runtime. Arithmetic that
// the processor would trap (division by zero, a result out of range)
// becomes the runtime error it would raise.
#include "platform/numbers.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/runtime.h"

namespace {

constexpr Word DIVISION_BY_ZERO = 200;
constexpr Word FLOATING_POINT_OVERFLOW = 205;
constexpr Word INVALID_FLOATING_POINT = 207;

int hex_digit_value(Byte c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = upper_case_char(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

String integer_to_text(LongInt value, Integer width) {
  std::string digits = std::to_string(value);
  String text;
  for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad) text.append(Byte{' '});
  text.append(digits);
  return text;
}

// Decimal numbers must fit a LongInt; hexadecimal ones may use all 32 bits,
// so "$FFFFFFFF" is -1.
LongInt text_to_integer(const String& text, Integer& error_position) {
  std::size_t length = text.length();
  std::size_t i = 1;
  while (i <= length && text[i] == ' ') ++i;
  bool negative = false;
  if (i <= length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i <= length && text[i] == '$';
  if (hex) ++i;
  // The magnitude may reach 2^31 only for a negative decimal number.
  std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  std::uint64_t magnitude = 0;
  std::size_t first_digit = i;
  for (; i <= length; ++i) {
    int digit = hex ? hex_digit_value(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) break;
    magnitude = magnitude * (hex ? 16u : 10u) + static_cast<unsigned>(digit);
    if (magnitude > limit) {
      error_position = static_cast<Integer>(i);
      return 0;
    }
  }
  if (i <= length || i == first_digit) {
    error_position = static_cast<Integer>(i);
    return 0;
  }
  error_position = 0;
  auto value = static_cast<std::uint32_t>(magnitude);
  if (negative) value = 0u - value;
  return static_cast<LongInt>(value);
}

Real real_from_integer(LongInt value) { return static_cast<Real>(value); }

Real real_divide(Real a, Real b) {
  if (b == 0.0) run_error(DIVISION_BY_ZERO);
  Real result = a / b;
  if (std::isinf(result)) run_error(FLOATING_POINT_OVERFLOW);
  return result;
}

Real real_multiply(Real a, Real b) {
  Real result = a * b;
  if (std::isinf(result)) run_error(FLOATING_POINT_OVERFLOW);
  return result;
}

LongInt real_round(Real value) {
  Real rounded = std::round(value);
  if (!(rounded >= static_cast<Real>(std::numeric_limits<LongInt>::min()) &&
        rounded <= static_cast<Real>(std::numeric_limits<LongInt>::max())))
    run_error(INVALID_FLOATING_POINT);
  return static_cast<LongInt>(rounded);
}

// The processor's divide overflow covers both zero and the one quotient
// that does not fit.
LongInt long_divide(LongInt a, LongInt b) {
  if (b == 0 || (b == -1 && a == std::numeric_limits<LongInt>::min())) run_error(DIVISION_BY_ZERO);
  return a / b;
}
