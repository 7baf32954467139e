/*
 * Checks the three decimal readers against tables of inputs, each row giving the expected value
 * and how many characters the reader reports as consumed through its end pointer. A few single
 * checks cover wrapping of long digit strings, infinity and rounding.
 */
#include "common/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The value is the digits' number mod 65536 read as signed, with a minus applied after wrapping:
// "-32769" gives 65536 - 32769 = 32767.
TEST(DecimalInt, KeepsLow16BitsWithoutOverflow) {
  struct Case {
    const char* in;
    int16_t value;
    int consumed;
    // clang-format off
  } cases[] = {
      {"100", 100, 3},
      {"  -12abc", -12, 5},
      {"+7", 7, 2},
      {"70000", 4464, 5},     // 70000 - 65536
      {"65535", -1, 5},
      {"32768", -32768, 5},
      {"-32769", 32767, 6},
      {"x", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"5.7", 5, 1},
      {"0x10", 0, 1},
      {"99999999999999999999999999999999999999", -1, 38},  // 10^38 - 1: low bits all ones
  };
  // clang-format on
  for (const Case& k : cases) {
    const char* end = nullptr;
    EXPECT_EQ(decimal_int_low16(k.in, &end), k.value) << k.in;
    // Where no digit is found, as for "-", end stays at the start of the text, so a lone sign
    // counts as nothing consumed.
    EXPECT_EQ(end - k.in, k.consumed) << k.in;
  }
  // 123456789012345678901234567890 mod 65536 = 0x0AD2
  EXPECT_EQ(decimal_int_low16("123456789012345678901234567890"), 0x0AD2);
}

// Digits past saturation are still consumed: the 38-digit string holds at 2^63 yet end lands after
// all 38, and "9223372036854775808" (2^63) gives INT64_MAX while its negative gives INT64_MIN.
TEST(DecimalInt, SaturatedReadsTheWholeValue) {
  struct Case {
    const char* in;
    int64_t value;
    int consumed;
    // clang-format off
  } cases[] = {
      {"70000", 70000, 5},
      {" -1 x", -1, 3},
      {"65538 4", 65538, 5},
      {"+0", 0, 2},
      {"abc", 0, 0},
      {"9223372036854775807", INT64_MAX, 19},
      {"9223372036854775808", INT64_MAX, 19},
      {"-9223372036854775808", INT64_MIN, 20},
      {"-9223372036854775809", INT64_MIN, 20},
      {"99999999999999999999999999999999999999", INT64_MAX, 38},
      {"-99999999999999999999999999999999999999", INT64_MIN, 39},
  };
  // clang-format on
  for (const Case& k : cases) {
    const char* end = nullptr;
    EXPECT_EQ(decimal_int_saturated(k.in, &end), k.value) << k.in;
    EXPECT_EQ(end - k.in, k.consumed) << k.in;
  }
}

TEST(DecimalReal, ReadsDecimalOnly) {
  struct Case {
    const char* in;
    double value;
    int consumed;
    // clang-format off
  } cases[] = {
      {"1.5abc", 1.5, 3},
      {"abc", 0.0, 0},
      {"-2.25e2x", -225.0, 7},
      {"  .5", 0.5, 4},
      {"5.", 5.0, 2},
      {"1e", 1.0, 1},       // exponent without digits is not part of the number
      {"1e+", 1.0, 1},
      {"1E-2", 0.01, 4},
      {"0x1p3", 0.0, 1},    // hex is not decimal: reads the 0
      {"inf", 0.0, 0},
      {"nan", 0.0, 0},
      {"-", 0.0, 0},
      {".", 0.0, 0},
      {"+.e1", 0.0, 0},
  };
  // clang-format on
  for (const Case& k : cases) {
    const char* end = nullptr;
    EXPECT_EQ(decimal_real(k.in, &end), k.value) << k.in;
    EXPECT_EQ(end - k.in, k.consumed) << k.in;
  }
  EXPECT_TRUE(std::isinf(decimal_real("1e999")));
  EXPECT_EQ(decimal_real("0.1"), 0.1);  // correctly rounded
  // With 500 zeros the number is longer than the 64-byte buffer, so this reaches strtod through
  // the string copy; the last 1 lies far below double precision and rounds away.
  const std::string long_number = "1." + std::string(500, '0') + "1";
  EXPECT_EQ(decimal_real(long_number.c_str()), 1.0);
}

}  // namespace
