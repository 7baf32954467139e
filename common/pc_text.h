// The PC's text conventions shared by the console and the terminal driver:
// code page 437 characters and the 16-colour text palette, in the forms a
// terminal of today understands (UTF-8 and ANSI colour codes).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

/// The UTF-8 form of a code page 437 character (0..255). Codes below 128 are
/// ASCII and stand for themselves.
std::string cp437_to_utf8(unsigned char c);

/// The code page 437 code (128..165) of Unicode character `code_point` when
/// it is one of the accented letters or currency signs there, else -1.
int cp437_letter_of(uint32_t code_point);

/// The ANSI SGR foreground code (30..37, 90..97) for a colour of the
/// 16-colour text palette in its PC order: 0 black, 1 blue, 2 green, 3 cyan,
/// 4 red, 5 magenta, 6 brown, 7 light grey, 8 dark grey, 9..15 the bright
/// forms of 1..7 (15 white). Other numbers use only their low four bits.
int ansi_color_code(int color);

/// The same colour as an ANSI SGR background code (40..47, 100..107).
int ansi_background_code(int color);

/// The standard 16-colour EGA/VGA palette, 0xRRGGBB by colour index, in the
/// same order.
extern const std::array<uint32_t, 16> kPalette;

}  // namespace platform
