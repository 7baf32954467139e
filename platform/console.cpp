#include "platform/console.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "common/ascii.h"

namespace platform {

namespace {

// Unicode code points of code page 437's characters 128..255.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

}  // namespace

std::string cp437_to_utf8(unsigned char c) {
  if (c < 128) return std::string(1, static_cast<char>(c));
  const unsigned cp = kCp437High[c - 128];
  std::string out;
  if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (cp & 0x3F));
  return out;
}

int ansi_color_code(int color) {
  // ANSI numbers its colours with red in bit 0 and blue in bit 2, the PC
  // palette the other way round; bit 3 is brightness in both.
  static const int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int c = color & 15;
  return (c & 8 ? 90 : 30) + kAnsiOfPc[c & 7];
}

// ---- Output ----

void Console::write(const char* text) { put(text, std::strlen(text)); }

void Console::write(const char* text, size_t length) { put(text, length); }

void Console::print(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (needed < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(needed) < sizeof small) {
    put(small, static_cast<size_t>(needed));
  } else {
    std::string big(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&big[0], big.size(), format, again);
    put(big.data(), static_cast<size_t>(needed));
  }
  va_end(again);
}

void Console::write_cp437(unsigned char c) {
  const std::string utf8 = cp437_to_utf8(c);
  put(utf8.data(), utf8.size());
}

void Console::write_escape(const char* sequence) {
  if (writes_escapes()) put(sequence, std::strlen(sequence));
}

void Console::set_text_color(int color) {
  char sequence[16];
  std::snprintf(sequence, sizeof sequence, "\033[%dm", ansi_color_code(color));
  write_escape(sequence);
}

void Console::reset_text_color() { write_escape("\033[0m"); }

// ESC 7 / ESC 8 keep the position inside the terminal: nothing has to be
// asked of it and answered, which would mix with the user's typing.
void Console::note_cursor() { write_escape("\0337"); }

void Console::return_to_noted_cursor() { write_escape("\0338"); }

void Console::clear_to_end_of_line() { write_escape("\033[K"); }

// ---- Input ----

int Console::next() {
  if (!pushback_.empty()) {
    const int c = static_cast<unsigned char>(pushback_.back());
    pushback_.pop_back();
    return c;
  }
  return get_byte();
}

int Console::peek() {
  const int c = next();
  if (c >= 0) pushback_.push_back(static_cast<char>(c));
  return c;
}

void Console::unread(const std::string& bytes) {
  pushback_.append(bytes.rbegin(), bytes.rend());
}

void Console::skip_white_space() {
  while (is_ascii_space(peek())) next();
}

bool Console::read_line(char* buffer, size_t size, bool* too_long) {
  int c = next();
  if (c < 0) {
    if (too_long) *too_long = false;
    return false;
  }
  // Keep one character more than fits, to see whether a CR ends the line.
  std::string kept;
  size_t length = 0;
  bool cr_last = false;
  for (; c >= 0 && c != '\n'; c = next()) {
    if (kept.size() < size) kept += static_cast<char>(c);
    ++length;
    cr_last = (c == '\r');
  }
  if (cr_last) {
    --length;
    if (kept.size() > length) kept.resize(length);
  }
  const size_t keep = size > 0 ? size - 1 : 0;
  if (too_long) *too_long = length > keep;
  if (size > 0) {
    const size_t n = kept.size() < keep ? kept.size() : keep;
    std::memcpy(buffer, kept.data(), n);
    buffer[n] = '\0';
  }
  return true;
}

bool Console::read_real(float& value) {
  skip_white_space();
  std::string text;     // what has been taken from the input
  size_t accepted = 0;  // length of the longest prefix of it that is a number
  auto take = [&]() { text += static_cast<char>(next()); };
  auto take_digits = [&]() {
    bool any = false;
    while (is_ascii_digit(peek())) {
      take();
      any = true;
    }
    return any;
  };
  if (peek() == '+' || peek() == '-') take();
  bool digits = take_digits();
  if (peek() == '.') {
    take();
    digits = take_digits() || digits;
  }
  if (digits) {
    accepted = text.size();
    if (peek() == 'e' || peek() == 'E') {
      take();
      if (peek() == '+' || peek() == '-') take();
      if (take_digits()) accepted = text.size();
    }
  }
  // What does not belong to the number stays for the next read.
  unread(text.substr(accepted));
  if (accepted == 0) return false;
  text.resize(accepted);
  // Straight from the decimal text to single precision, rounded once, as
  // formatted input of a float does: by way of a double it would be rounded
  // twice, and a few texts just beyond a halfway point would come out one
  // step low. The text is plain decimal here, nothing else for strtof to
  // take.
  value = std::strtof(text.c_str(), nullptr);
  return true;
}

bool Console::read_int16(int16_t& value) {
  skip_white_space();
  std::string sign;
  if (peek() == '+' || peek() == '-') sign += static_cast<char>(next());
  if (!is_ascii_digit(peek())) {
    unread(sign);
    return false;
  }
  int32_t magnitude = 0;  // saturates just beyond the 16-bit range
  while (is_ascii_digit(peek())) {
    magnitude = magnitude * 10 + (next() - '0');
    if (magnitude > 40000) magnitude = 40000;
  }
  const int32_t v = sign == "-" ? -magnitude : magnitude;
  value = static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
  return true;
}

// ---- The process's console ----

bool escapes_unwanted() {
  const char* term = std::getenv("TERM");
  const char* no_color = std::getenv("NO_COLOR");
  return (term != nullptr && std::strcmp(term, "dumb") == 0) ||
         (no_color != nullptr && no_color[0] != '\0');
}

StdConsole::StdConsole(std::FILE* in, std::FILE* out)
    : Console(isatty(fileno(out)) != 0, escapes_unwanted()), in_(in), out_(out) {}

void StdConsole::put(const char* bytes, size_t length) {
  // Unbuffered as a screen is: each prompt shows before its answer is read,
  // and nothing is lost when the program ends without reaching its end.
  std::fwrite(bytes, 1, length, out_);
  std::fflush(out_);
}

void StdConsole::flush() { std::fflush(out_); }

int StdConsole::get_byte() {
  const int c = std::getc(in_);
  return c == EOF ? -1 : c;
}

std::string MemoryConsole::unread_input() { return given_back() + input_.substr(pos_); }

}  // namespace platform
