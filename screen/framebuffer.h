// Our small graphics and keyboard layer.
//
// A Framebuffer holds the picture: a grid of 16-colour indices with the
// drawing calls in the style of the classic PC graphics library as members
// (getmaxx, getmaxy, setcolor, line). A Driver shows it and supplies keys: a
// window (SDL2), a terminal, or memory (tests). start_graphics() picks and
// starts the driver; whoever draws is handed the framebuffer and the driver.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/line_sink.h"
#include "terminal/probe.h"

namespace platform {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

/// width x height pixels, each a colour index 0..15, row by row from the top
/// left, and the colour that line() without a colour draws in. As a LineSink
/// it lights the pixels of every line drawn into it.
class Framebuffer final : public LineSink {
 public:
  /// A cleared picture of `width` x `height` pixels (a size below 1 counts
  /// as 1), with the drawing colour 15 (white), as the classic library starts.
  Framebuffer(int width, int height);
  /// The same, 640 x 480.
  Framebuffer() : Framebuffer(kScreenWidth, kScreenHeight) {}

  int width() const { return width_; }
  int height() const { return height_; }
  int getmaxx() const { return width_ - 1; }   ///< the last column (639 on 640 x 480)
  int getmaxy() const { return height_ - 1; }  ///< the last row (479 on 640 x 480)

  /// Sets every pixel to 0 (the background).
  void clear() { std::fill(pixels_.begin(), pixels_.end(), uint8_t{0}); }
  /// True when every pixel is 0 (the background).
  bool is_clear() const;
  bool on_screen(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(height_);
  }
  /// The colour at (x, y); 0 (the background) off the screen.
  uint8_t at(int x, int y) const {
    return on_screen(x, y) ? pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) +
                                     static_cast<size_t>(x)]
                           : 0;
  }
  /// Sets (x, y) to `color`; nothing happens off the screen.
  void set(int x, int y, uint8_t color) {
    if (on_screen(x, y)) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width_);
      pixels_[row + static_cast<size_t>(x)] = color;
    }
  }
  /// width() x height() colour indices, row by row.
  const uint8_t* data() const { return pixels_.data(); }
  size_t pixel_count() const { return pixels_.size(); }

  /// Draws a straight line in `color` (0..15), clipped to the screen, for any
  /// end points (far outside included). The same two end points give the same
  /// pixels in either order.
  void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color) override {
    // Both ends on the screen (the common case): no clipping at all.
    if (on_screen(x1, y1) && on_screen(x2, y2)) {
      line_on_screen(x1, y1, x2, y2, color);
    } else {
      line_clipped(x1, y1, x2, y2, color);
    }
  }

  /// The drawing colour for line() below. Only the low four bits are used.
  void setcolor(int color) { color_ = static_cast<uint8_t>(color & 15); }
  uint8_t color() const { return color_; }
  /// A line in the drawing colour.
  void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { line(x1, y1, x2, y2, color_); }

 private:
  // The line of line() when both ends are on the screen: the same pixels, no
  // test per pixel.
  void line_on_screen(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color) {
    // Coordinates are on the screen, so differences and the error term
    // (below 3 x the major extent) fit in 64 bits with room to spare.
    int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const ptrdiff_t w = width_;
    ptrdiff_t a_stride, b_stride;
    int64_t d, am;
    if (adx >= ady) {  // x major; start from the left end
      if (dx < 0) {
        x1 = x2;
        y1 = y2;
        dy = -dy;
      }
      d = adx;
      am = ady;
      a_stride = 1;
      b_stride = dy < 0 ? -w : w;
    } else {  // y major; start from the upper end
      if (dy < 0) {
        x1 = x2;
        y1 = y2;
        dx = -dx;
      }
      d = ady;
      am = adx;
      a_stride = w;
      b_stride = dx < 0 ? -1 : 1;
    }
    uint8_t* p = pixels_.data() + static_cast<ptrdiff_t>(y1) * w + x1;
    *p = color;
    // The minor coordinate steps when 2*i*|m| + d passes a multiple of 2*d.
    const int64_t step = 2 * am, wrap = 2 * d;
    int64_t e = d;
    for (int64_t i = 0; i < d; ++i) {
      p += a_stride;
      e += step;
      const bool carry = e >= wrap;
      e -= carry ? wrap : 0;
      p += carry ? b_stride : 0;
      *p = color;
    }
  }
  // Any other line, clipped to the screen.
  void line_clipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color);

  int width_;
  int height_;
  uint8_t color_ = 15;
  std::vector<uint8_t> pixels_;
};

/// The standard 16-colour EGA/VGA palette, 0xRRGGBB by colour index.
extern const std::array<uint32_t, 16> kPalette;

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
/// closed with stop(). The window and terminal drivers show 640 x 480 (the
/// default Framebuffer). Key codes are DOS codes:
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

/// A driver that shows nothing: keys come from a script, pauses are recorded
/// instead of slept, and the picture is kept at every moment it would have
/// been shown. Tests run the real frame loop on it.
class MemoryDriver : public Driver {
 public:
  /// Queues a key code that becomes visible to key_waiting() once it has been
  /// asked `after_polls` times in all (0: at once): the first `after_polls`
  /// calls of key_waiting() see nothing, the next one sees it. Keys come in
  /// the order queued. read_key() takes the next queued code whatever its
  /// poll count, as a user who presses a key while the program waits; with
  /// nothing queued it gives ESC, so a test ends. An extended key is queued
  /// as two codes, 0 and then its scan code.
  void queue_key(int code, int after_polls = 0);
  /// Queues an event for wait_event(), seen once it has timed out
  /// `after_timeouts` times in all (0: at once). Events come in the order
  /// queued; with none left, wait_event() gives ESC, so a test ends.
  void queue_event(const InputEvent& event, int after_timeouts = 0);

  bool start_ok = true;  ///< what start() answers
  bool started = false;  ///< between start() and stop()
  int start_calls = 0, stop_calls = 0;
  int polls = 0;                             ///< key_waiting() calls so far
  std::vector<uint16_t> pauses;              ///< every pause asked for, in ms
  std::vector<Framebuffer> paused_pictures;  ///< picture at each pause
  /// Picture at each blocking read_key(): one that did not directly follow a
  /// key_waiting() that answered true (the program waits for the user).
  std::vector<Framebuffer> key_waits;

  /// When false, paused_pictures is not filled (long runs, benchmarks).
  bool keep_pictures = true;

  bool steering = false;              ///< enable_steering() was called
  int event_timeouts = 0;             ///< wait_event() calls that timed out
  std::vector<int> event_wait_times;  ///< timeout_ms of every wait_event()
  /// Picture at every wait_event() (kept with keep_pictures).
  std::vector<Framebuffer> event_pictures;

  bool start() override;
  void stop() override;
  bool key_waiting() override;
  int read_key(const Framebuffer& screen) override;
  void pause(uint16_t ms, const Framebuffer& screen) override;
  void enable_steering() override { steering = true; }
  bool wait_event(InputEvent& event, int timeout_ms, const Framebuffer& screen) override;

 private:
  struct Scripted {
    InputEvent event;
    int after_timeouts;
  };
  std::vector<Scripted> events_;
  size_t next_event_ = 0;

  struct Key {
    int code;
    int after_polls;
  };
  std::vector<Key> keys_;
  size_t next_key_ = 0;
  bool announced_ = false;  // the last key_waiting() said true, not yet read
};

/// The ways of showing the picture that start_graphics() can pick.
enum class DriverKind {
  kNone,      ///< nothing could show it
  kWindow,    ///< an SDL2 window
  kTerminal,  ///< the terminal the program runs in
  kSupplied,  ///< the driver the caller handed in (the memory driver, in tests)
};

/// What start_graphics() picked, and why.
struct GraphicsStart {
  Driver* driver = nullptr;       ///< started and ready; nullptr when none started
  std::unique_ptr<Driver> owned;  ///< the driver, when start_graphics() made it
  DriverKind kind = DriverKind::kNone;
  const char* reason = "";  ///< one line on why this driver (or none); `kind` says which

  explicit operator bool() const { return driver != nullptr; }
};

/// What the caller asks of the driver start_graphics() picks.
struct GraphicsRequest {
  /// How the terminal driver paints, when it is the one picked (a window
  /// ignores it).
  PainterChoice terminal = PainterChoice::kAuto;
};

/// Picks and starts the driver that shows the picture. With `supplied` (not
/// owned) that one, and nothing else, is started. Otherwise the first that
/// starts of: a window, when a display can be opened; the terminal, when
/// standard input and output are one, painting as `request` says. The caller
/// stops the driver (driver->stop()) when it is done with it.
GraphicsStart start_graphics(Driver* supplied = nullptr,
                             const GraphicsRequest& request = GraphicsRequest());

}  // namespace platform
