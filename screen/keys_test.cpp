/*
 * Checks dos_key_codes() against a table of key presses and the codes each must give, as a
 * maintainer would read them: named keys, plain and shifted characters, Caps Lock, Ctrl and Alt
 * combinations, function and cursor keys, and presses that give no code. The two helpers build
 * KeyPress values for the table, and the loop compares only the codes the call says it wrote.
 */
#include <vector>

#include <gtest/gtest.h>

#include "screen/keys.h"

namespace platform {
namespace {

// One table row: `what` labels a failure, and `codes` is the exact sequence expected, empty when
// the key gives no code.
struct Case {
  const char* what;
  KeyPress key;
  std::vector<int> codes;
};

// Builds a named key with its modifiers; Caps Lock stays off, since dos_key_codes() only looks at
// it for letters.
KeyPress named(NamedKey n, bool shift = false, bool ctrl = false, bool alt = false) {
  KeyPress k;
  k.named = n;
  k.shift = shift;
  k.ctrl = ctrl;
  k.alt = alt;
  return k;
}

// Builds a character key from its unshifted character, which is what KeyPress::ch expects (for
// example '1' with shift for '!').
KeyPress ch(int c, bool shift = false, bool ctrl = false, bool alt = false, bool caps = false) {
  KeyPress k;
  k.ch = c;
  k.shift = shift;
  k.ctrl = ctrl;
  k.alt = alt;
  k.caps_lock = caps;
  return k;
}

// The modifier order shows in the rows: Alt is checked before Ctrl, so Ctrl-Alt-Q gives 0, 16.
// Shift is applied only after both, so Ctrl-Shift-Q is still 17. Characters outside 32..126 (0 for
// a modifier alone, 0xE9) give no code.
TEST(DosKeyCodes, Table) {
  const Case cases[] = {
      {"ESC", named(NamedKey::kEscape), {27}},
      {"Enter", named(NamedKey::kEnter), {13}},
      {"Ctrl-Enter", named(NamedKey::kEnter, false, true), {10}},
      {"Backspace", named(NamedKey::kBackspace), {8}},
      {"Tab", named(NamedKey::kTab), {9}},
      {"Shift-Tab", named(NamedKey::kTab, true), {0, 15}},
      {"a", ch('a'), {'a'}},
      {"A", ch('a', true), {'A'}},
      {"caps a", ch('a', false, false, false, true), {'A'}},
      {"caps shift a", ch('a', true, false, false, true), {'a'}},
      {"caps 1", ch('1', false, false, false, true), {'1'}},
      {"space", ch(' '), {' '}},
      {"!", ch('1', true), {'!'}},
      {"?", ch('/', true), {'?'}},
      {"\"", ch('\'', true), {'"'}},
      {"~", ch('`', true), {'~'}},
      {"|", ch('\\', true), {'|'}},
      {"Ctrl-A", ch('a', false, true), {1}},
      {"Ctrl-Q", ch('q', false, true), {17}},
      {"Ctrl-Shift-Q", ch('q', true, true), {17}},
      {"Ctrl-Z", ch('z', false, true), {26}},
      {"Ctrl-[", ch('[', false, true), {27}},
      {"Alt-Q", ch('q', false, false, true), {0, 16}},
      {"Alt-Shift-Q", ch('q', true, false, true), {0, 16}},
      {"Alt-W", ch('w', false, false, true), {0, 17}},
      {"Alt-P", ch('p', false, false, true), {0, 25}},
      {"Alt-A", ch('a', false, false, true), {0, 30}},
      {"Alt-L", ch('l', false, false, true), {0, 38}},
      {"Alt-Z", ch('z', false, false, true), {0, 44}},
      {"Alt-M", ch('m', false, false, true), {0, 50}},
      {"Ctrl-Alt-Q", ch('q', false, true, true), {0, 16}},
      {"Alt-1", ch('1', false, false, true), {0, 120}},
      {"Alt-0", ch('0', false, false, true), {0, 129}},
      {"F1", named(NamedKey::kF1), {0, 59}},
      {"F10", named(NamedKey::kF10), {0, 68}},
      {"Shift-F1", named(NamedKey::kF1, true), {0, 84}},
      {"Ctrl-F2", named(NamedKey::kF2, false, true), {0, 95}},
      {"Alt-F10", named(NamedKey::kF10, false, false, true), {0, 113}},
      {"F11", named(NamedKey::kF11), {0, 133}},
      {"F12", named(NamedKey::kF12), {0, 134}},
      {"Alt-F12", named(NamedKey::kF12, false, false, true), {0, 140}},
      {"Home", named(NamedKey::kHome), {0, 71}},
      {"Up", named(NamedKey::kUp), {0, 72}},
      {"PgUp", named(NamedKey::kPageUp), {0, 73}},
      {"Left", named(NamedKey::kLeft), {0, 75}},
      {"Right", named(NamedKey::kRight), {0, 77}},
      {"End", named(NamedKey::kEnd), {0, 79}},
      {"Down", named(NamedKey::kDown), {0, 80}},
      {"PgDn", named(NamedKey::kPageDown), {0, 81}},
      {"Ins", named(NamedKey::kInsert), {0, 82}},
      {"Del", named(NamedKey::kDelete), {0, 83}},
      {"a modifier alone", ch(0, true, true, true), {}},
      {"a key beyond ASCII", ch(0xE9), {}},
  };
  for (const Case& c : cases) {
    // Both slots start at -1, so a slot the call counts but never writes shows up as -1 in the
    // comparison.
    int codes[2] = {-1, -1};
    const int n = dos_key_codes(c.key, codes);
    EXPECT_EQ(std::vector<int>(codes, codes + n), c.codes) << c.what;
  }
}

}  // namespace
}  // namespace platform
