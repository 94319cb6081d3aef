// Number conversions and the arithmetic errors of the runtime.
#include <gtest/gtest.h>

#include "platform/numbers.h"
#include "tests/support/halt_catcher.h"
#include "tests/support/pc_test.h"

namespace {

TEST(NumbersTest, TextToInteger) {
  struct Case {
    const char* text;
    LongInt value;
    Integer error_position;
  };
  // The error position counts characters from 1, and 0 means success. Text that ends too early
  // reports one past its end, so "" gives 1 and "-" gives 2. Overflow is reported at the digit
  // that causes it: the tenth of 2147483648. Hexadecimal fills all 32 bits, so $FFFFFFFF is -1.
  const Case cases[] = {
      {"18", 18, 0},
      {"19", 19, 0},
      {"-1", -1, 0},
      {"256", 256, 0},
      {"abc", 0, 1},
      {"5x", 0, 2},
      {"000000", 0, 0},
      {"", 0, 1},
      {" 7", 7, 0},
      {"$1F", 31, 0},
      {"+3", 3, 0},
      {"-", 0, 2},
      {"7 ", 0, 2},
      {"$", 0, 2},
      {"2147483647", 2147483647, 0},
      {"-2147483648", -2147483647 - 1, 0},
      {"2147483648", 0, 10},
      {"99999999999", 0, 10},
      {"$FFFFFFFF", -1, 0},
      {"$100000000", 0, 10},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a conversion that leaves the position unset fails.
    Integer position = -1;
    LongInt value = text_to_integer(String(c.text), position);
    EXPECT_EQ(position, c.error_position) << '"' << c.text << '"';
    // The value is checked after a success alone; the zeros beside error positions promise
    // nothing.
    if (c.error_position == 0) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(NumbersTest, IntegerToTextPadsToWidth) {
  EXPECT_EQ(integer_to_text(18), "18");
  EXPECT_EQ(integer_to_text(-5, 4), "  -5");
  // The width is a minimum, so a longer number is not cut.
  EXPECT_EQ(integer_to_text(123, 2), "123");
}

TEST(NumbersTest, RoundingGoesAwayFromZeroAtHalves) {
  struct Case {
    Real value;
    LongInt rounded;
  };
  const Case cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-0.5, -1}, {0.0, 0}};
  for (const Case& c : cases) EXPECT_EQ(real_round(c.value), c.rounded) << c.value;
  EXPECT_DOUBLE_EQ(real_multiply(real_divide(real_from_integer(3), 4.0), 100.0), 75.0);
}

TEST(NumbersTest, DivisionTruncatesAndTrapsAsTheProcessorDoes) {
  EXPECT_EQ(long_divide(7, 2), 3);
  EXPECT_EQ(long_divide(-7, 2), -3);
  fresh_pc();
  EXPECT_EQ(halt_code_of([] { long_divide(1, 0); }), 200);
  fresh_pc();
  // 1e12 does not fit a 32-bit LongInt, so rounding halts instead of returning a wrapped value.
  EXPECT_EQ(halt_code_of([] { real_round(1e12); }), 207);
}

}  // namespace
