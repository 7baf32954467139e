// Our small graphics and keyboard layer.
//
// The viewer draws through a handful of calls in the style of the classic PC
// graphics library (registerbgidriver, initgraph, graphresult, getmaxx,
// getmaxy, setcolor, line, closegraph) plus a keyboard and a pause. Behind
// them sits one 640 x 480 framebuffer of 16-colour indices and a Driver that
// shows it and supplies keys: a window (SDL2), a terminal, or memory (tests).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

/// 640 x 480 pixels, each a colour index 0..15, row by row from the top left.
class Framebuffer {
 public:
  Framebuffer() { clear(); }

  void clear() { pixels_.fill(0); }
  static bool on_screen(int x, int y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
  }
  /// The colour at (x, y); 0 (the background) off the screen.
  uint8_t at(int x, int y) const {
    return on_screen(x, y) ? pixels_[static_cast<size_t>(y) * kScreenWidth + x] : 0;
  }
  /// Sets (x, y) to `color`; nothing happens off the screen.
  void set(int x, int y, uint8_t color) {
    if (on_screen(x, y)) pixels_[static_cast<size_t>(y) * kScreenWidth + x] = color;
  }
  const uint8_t* data() const { return pixels_.data(); }

  /// Draws a straight line in `color` (0..15), clipped to the screen, for any
  /// end points (far outside included). The same two end points give the same
  /// pixels in either order.
  void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color);

 private:
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels_;
};

/// The standard 16-colour EGA/VGA palette, 0xRRGGBB by colour index.
extern const std::array<uint32_t, 16> kPalette;

/// What shows the framebuffer and supplies keys. Key codes are DOS codes:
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

  bool start_ok = true;                 ///< what start() answers
  bool started = false;                 ///< between start() and stop()
  int start_calls = 0, stop_calls = 0;
  int polls = 0;                        ///< key_waiting() calls so far
  std::vector<uint16_t> pauses;         ///< every pause asked for, in ms
  std::vector<Framebuffer> paused_pictures;  ///< picture at each pause
  /// Picture at each blocking read_key(): one that did not directly follow a
  /// key_waiting() that answered true (the program waits for the user).
  std::vector<Framebuffer> key_waits;

  /// When false, paused_pictures is not filled (long runs, benchmarks).
  bool keep_pictures = true;

  bool start() override;
  void stop() override;
  bool key_waiting() override;
  int read_key(const Framebuffer& screen) override;
  void pause(uint16_t ms, const Framebuffer& screen) override;

 private:
  struct Key {
    int code;
    int after_polls;
  };
  std::vector<Key> keys_;
  size_t next_key_ = 0;
  bool announced_ = false;  // the last key_waiting() said true, not yet read
};

/// Makes initgraph() use `driver` (not owned) instead of detecting one.
/// nullptr restores detection. For tests.
void use_driver(Driver* driver);

/// The framebuffer that the calls below draw into.
Framebuffer& screen();

/// Seeds the pseudo-random generator.
void random_seed(uint32_t seed);
/// The next pseudo-random value, 0..32767.
int16_t random_next();

}  // namespace platform

// ---- The classic calls, as the viewer uses them --------------------------

/// The in-memory driver image that registerbgidriver() takes.
struct BgiDriverImage;
extern const BgiDriverImage EGAVGA_driver;

constexpr int DETECT = 0;
constexpr int grOk = 0;
constexpr int grNotDetected = -2;

/// Makes the built-in drivers available to initgraph(). Returns a driver
/// number (>= 0).
int registerbgidriver(const BgiDriverImage& image);
/// With *graphdriver == DETECT: picks the driver set by use_driver(), else
/// the first driver that starts (a window when a display can be opened, else
/// the terminal when the program runs in one), clears the screen, sets the
/// colour to 15, *graphdriver to 9 (VGA) and *graphmode to 2 (640 x 480),
/// and graphresult() to grOk. When no driver starts, or *graphdriver is not
/// DETECT: *graphdriver and graphresult() become grNotDetected.
void initgraph(int* graphdriver, int* graphmode, const char* path_to_driver);
/// The result of the last initgraph(); reading it resets it to grOk.
int graphresult();
int getmaxx();  ///< 639
int getmaxy();  ///< 479
/// The current drawing colour. Only the low four bits are used.
void setcolor(int color);
/// A line in the current colour, clipped to the screen.
void line(int x1, int y1, int x2, int y2);
void closegraph();

// ---- Keyboard and pause ---------------------------------------------------

/// True when a key is waiting (not consumed). False without graphics.
bool key_waiting();
/// Shows the picture, waits for a key and returns its code without echo; an
/// extended key gives 0 first and its scan code on the next call. Without
/// graphics it answers ESC (27) at once.
int read_key();
/// Shows the picture and pauses `ms` milliseconds (the window driver ends
/// the pause early when its window is closed). Without graphics it sleeps.
void pause_ms(uint16_t ms);
