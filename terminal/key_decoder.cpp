// The key decoder: escape sequences, UTF-8 characters and control bytes.
#include "terminal/key_decoder.h"

#include <cstdint>

#include "common/pc_text.h"
#include "screen/keys.h"

namespace platform {
namespace terminal {

namespace {

constexpr int kEsc = 27;

using platform::KeyPress;
using platform::NamedKey;

NamedKey nth_function_key(int n) {  // n = 0 for F1
  return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + n);
}

// The key named by a CSI or SS3 final letter.
KeyPress key_of_final(char f) {
  KeyPress k;
  switch (f) {
    case 'A': k.named = NamedKey::kUp; break;
    case 'B': k.named = NamedKey::kDown; break;
    case 'C': k.named = NamedKey::kRight; break;
    case 'D': k.named = NamedKey::kLeft; break;
    case 'H': k.named = NamedKey::kHome; break;
    case 'F': k.named = NamedKey::kEnd; break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': k.named = nth_function_key(f - 'P'); break;
    case 'Z':
      k.named = NamedKey::kTab;
      k.shift = true;
      break;
    default: break;
  }
  return k;
}

// The key of "ESC [ n ~".
KeyPress key_of_tilde(int n) {
  KeyPress k;
  switch (n) {
    case 1:
    case 7: k.named = NamedKey::kHome; break;
    case 2: k.named = NamedKey::kInsert; break;
    case 3: k.named = NamedKey::kDelete; break;
    case 4:
    case 8: k.named = NamedKey::kEnd; break;
    case 5: k.named = NamedKey::kPageUp; break;
    case 6: k.named = NamedKey::kPageDown; break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: k.named = nth_function_key(n - 11); break;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: k.named = nth_function_key(n - 12); break;
    case 23: k.named = NamedKey::kF11; break;
    case 24: k.named = NamedKey::kF12; break;
    default: break;
  }
  return k;
}

KeyPress alt_key(int ch) {
  KeyPress k;
  k.ch = ch;
  k.alt = true;
  return k;
}

// Keys the PC keyboard has get the codes the window driver gives them too.
void push_codes(const KeyPress& key, std::deque<int>& out) {
  int codes[2];
  const int n = platform::dos_key_codes(key, codes);
  for (int i = 0; i < n; ++i) out.push_back(codes[i]);
}

}  // namespace

void KeyDecoder::feed(const char* bytes, size_t n) {
  partial_.append(bytes, n);
  decode();
}

void KeyDecoder::timeout() {
  size_t start = 0;
  while (start < partial_.size()) start += decode_one(start, true);
  partial_.clear();
}

int KeyDecoder::next() {
  const int c = codes_.front();
  codes_.pop_front();
  ++taken_;
  return c;
}

MouseReport KeyDecoder::next_mouse() {
  const MouseReport m = mice_.front();
  mice_.pop_front();
  return m;
}

void KeyDecoder::decode() {
  size_t start = 0;
  while (start < partial_.size()) {
    const size_t used = decode_one(start, false);
    if (used == 0) break;
    start += used;
  }
  partial_.erase(0, start);
}

size_t KeyDecoder::decode_one(size_t start, bool final) {
  const size_t avail = partial_.size() - start;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(partial_[start + i]); };
  const auto press = [&](const KeyPress& key) { push_codes(key, codes_); };
  const uint8_t b = byte(0);

  if (b != kEsc) {
    if (b < 0x80) {
      if (b == 3) {
        codes_.push_back(kEsc);  // Ctrl-C ends the run, as ESC does
      } else if (b == 127) {
        codes_.push_back(8);  // Backspace
      } else {
        codes_.push_back(b);
      }
      return 1;
    }
    // One UTF-8 character, one key.
    size_t len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (len == 0 || b > 0xF4) {
      codes_.push_back('?');
      return 1;
    }
    uint32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < len; ++i) {
      if (i >= avail) {
        if (!final) return 0;
        codes_.push_back('?');
        return avail;
      }
      if ((byte(i) & 0xC0) != 0x80) {
        codes_.push_back('?');
        return i;
      }
      cp = (cp << 6) | (byte(i) & 0x3F);
    }
    const int code = cp437_letter_of(cp);
    codes_.push_back(code < 0 ? '?' : code);
    return len;
  }

  // ESC: alone, Alt+key, or the start of a sequence.
  if (avail < 2) {
    if (!final) return 0;
    codes_.push_back(kEsc);
    return 1;
  }
  const uint8_t second = byte(1);
  if (second == '[' || second == 'O') {
    size_t i = 2;
    if (second == '[' && avail > 2 && byte(2) == '[') {
      // The Linux console's F1..F5: ESC [ [ A..E.
      if (avail < 4) {
        if (!final) return 0;
        return avail;  // unfinished: dropped
      }
      const uint8_t f = byte(3);
      if (f >= 'A' && f <= 'E') {
        KeyPress k;
        k.named = nth_function_key(f - 'A');
        press(k);
      }
      return 4;
    }
    // Parameters (digits and ';'), then one final byte 0x40..0x7E.
    int first_param = -1;
    while (i < avail && byte(i) >= 0x20 && byte(i) <= 0x3F) {
      const uint8_t p = byte(i);
      if (p >= '0' && p <= '9') {
        if (first_param < 0) first_param = 0;
        if (first_param < 10000) first_param = first_param * 10 + (p - '0');
      } else if (first_param < 0) {
        first_param = 0;
      } else if (p == ';') {
        // Later parameters (modifiers) do not change the key.
        while (i + 1 < avail && byte(i + 1) >= 0x20 && byte(i + 1) <= 0x3F) ++i;
      }
      ++i;
    }
    if (i >= avail) {
      if (!final) return 0;
      if (avail == 2) {
        // ESC [ or ESC O and nothing more: Alt+[ (0, then the key's scan
        // code 26) or Alt+O.
        if (second == '[') {
          codes_.push_back(0);
          codes_.push_back(26);
        } else {
          press(alt_key('o'));
        }
        return 2;
      }
      return avail;  // an unfinished sequence is dropped
    }
    const uint8_t f = byte(i);
    if (f < 0x40 || f > 0x7E) return i;  // malformed: dropped up to the odd byte
    control_sequence(static_cast<char>(second), first_param, partial_.substr(start + 2, i - 2),
                     static_cast<char>(f));
    return i + 1;
  }
  if ((second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z')) {
    press(alt_key(second | 0x20));
    return 2;
  }
  if (second >= '0' && second <= '9') {
    press(alt_key(second));
    return 2;
  }
  codes_.push_back(kEsc);  // ESC then some other key: both on their own
  return 1;
}

void KeyDecoder::control_sequence(char introducer, int first_param, const std::string& params,
                                  char final_byte) {
  if (introducer == '[' && !params.empty() && params[0] == '<' &&
      (final_byte == 'M' || final_byte == 'm')) {
    // A mouse report: "<" b ";" x ";" y, then M or m; malformed, it is
    // dropped as any unknown sequence is.
    int numbers[3] = {0, 0, 0};
    size_t count = 0;
    bool digit_seen = false;
    for (size_t i = 1; i < params.size(); ++i) {
      const char c = params[i];
      if (c >= '0' && c <= '9') {
        if (count >= 3) return;
        if (numbers[count] < 100000) numbers[count] = numbers[count] * 10 + (c - '0');
        digit_seen = true;
      } else if (c == ';' && digit_seen && count < 3) {
        ++count;
        digit_seen = false;
      } else {
        return;
      }
    }
    if (!digit_seen || count != 2) return;
    MouseReport m;
    m.button = numbers[0];
    m.col = numbers[1];
    m.row = numbers[2];
    m.release = final_byte == 'm';
    m.keys_before = taken_ + codes_.size();
    if (mice_.size() >= kMouseReportsKept) mice_.pop_front();
    mice_.push_back(m);
    return;
  }
  push_codes(final_byte == '~' ? key_of_tilde(first_param) : key_of_final(final_byte), codes_);
}

}  // namespace terminal
}  // namespace platform
