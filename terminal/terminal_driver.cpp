// The terminal driver: a painter's bytes out, the key decoder's codes in,
// the terminal held by the guard in between.
#include "terminal/terminal_driver.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen/keys.h"
#include "terminal/guard.h"
#include "terminal/image_paint.h"
#include "terminal/key_decoder.h"
#include "terminal/paint.h"
#include "terminal/probe.h"

namespace platform {

namespace {

using terminal::Guard;

constexpr int kIn = STDIN_FILENO;

// How long an ESC waits for the rest of a sequence before it counts as the
// ESC key. Sequences from a key arrive together even over a slow link;
// 40 ms is well below what a person notices.
constexpr int64_t kEscTimeoutMs = 40;

int64_t now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class TerminalDriver : public Driver {
 public:
  explicit TerminalDriver(PainterChoice choice) : choice_(choice) {}
  ~TerminalDriver() override { stop(); }

  bool start() override {
    if (!isatty(kIn) || !isatty(STDOUT_FILENO)) return false;
    const TerminalEnvironment env = current_terminal_environment();
    if (env.term == "dumb") return false;
    if (!Guard::begin()) return false;
    eof_ = false;
    late_answers_ = false;
    ProbeAnswers answers;
    if (should_probe(choice_, env)) answers = probe();
    int cols = 0, rows = 0, px_width = 0, px_height = 0;
    Guard::size(cols, rows);
    Guard::pixel_size(px_width, px_height);
    switch (choose_painter(choice_, env, answers)) {
      case Painter::kSixel:
        painter_ = terminal::make_sixel_painter(cols, rows, px_width, px_height);
        break;
      case Painter::kKitty:
        painter_ = terminal::make_kitty_painter(cols, rows, px_width, px_height);
        break;
      case Painter::kBlocks:
        // The Linux console's fonts have the block characters but no braille.
        painter_ = terminal::make_cell_painter(terminal::Glyphs::kHalfBlocks, cols, rows);
        break;
      case Painter::kBraille:
        painter_ = terminal::make_cell_painter(terminal::Glyphs::kBraille, cols, rows);
        break;
    }
    const std::string leave = painter_->leave_bytes();
    Guard::set_leave_extra(leave.data(), leave.size());
    last_ = nullptr;
    steering_ = false;
    active_ = true;
    return true;
  }

  void stop() override {
    if (!active_) return;
    active_ = false;
    Guard::end();
  }

  bool key_waiting() override {
    // Reads what has arrived, never shows (the figure is erased now).
    collect(now_ms(), false, false);
    return eof_ || keys_.has_key();
  }

  int read_key(const Framebuffer& screen) override {
    if (!keys_.has_key() && !eof_) {
      last_ = &screen;
      show(screen);
      collect(-1, true, false);
    }
    if (keys_.has_key()) return keys_.next();
    return 27;  // the terminal is gone: end the run as ESC does
  }

  void pause(uint16_t ms, const Framebuffer& screen) override {
    last_ = &screen;
    show(screen);
    collect(now_ms() + ms, true, true);
  }

  void enable_steering() override {
    steering_ = true;
    Guard::report_mouse(true);
  }

  void picture_size(int& width, int& height) override {
    take_resize();
    if (!painter_ || !painter_->picture_size(width, height)) Driver::picture_size(width, height);
  }

  bool wait_event(InputEvent& event, int timeout_ms, const Framebuffer& screen) override {
    // A picture of another size than the painter shows pixel for pixel (at
    // the start, or after the terminal was resized): steering is told first,
    // and draws anew at that size.
    if (steering_ && painter_) {
      int width = 0, height = 0;
      picture_size(width, height);
      if (width != screen.width() || height != screen.height()) {
        event = InputEvent::resize(width, height);
        return true;
      }
    }
    last_ = &screen;
    show(screen);
    const int64_t deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
    for (;;) {
      if (take_event(event, screen)) return true;
      if (eof_) {
        event = InputEvent::key_press(27);  // the terminal is gone: end as ESC does
        return true;
      }
      if (deadline >= 0 && now_ms() >= deadline) return false;
      collect(deadline, true, false);
    }
  }

 private:
  // The next key or mouse report, in the order they came. A mouse report
  // is put in framebuffer pixels: the middle of its cell.
  bool take_event(InputEvent& event, const Framebuffer& screen) {
    while (keys_.mouse_first()) {
      const terminal::MouseReport m = keys_.next_mouse();
      if (m.button & 64) {  // the wheel: 64 up, 65 down
        if ((m.button & 3) > 1) continue;
        event = InputEvent::wheel_turn((m.button & 3) == 0 ? 1 : -1);
        return true;
      }
      if ((m.button & 3) != 0) continue;  // the left button only
      int cols = 0, rows = 0;
      Guard::size(cols, rows);
      if (cols <= 0 || rows <= 0) {
        cols = 80;
        rows = 24;
      }
      const auto middle = [](int cell, int cells, int pixels) {
        const int64_t c = std::clamp<int64_t>(cell, 1, cells);
        return static_cast<int>(((c - 1) * 2 + 1) * pixels / (2 * static_cast<int64_t>(cells)));
      };
      const int x = middle(m.col, cols, screen.width());
      const int y = middle(m.row, rows, screen.height());
      const InputEvent::Kind kind = m.release         ? InputEvent::Kind::kRelease
                                    : (m.button & 32) ? InputEvent::Kind::kMove
                                                      : InputEvent::Kind::kPress;
      event = InputEvent::pointer(kind, x, y);
      return true;
    }
    if (!keys_.has_key()) return false;
    const int code = keys_.next();
    event = InputEvent::key_press(code, code == 0 && keys_.has_key() ? keys_.next() : 0);
    return true;
  }

  // Sends what changed in `screen` since the last picture, in one write
  // wrapped in synchronized output; all of it after a resize or when the
  // screen content is unknown.
  void show(const Framebuffer& screen) {
    if (Guard::take_content_lost()) painter_->forget();
    take_resize();
    // One frame, shown whole where the terminal can.
    const std::string bytes = terminal::frame_bytes(painter_->paint(screen));
    if (!bytes.empty()) Guard::write(bytes.data(), bytes.size());
  }

  // Tells the painter the terminal's new size when it was resized.
  void take_resize() {
    if (!painter_ || !Guard::take_resized()) return;
    // The terminal may have moved or cut what it showed: all of it again.
    int cols = 0, rows = 0;
    int px_width = 0, px_height = 0;
    Guard::size(cols, rows);
    Guard::pixel_size(px_width, px_height);
    painter_->resize_area(cols, rows, px_width, px_height);
  }

  // Reads key bytes until `deadline` (monotonic ms; -1: until a key comes).
  // An ESC that arrived last is given its time to become a sequence, also
  // past the deadline. With `quit_only`, only a key that ends the run (ESC,
  // Ctrl-Q or an extended key) ends the wait before the deadline. With
  // `may_show`, a resized or disturbed terminal is repainted at once.
  void collect(int64_t deadline, bool may_show, bool quit_only) {
    for (;;) {
      if (may_show && last_ != nullptr && Guard::needs_repaint()) show(*last_);
      if (eof_) return;
      if (keys_.has_key() && (!quit_only || ends_the_run(keys_.peek()))) return;
      if (steering_ && !quit_only && keys_.has_mouse()) return;
      int64_t now = now_ms();
      int64_t until = deadline;
      if (keys_.pending()) {
        const int64_t esc_end = last_byte_ms_ + kEscTimeoutMs;
        if (now >= esc_end) {
          keys_.timeout();
          continue;
        }
        if (until < 0 || until > esc_end || now >= until) until = esc_end;
      } else if (deadline >= 0 && now >= deadline) {
        return;
      }
      struct pollfd p = {kIn, POLLIN, 0};
      const int timeout = until < 0 ? -1 : static_cast<int>(std::min<int64_t>(until - now, 60000));
      const int r = poll(&p, 1, timeout);
      if (r < 0) {
        if (errno == EINTR) continue;
        eof_ = true;
        return;
      }
      if (r == 0) continue;
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[256];
        const ssize_t n = read(kIn, buf, sizeof buf);
        if (n > 0) {
          last_byte_ms_ = now_ms();
          if (late_answers_) {
            // The terminal's answers to the probe may still come: they are
            // not keys.
            const std::string keys = strip_probe_answers(std::string(buf, static_cast<size_t>(n)));
            keys_.feed(keys.data(), keys.size());
          } else {
            keys_.feed(buf, static_cast<size_t>(n));
          }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          eof_ = true;  // hung up: the run ends as with ESC
        }
      } else if (p.revents & POLLNVAL) {
        eof_ = true;
      }
    }
  }

  // Asks the terminal what it can show and reads the answers, until the
  // attributes answer (which every terminal sends last) or kProbeTimeoutMs.
  // Bytes that are not answers go to the key decoder, in order.
  ProbeAnswers probe() {
    const std::string request = probe_request();
    Guard::write(request.data(), request.size());
    std::string got;
    const int64_t deadline = now_ms() + kProbeTimeoutMs;
    ProbeAnswers answers;
    for (;;) {
      answers = parse_probe_answers(got);
      if (answers.attributes_seen) break;
      const int64_t now = now_ms();
      if (now >= deadline) break;
      struct pollfd p = {kIn, POLLIN, 0};
      const int r = poll(&p, 1, static_cast<int>(deadline - now));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || (p.revents & POLLIN) == 0) break;
      char buf[256];
      const ssize_t n = read(kIn, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    // Without the attributes answer, the answers may still be on their way.
    late_answers_ = !answers.attributes_seen;
    const std::string keys = strip_probe_answers(got);
    if (!keys.empty()) {
      last_byte_ms_ = now_ms();
      keys_.feed(keys.data(), keys.size());
    }
    return answers;
  }

  PainterChoice choice_;
  bool late_answers_ = false;  // the probe's answers did not all come in time
  bool active_ = false;
  std::unique_ptr<terminal::Painter> painter_;
  const Framebuffer* last_ = nullptr;  // the picture to repaint while waiting
  terminal::KeyDecoder keys_;
  int64_t last_byte_ms_ = 0;
  bool eof_ = false;
  bool steering_ = false;  // enable_steering() called: mouse reports wanted
};

}  // namespace

std::unique_ptr<Driver> make_terminal_driver(PainterChoice choice) {
  return std::make_unique<TerminalDriver>(choice);
}

}  // namespace platform
