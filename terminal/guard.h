// The terminal guard: owns the terminal of standard input and output for one
// session of the terminal driver, and gives it back as it was found.
//
// While a session runs, the terminal is in raw mode (no echo, no line
// editing, Ctrl-C and Ctrl-\ arrive as bytes) and shows the alternate
// screen with the cursor hidden. However the program leaves (stop, exit, any
// catchable signal that ends it, through os/signals.h) the terminal is
// restored. The suspend key (Ctrl-Z, SIGTSTP) stops the program as in any
// terminal program: the terminal is restored while it is stopped, and taken
// again on SIGCONT (`fg`), with the screen's content noted as lost so that
// the picture is painted again. Only one session exists at a time.
// SIGKILL cannot be caught: after `kill -9` the user types `reset`.
#pragma once

#include <cstddef>

namespace platform {
namespace terminal {

class Guard {
 public:
  /// Takes the terminal: saves its settings, installs the signal handlers,
  /// turns raw mode and the alternate screen on. False (and nothing changed)
  /// when another session runs or the terminal settings cannot be read.
  static bool begin();
  /// Gives the terminal back (unless that already happened at exit) and
  /// the signal handlers found at begin(). Once for each begin() that
  /// succeeded.
  static void end();

  /// True once the terminal was resized (SIGWINCH) since the last call;
  /// clears the note.
  static bool take_resized();
  /// True once the screen's content became unknown (raw mode taken again
  /// after a stop, say) since the last call; clears the note.
  static bool take_content_lost();
  /// True when either of the two notes above is set; clears neither.
  static bool needs_repaint();

  /// The terminal's size in cells; 0 x 0 when it does not say.
  static void size(int& cols, int& rows);
  /// The pixels the terminal's cells cover; 0 x 0 when it does not say.
  static void pixel_size(int& width, int& height);

  /// Bytes sent first whenever the terminal is given back (end, exit, a
  /// signal, Ctrl-Z), before colours, cursor and main screen are restored:
  /// what removes a painter's images. At most kMaxLeaveExtra bytes (false,
  /// and none kept, when longer); cleared by end().
  static bool set_leave_extra(const char* data, size_t n);
  static constexpr size_t kMaxLeaveExtra = 256;

  /// Turns the terminal's mouse reports (button presses, drags and the
  /// wheel, in the SGR form) on or off for the session. They are turned off
  /// wherever the terminal is given back: end(), exit, a fatal signal and
  /// Ctrl-Z (and on again at SIGCONT). No effect outside a session.
  static void report_mouse(bool on);
  /// Writes all of `data` to standard output, waiting while it is full;
  /// gives up silently when the terminal is gone.
  static void write(const char* data, size_t n);
};

}  // namespace terminal
}  // namespace platform
