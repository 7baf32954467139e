// Our text console: what weftgen's dialogue writes and reads.
//
// Output is plain bytes, plus a few screen operations in the style of a PC
// text console: a text colour from the 16-colour palette, noting the cursor
// and returning to it, clearing the rest of the line, and code page 437
// characters (box lines, the small square). On a terminal these become ANSI
// escape sequences that need no answer from the terminal, and the characters
// are written as UTF-8. When the output is not a terminal (a pipe, a file),
// no escape sequence is written at all, so the dialogue can be scripted; nor
// on a terminal that asks for none (TERM=dumb, or NO_COLOR set).
//
// Input is one byte stream read two ways: whole lines (expressions) and
// numbers read as formatted input (white space and line ends skipped first;
// an answer that is not a number is left unread for the next question).
// Numbers are decimal only: no hex, no "inf", no "nan".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "common/pc_text.h"

namespace platform {

/// True when the environment asks for output without escape sequences: TERM
/// is "dumb", or NO_COLOR is set and not empty.
bool escapes_unwanted();

class Console {
 public:
  virtual ~Console() = default;

  /// True when the output is a terminal.
  bool is_terminal() const { return terminal_; }
  /// True when escape sequences (colour, cursor) are written: the output is
  /// a terminal, and it has not asked for plain text.
  bool writes_escapes() const { return terminal_ && !plain_; }

  // ---- Output ----

  /// Writes `text` as it stands.
  void write(const char* text);
  void write(const char* text, size_t length);
  /// Writes a printf-style formatted text, of any length.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// Writes one code page 437 character as UTF-8.
  void write_cp437(unsigned char c);
  /// Sets the text colour for what follows (0..15); on a terminal only.
  void set_text_color(int color);
  /// Back to the terminal's own colours; on a terminal only.
  void reset_text_color();
  /// Notes the cursor's column and row; on a terminal only.
  void note_cursor();
  /// Moves the cursor back to where note_cursor() found it; on a terminal only.
  void return_to_noted_cursor();
  /// Clears the line from the cursor to its end; on a terminal only.
  void clear_to_end_of_line();
  /// Makes everything written so far visible.
  virtual void flush() {}

  // ---- Input ----

  /// Reads one line up to and without its line feed (a CR before the line
  /// feed is dropped too). Keeps at most `size` - 1 characters in `buffer`,
  /// NUL-terminated; `*too_long` (when given) tells whether the line held
  /// more. The rest of an over-long line is read and dropped, never stored.
  /// False at end of input before any character, with `buffer` unchanged; a
  /// last line without a line feed is still a line.
  bool read_line(char* buffer, size_t size, bool* too_long = nullptr);

  /// Formatted input of a decimal real: white space (line ends included) is
  /// skipped, then the longest decimal number (sign, digits, fraction,
  /// exponent) is read and rounded once to a 32-bit float. When no number
  /// starts there, `value` is unchanged, false is returned, and the text
  /// stays unread for the next read.
  bool read_real(float& value);

  /// Formatted input of a decimal integer (sign and digits), as read_real.
  /// A value beyond the 16-bit range is stored as the nearest 16-bit value
  /// (-32768 or 32767), so that range tests still see it as out of range.
  bool read_int16(int16_t& value);

 protected:
  explicit Console(bool terminal, bool plain = false) : terminal_(terminal), plain_(plain) {}

  /// Writes raw bytes to the output.
  virtual void put(const char* bytes, size_t length) = 0;
  /// The next input byte (0..255), or -1 at the end of input.
  virtual int get_byte() = 0;
  /// Bytes read ahead and given back, in the order they will be read again.
  std::string given_back() const { return std::string(pushback_.rbegin(), pushback_.rend()); }

 private:
  int next();
  int peek();
  void unread(const std::string& bytes);
  void skip_white_space();
  void write_escape(const char* sequence);

  bool terminal_;
  bool plain_;            // a terminal that wants no escape sequences
  std::string pushback_;  // bytes given back; the last one is read first
};

/// The process's own console: standard input and standard output. The output
/// counts as a terminal when standard output is one; escape sequences are
/// left out when escapes_unwanted().
class StdConsole : public Console {
 public:
  StdConsole(std::FILE* in = stdin, std::FILE* out = stdout);
  void flush() override;

 protected:
  void put(const char* bytes, size_t length) override;
  int get_byte() override;

 private:
  std::FILE* in_;
  std::FILE* out_;
};

/// The in-memory twin for tests: input from a string, output into a string,
/// bytes exactly as a real terminal (terminal = true; plain = true for one
/// that wants no escape sequences) or a pipe would get them.
class MemoryConsole : public Console {
 public:
  explicit MemoryConsole(std::string input = "", bool terminal = false, bool plain = false)
      : Console(terminal, plain), input_(std::move(input)) {}

  const std::string& output() const { return output_; }
  /// The input not read yet (bytes read ahead and given back included).
  std::string unread_input();

 protected:
  void put(const char* bytes, size_t length) override { output_.append(bytes, length); }
  int get_byte() override {
    if (pos_ >= input_.size()) return -1;
    return static_cast<unsigned char>(input_[pos_++]);
  }

 private:
  std::string input_;
  size_t pos_ = 0;
  std::string output_;
};

}  // namespace platform
