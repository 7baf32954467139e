// The PC keyboard's codes for key presses.
#include "screen/keys.h"

#include <cstring>

namespace platform {
namespace {

// The scan codes of the letter keys, from the keyboard's rows (Q W E R T Y
// U I O P: 16..25, A S D F G H J K L: 30..38, Z X C V B N M: 44..50), which
// Alt+letter gives as its extended code.
int letter_scan_code(int lower) {
  static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int kFirst[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    const char* p = std::strchr(kRows[r], lower);
    if (p != nullptr && lower != 0) return kFirst[r] + static_cast<int>(p - kRows[r]);
  }
  return 0;
}

// The character of a key with Shift on a US keyboard.
int shifted(int ch) {
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  static const char kPlain[] = "1234567890-=[]\\;',./`";
  static const char kShift[] = "!@#$%^&*()_+{}|:\"<>?~";
  const char* p = std::strchr(kPlain, ch);
  return (p != nullptr && ch != 0) ? kShift[p - kPlain] : ch;
}

int extended(int scan, int codes[2]) {
  codes[0] = 0;
  codes[1] = scan;
  return 2;
}

int one(int code, int codes[2]) {
  codes[0] = code;
  return 1;
}

}  // namespace

int dos_key_codes(const KeyPress& key, int codes[2]) {
  // clang-format off
  switch (key.named) {
    case NamedKey::kNone:
      break;
    case NamedKey::kEscape: return one(kCodeEscape, codes);
    case NamedKey::kEnter: return one(key.ctrl ? 10 : 13, codes);
    case NamedKey::kBackspace: return one(key.ctrl ? 127 : 8, codes);
    case NamedKey::kTab: return key.shift ? extended(15, codes) : one(9, codes);
    case NamedKey::kF1: case NamedKey::kF2: case NamedKey::kF3: case NamedKey::kF4:
    case NamedKey::kF5: case NamedKey::kF6: case NamedKey::kF7: case NamedKey::kF8:
    case NamedKey::kF9: case NamedKey::kF10: {
      // F1..F10: 59..68; with Shift 84..93, Ctrl 94..103, Alt 104..113.
      const int n = static_cast<int>(key.named) - static_cast<int>(NamedKey::kF1);
      const int base = key.alt ? 104 : key.ctrl ? 94 : key.shift ? 84 : 59;
      return extended(base + n, codes);
    }
    case NamedKey::kF11: case NamedKey::kF12: {
      // F11, F12: 133, 134; with Shift 135, 136, Ctrl 137, 138, Alt 139, 140.
      const int n = key.named == NamedKey::kF12 ? 1 : 0;
      const int base = key.alt ? 139 : key.ctrl ? 137 : key.shift ? 135 : 133;
      return extended(base + n, codes);
    }
    case NamedKey::kHome: return extended(71, codes);
    case NamedKey::kUp: return extended(kScanUp, codes);
    case NamedKey::kPageUp: return extended(73, codes);
    case NamedKey::kLeft: return extended(kScanLeft, codes);
    case NamedKey::kRight: return extended(kScanRight, codes);
    case NamedKey::kEnd: return extended(79, codes);
    case NamedKey::kDown: return extended(kScanDown, codes);
    case NamedKey::kPageDown: return extended(81, codes);
    case NamedKey::kInsert: return extended(82, codes);
    case NamedKey::kDelete: return extended(83, codes);
  }
  // clang-format on

  const int ch = key.ch;
  if (ch < 32 || ch > 126) return 0;
  const bool letter = ch >= 'a' && ch <= 'z';
  if (key.alt) {
    if (letter) return extended(letter_scan_code(ch), codes);
    if (ch >= '1' && ch <= '9') return extended(120 + (ch - '1'), codes);  // Alt-1: 120
    if (ch == '0') return extended(129, codes);
    if (ch == '-') return extended(130, codes);
    if (ch == '=') return extended(131, codes);
    // Other Alt combinations give the key's own character.
  }
  if (key.ctrl) {
    if (letter) return one(ch - 'a' + 1, codes);  // Ctrl-A 1 .. Ctrl-Z 26
    if (ch == '[') return one(27, codes);
    if (ch == '\\') return one(28, codes);
    if (ch == ']') return one(29, codes);
    // Other Ctrl combinations give the key's own character.
  }
  int c = key.shift ? shifted(ch) : ch;
  if (letter && key.caps_lock) c = key.shift ? ch : shifted(ch);
  return one(c, codes);
}

}  // namespace platform
