#include "console/console.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "common/ascii.h"
#include "os/std_streams.h"

namespace platform {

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

void Console::unread(const std::string& bytes) { pushback_.append(bytes.rbegin(), bytes.rend()); }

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
  flush();
}

void StdConsole::flush() {
  // A failed write to standard output ends the program with an error; the
  // reason is kept for its message.
  if (std::fflush(out_) != 0 && out_ == stdout) note_standard_output_error(errno);
}

int StdConsole::get_byte() {
  const int c = std::getc(in_);
  return c == EOF ? -1 : c;
}

std::string MemoryConsole::unread_input() { return given_back() + input_.substr(pos_); }

}  // namespace platform
