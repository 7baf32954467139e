#include "common/ascii.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>

namespace {

// Every byte value, against the C library's classes in the "C" locale for
// ASCII; bytes above 127 are in no class and never change case, whatever a
// locale would say.
TEST(Ascii, ClassesAndCaseOfEveryByte) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool ascii = c < 128;
    EXPECT_EQ(is_ascii_space(c), ascii && std::isspace(c) != 0) << c;
    EXPECT_EQ(is_ascii_digit(c), ascii && std::isdigit(c) != 0) << c;
    EXPECT_EQ(ascii_upper(ch), ascii ? static_cast<char>(std::toupper(c)) : ch) << c;
    EXPECT_EQ(ascii_lower(ch), ascii ? static_cast<char>(std::tolower(c)) : ch) << c;
  }
  // A signed char below zero (a byte above 127) is no space or digit either.
  EXPECT_FALSE(is_ascii_space(static_cast<char>(0xA0)));
  EXPECT_FALSE(is_ascii_digit(static_cast<char>(0xB2)));
}

}  // namespace
