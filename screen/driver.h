// The driver port: what shows the framebuffer and supplies what the user
// does. A window (window/), a terminal (terminal/) or memory (tests,
// screen/memory_driver.h) implements it; the viewer's start_graphics() picks
// one.
#pragma once

#include <cstdint>

#include "screen/framebuffer.h"

namespace platform {

/// One thing the user did, for a program that reads more than keys (the
/// viewer's steering): a key, the pointer (mouse) pressed, moved or let go,
/// the wheel turned, or the drawing area resized.
struct InputEvent {
  enum class Kind {
    kKey,      ///< `key`, and `scan` when `key` is 0 (an extended key)
    kPress,    ///< a pointer button went down at (x, y)
    kMove,     ///< the pointer moved to (x, y) with a button held
    kRelease,  ///< the button went up at (x, y)
    kWheel,    ///< `wheel` notches: positive away from the user
    kResize,   ///< the drawing area is now `width` x `height` pixels
  };
  Kind kind = Kind::kKey;
  int key = 0;   ///< DOS code (kKey)
  int scan = 0;  ///< scan code of an extended key (kKey with key 0)
  int x = 0;     ///< pointer position in framebuffer pixels from the left
  int y = 0;     ///< ... and from the top
  int wheel = 0;
  int width = 0, height = 0;

  static InputEvent key_press(int code, int scan_code = 0) {
    InputEvent e;
    e.key = code;
    e.scan = scan_code;
    return e;
  }
  static InputEvent pointer(Kind kind, int px, int py) {
    InputEvent e;
    e.kind = kind;
    e.x = px;
    e.y = py;
    return e;
  }
  static InputEvent wheel_turn(int notches) {
    InputEvent e;
    e.kind = Kind::kWheel;
    e.wheel = notches;
    return e;
  }
  static InputEvent resize(int w, int h) {
    InputEvent e;
    e.kind = Kind::kResize;
    e.width = w;
    e.height = h;
    return e;
  }
};

/// What shows the framebuffer and supplies keys: it presents a frame and
/// waits (pause, ended early when the user asks to quit), reads a key, and is
/// closed with stop(). The window shows 640 x 480 (the default Framebuffer),
/// any size while steering; a terminal that shows images asks for its cell
/// area's size (picture_size()). Key codes are DOS codes:
/// ESC 27, Enter 13, printable characters their code, Ctrl+letter 1..26, and
/// extended keys as two codes, 0 then the scan code.
class Driver {
 public:
  virtual ~Driver() = default;
  /// Opens the screen. False when this driver cannot run here.
  virtual bool start() = 0;
  /// Closes the screen and gives back whatever start() took.
  virtual void stop() = 0;
  /// True when a key code is waiting; does not consume it. Does not show the
  /// picture (at the poll the figure has just been erased).
  virtual bool key_waiting() = 0;
  /// Shows `screen`, then waits for and returns the next key code.
  virtual int read_key(const Framebuffer& screen) = 0;
  /// Shows `screen`, then waits `ms` milliseconds. A driver may end the wait
  /// early when the user asks to quit (an ESC is then waiting).
  virtual void pause(uint16_t ms, const Framebuffer& screen) = 0;

  /// The framebuffer size this driver shows pixel for pixel, which the frame
  /// loop draws at: 640 x 480 (the default), or a terminal's cell area in
  /// pixels when it shows images. It may change while the program runs (a
  /// terminal resized); while steering a change comes as a resize event too.
  virtual void picture_size(int& width, int& height) {
    width = kScreenWidth;
    height = kScreenHeight;
  }

  /// Asks for everything wait_event() can tell: the pointer and the wheel,
  /// and a drawing area that follows the window's size (a window becomes
  /// resizable, a terminal reports its mouse). Until it is called a driver
  /// behaves as without it. The default does nothing.
  virtual void enable_steering() {}
  /// Shows `screen`, then waits up to `timeout_ms` milliseconds (-1: without
  /// end) for what the user does next. False when the time ran out with
  /// nothing done. An extended key comes as one event (key 0, its scan
  /// code). The default offers keys only, through the calls above.
  virtual bool wait_event(InputEvent& event, int timeout_ms, const Framebuffer& screen);
};

}  // namespace platform
