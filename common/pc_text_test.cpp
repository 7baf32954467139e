#include "common/pc_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace platform {
namespace {

TEST(Cp437, BoxAndSquareBecomeTheirUnicodeForms) {
  const struct {
    unsigned char code;
    const char* utf8;
  } cases[] = {
      {201, "\u2554"}, {205, "\u2550"}, {187, "\u2557"}, {186, "\u2551"},
      {200, "\u255A"}, {188, "\u255D"}, {254, "\u25A0"}, {'A', "A"},
      {128, "\u00C7"}, {224, "\u03B1"}, {255, "\u00A0"}, {179, "\u2502"},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_to_utf8(c.code), c.utf8) << int(c.code);
}

TEST(AnsiColors, PcPaletteOrderMapsToAnsiColours) {
  // 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey,
  // 8..15 the bright forms.
  const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(ansi_color_code(c), expected[c]) << c;
}

TEST(AnsiColors, BackgroundIsTheSameColourTenHigher) {
  const int expected[16] = {40, 44, 42, 46, 41, 45, 43, 47, 100, 104, 102, 106, 101, 105, 103, 107};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(ansi_background_code(c), expected[c]) << c;
  EXPECT_EQ(ansi_background_code(16 + 4), 41);  // only the low four bits count
}

// Each accented letter and currency sign (128..165) is found from its
// Unicode form, the way cp437_to_utf8() writes it; nothing else is.
TEST(Cp437, LettersAreFoundFromTheirUnicodeFormsAndNothingElse) {
  const auto code_point = [](const std::string& utf8) {
    const auto b = [&](size_t i) {
      return static_cast<uint32_t>(static_cast<unsigned char>(utf8[i]));
    };
    if (utf8.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  };
  for (int c = 128; c <= 165; ++c) {
    EXPECT_EQ(cp437_letter_of(code_point(cp437_to_utf8(static_cast<unsigned char>(c)))), c) << c;
  }
  // The rest of the upper half (ordinals, box lines, Greek, the small
  // square, the no-break space), plain ASCII and characters code page 437
  // lacks.
  for (int c = 166; c <= 255; ++c) {
    EXPECT_EQ(cp437_letter_of(code_point(cp437_to_utf8(static_cast<unsigned char>(c)))), -1) << c;
  }
  for (uint32_t cp : {0x41u, 0x7Fu, 0x80u, 0xC0u, 0x20ACu, 0x2800u, 0x1F600u}) {
    EXPECT_EQ(cp437_letter_of(cp), -1) << cp;
  }
}

TEST(Palette, IsTheStandardSixteenColours) {
  const std::array<uint32_t, 16> expected = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  EXPECT_EQ(kPalette, expected);
}

}  // namespace
}  // namespace platform
