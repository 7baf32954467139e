// The terminal driver: a painter's bytes out, the key decoder's codes in,
// the terminal held by the guard in between.
#include "platform/graphics_terminal.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/keys.h"
#include "platform/terminal_guard.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_paint.h"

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
  ~TerminalDriver() override { stop(); }

  bool start() override {
    if (!isatty(kIn) || !isatty(STDOUT_FILENO)) return false;
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
    // The Linux console's fonts have the block characters but no braille.
    const terminal::Glyphs glyphs = term != nullptr && std::strcmp(term, "linux") == 0
                                        ? terminal::Glyphs::kHalfBlocks
                                        : terminal::Glyphs::kBraille;
    if (!Guard::begin()) return false;
    int cols = 0, rows = 0;
    Guard::size(cols, rows);
    painter_ = terminal::make_cell_painter(glyphs, cols, rows);
    last_ = nullptr;
    eof_ = false;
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

 private:
  // Sends what changed in `screen` since the last picture, in one write;
  // all of it after a resize or when the screen content is unknown.
  void show(const Framebuffer& screen) {
    if (Guard::take_content_lost()) painter_->forget();
    if (Guard::take_resized()) {
      // The terminal may have moved or cut what it showed: all of it again.
      int cols = 0, rows = 0;
      Guard::size(cols, rows);
      painter_->resize(cols, rows);
    }
    const std::string bytes = painter_->paint(screen);
    if (!bytes.empty()) Guard::write(bytes.data(), bytes.size());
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
          keys_.feed(buf, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          eof_ = true;  // hung up: the run ends as with ESC
        }
      } else if (p.revents & POLLNVAL) {
        eof_ = true;
      }
    }
  }

  bool active_ = false;
  std::unique_ptr<terminal::Painter> painter_;
  const Framebuffer* last_ = nullptr;  // the picture to repaint while waiting
  terminal::KeyDecoder keys_;
  int64_t last_byte_ms_ = 0;
  bool eof_ = false;
};

}  // namespace

std::unique_ptr<Driver> make_terminal_driver() { return std::make_unique<TerminalDriver>(); }

}  // namespace platform
