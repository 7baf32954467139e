// Key presses as DOS key codes.
//
// The window driver describes each key press in these SDL-free terms and
// queues the codes dos_key_codes() gives: one code for an ordinary key, two
// (0, then the scan code) for an extended key, none for a key that gives no
// code (a modifier alone, keys the PC keyboard does not have).
#pragma once

namespace platform {

// clang-format off
enum class NamedKey {
  kNone,  // a key that is not one of these: see KeyPress::ch
  kEscape, kEnter, kBackspace, kTab,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert, kDelete,
};
// clang-format on

struct KeyPress {
  NamedKey named = NamedKey::kNone;
  /// With named == kNone: the character the key gives without Shift on a US
  /// keyboard (letters lower case; ' ' for the space bar), or 0 for none.
  int ch = 0;
  bool shift = false, ctrl = false, alt = false;
  bool caps_lock = false;  ///< swaps the case of letters
};

/// Writes the DOS key codes of `key` to codes[0..] and returns how many (0,
/// 1 or 2).
int dos_key_codes(const KeyPress& key, int codes[2]);

/// Key codes with a meaning of their own to the viewer.
constexpr int kCodeExtended = 0;  ///< first code of an extended key
constexpr int kCodeCtrlQ = 17;
constexpr int kCodeEscape = 27;

/// Scan codes (the second code of an extended key) of keys the viewer
/// steers or ends with.
constexpr int kScanAltQ = 16;
constexpr int kScanUp = 72;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanDown = 80;

/// True for the first code of a key that ends the viewer's run: ESC,
/// Ctrl-Q and every extended key (Alt-Q among them). The drivers end a
/// pause early for these; the viewer's frame loop ends on them.
constexpr bool ends_the_run(int first_code) {
  return first_code == kCodeEscape || first_code == kCodeCtrlQ || first_code == kCodeExtended;
}

}  // namespace platform
