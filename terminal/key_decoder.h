// The key decoder: the bytes a terminal sends for key presses, as DOS key
// codes.
//
// Complete escape sequences are recognised in one place
// (KeyDecoder::control_sequence()); the reports of a terminal's mouse, which
// come as such sequences too, are told apart from keys there.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace platform {
namespace terminal {

/// One mouse report in the SGR form, "ESC [ < b ; x ; y M" (or "m" when a
/// button goes up).
struct MouseReport {
  int button = 0;          ///< b: the button in the low two bits, +32 motion, +64 the wheel
  int col = 0, row = 0;    ///< the cell, from 1 at the top left
  bool release = false;    ///< the final byte was 'm'
  size_t keys_before = 0;  ///< key codes that came before it, counted from the start
};

/// Turns the bytes a terminal sends for key presses into DOS key codes.
///
/// ESC alone is 27; ESC followed by a letter (Alt+letter) is 0 then the
/// letter's scan code, and by a digit 0 then 120..129 (Alt-1 .. Alt-0);
/// CSI and SS3 sequences of the arrows, Home, End, PgUp, PgDn, Ins, Del and
/// F1..F12 are 0 then their scan codes, whatever modifiers they carry;
/// other complete sequences are dropped. Enter (CR) is 13, the Backspace
/// byte 127 is 8, Ctrl+letter 1..26, except Ctrl-C (3), which is 27 so that
/// Ctrl-C ends the run as ESC does. A character of several UTF-8 bytes is
/// one key: its code page 437 code when it has one among the accented
/// letters, otherwise '?'.
class KeyDecoder {
 public:
  /// Adds bytes as they arrived from the terminal.
  void feed(const char* bytes, size_t n);
  /// Says that no further byte came within the escape timeout: an ESC (or
  /// an unfinished sequence) waiting for more is taken as it stands.
  void timeout();
  /// True while the bytes end in the middle of a possible sequence.
  bool pending() const { return !partial_.empty(); }
  /// True when a key code is ready.
  bool has_key() const { return !codes_.empty(); }
  int peek() const { return codes_.front(); }
  int next();

  /// True when a mouse report is ready and no key code that came before it
  /// is still waiting: the report is the next thing the user did.
  bool mouse_first() const { return !mice_.empty() && taken_ >= mice_.front().keys_before; }
  bool has_mouse() const { return !mice_.empty(); }
  MouseReport next_mouse();

  /// Mouse reports not taken are kept up to this many (the oldest go).
  static constexpr size_t kMouseReportsKept = 256;

 private:
  void decode();
  // Returns the number of bytes of `partial_` used from `start` for one key,
  // 0 when more bytes are needed to tell.
  size_t decode_one(size_t start, bool final);
  // A complete sequence "ESC `introducer` parameters `final_byte`"
  // (introducer '[' or 'O'), `first_param` its first number (-1 when none).
  // `params` holds the bytes between the introducer and the final byte.
  void control_sequence(char introducer, int first_param, const std::string& params,
                        char final_byte);
  std::string partial_;
  std::deque<int> codes_;
  std::deque<MouseReport> mice_;
  size_t taken_ = 0;  // key codes taken by next() so far
};

}  // namespace terminal
}  // namespace platform
