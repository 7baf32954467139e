// The terminal driver picks its painter: asks a terminal that may show
// images, reads the answers before any key, falls back to braille when
// nothing answers, asks nothing inside tmux; and an image painter's images
// go when the terminal is given back, also on a signal.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "image/kitty.h"
#include "screen/driver.h"
#include "screen/framebuffer.h"
#include "terminal/probe.h"
#include "terminal/pty_test.h"
#include "terminal/terminal_driver.h"

namespace platform {
namespace terminal {
namespace {

// What the child painted after the terminal was taken.
enum class Seen { kBraille, kSixel, kKitty, kNothing };

Seen painted(const std::string& bytes) {
  if (bytes.find("\x1bP9;1q") != std::string::npos) return Seen::kSixel;
  if (bytes.find("\x1b_Ga=T") != std::string::npos) return Seen::kKitty;
  if (bytes.find("\xe2\xa0") != std::string::npos || bytes.find("\xe2\xa1") != std::string::npos ||
      bytes.find("\xe2\xa2") != std::string::npos || bytes.find("\xe2\xa3") != std::string::npos)
    return Seen::kBraille;
  return Seen::kNothing;
}

Framebuffer picture() {
  Framebuffer fb;
  fb.line(100, 100, 540, 380, 10);
  fb.line(100, 380, 540, 100, 12);
  return fb;
}

// The child: the environment variable `hint` set (unless null), the driver
// started with `choice`, one picture shown, then step 'p'; then one key read
// and reported as step 'k' + 0/1 (1: the key was `x`); then stopped.
int run_child(int rep, PainterChoice choice, const char* hint_name, const char* hint_value) {
  if (hint_name != nullptr) setenv(hint_name, hint_value, 1);
  std::unique_ptr<Driver> driver = make_terminal_driver(choice);
  if (!driver->start()) return 2;
  const Framebuffer fb = picture();
  driver->pause(0, fb);
  if (!report(rep, 'p')) return 3;
  const int key = driver->read_key(fb);
  if (!report(rep, key == 'x' ? '1' : '0')) return 4;
  driver->stop();
  return 0;
}

TEST(TerminalPainterChoice, ProbeAnswersPickThePainterAndNeverArriveAsKeys) {
  const std::string probe = probe_request();
  const struct {
    const char* name;
    PainterChoice choice;
    const char* hint_name;
    const char* hint_value;
    bool probes;
    const char* answer;  // typed once the probe is seen (nullptr: none)
    Seen painter;
    int answer_after_ms = 0;  // how long the terminal takes to answer
  } cases[] = {
      {"xterm answers as a VT340", PainterChoice::kAuto, "XTERM_VERSION", "XTerm(379)", true,
       "\x1b[?63;1;2;4;6;9;15;22c", Seen::kSixel},
      {"a kitty terminal", PainterChoice::kAuto, "KITTY_WINDOW_ID", "1", true,
       "\x1b_Gi=7300;OK\x1b\\\x1b[?62;c", Seen::kKitty},
      {"attributes without sixel", PainterChoice::kAuto, "XTERM_VERSION", "XTerm(379)", true,
       "\x1b[?64;1;2;6;22c", Seen::kBraille},
      // A terminal that is just starting can take a while to answer; one
      // that hints at images is given up to a second.
      {"a kitty terminal answering late", PainterChoice::kAuto, "KITTY_WINDOW_ID", "1", true,
       "\x1b_Gi=7300;OK\x1b\\\x1b[?62;c", Seen::kKitty, 700},
      {"mlterm answering late", PainterChoice::kAuto, "TERM_PROGRAM", "mlterm", true,
       "\x1b[?63;1;2;3;4;7;29c", Seen::kSixel, 700},
      {"a key typed before the answer", PainterChoice::kAuto, "XTERM_VERSION", "XTerm(379)", true,
       "x\x1b[?63;4c", Seen::kSixel},
      {"nothing answers", PainterChoice::kAuto, "XTERM_VERSION", "XTerm(379)", true, nullptr,
       Seen::kBraille},
      {"inside tmux: no probe", PainterChoice::kAuto, "TMUX", "/tmp/tmux-0/default,1,0", false,
       nullptr, Seen::kBraille},
      {"no hint of images: no probe", PainterChoice::kAuto, nullptr, nullptr, false, nullptr,
       Seen::kBraille},
      {"sixel asked: no probe", PainterChoice::kSixel, nullptr, nullptr, false, nullptr,
       Seen::kSixel},
      {"kitty asked inside tmux", PainterChoice::kKitty, "TMUX", "/tmp/t,1,0", false, nullptr,
       Seen::kKitty},
      {"braille asked in xterm", PainterChoice::kBraille, "XTERM_VERSION", "XTerm(379)", false,
       nullptr, Seen::kBraille},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty;
    ASSERT_TRUE(pty.ok());
    pty.start([&c](int rep) { return run_child(rep, c.choice, c.hint_name, c.hint_value); });
    std::string out;
    if (c.probes) {
      out = pty.until_seen(probe);
      ASSERT_NE(out.find(probe), std::string::npos) << "no probe sent";
      // The probe comes right after the terminal is taken, before any picture.
      EXPECT_EQ(out.find(probe), std::string(kEnterBytes).size());
      if (c.answer_after_ms > 0) usleep(static_cast<useconds_t>(c.answer_after_ms) * 1000);
      if (c.answer != nullptr) pty.type(c.answer);
    }
    char step = 0;
    out += pty.until_step(&step);
    ASSERT_EQ(step, 'p');
    if (!c.probes) {
      EXPECT_EQ(out.find("\x1b_Gi=7300"), std::string::npos) << "probed";
      EXPECT_EQ(out.find("\x1b[c"), std::string::npos) << "probed";
    }
    EXPECT_EQ(painted(out), c.painter);
    pty.go();
    // A key typed with the answers is the first key; else one typed now.
    const bool typed_before = c.answer != nullptr && c.answer[0] == 'x';
    if (!typed_before) pty.type("x");
    pty.until_step(&step);
    EXPECT_EQ(step, '1') << "the first key read was not the x typed";
    pty.go();
    const int status = pty.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST(TerminalPainterChoice, ALateAnswerIsNotAKey) {
  PtySession pty;
  ASSERT_TRUE(pty.ok());
  pty.start(
      [](int rep) { return run_child(rep, PainterChoice::kAuto, "XTERM_VERSION", "XTerm(379)"); });
  ASSERT_NE(pty.until_seen(probe_request()).find(probe_request()), std::string::npos);
  char step = 0;
  pty.until_step(&step);  // the timeout passed: braille
  ASSERT_EQ(step, 'p');
  pty.go();
  // The answers come late, then the key.
  pty.type("\x1b_Gi=7300;ENOTSUPPORTED:no\x1b\\\x1b[?63;1;4c");
  usleep(100 * 1000);
  pty.type("x");
  pty.until_step(&step);
  EXPECT_EQ(step, '1') << "the late answer was read as a key";
  pty.go();
  const int status = pty.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The bytes a painter's images go with come before the guard's own leave
// bytes, on stop() and on a signal alike.
TEST(TerminalPainterChoice, ImagesRemovedWhenTheTerminalIsGivenBack) {
  const std::string kitty_gone = kitty_delete_command(7301) + kitty_delete_command(7302);
  const std::string sixel_gone = "\x1b[0m\x1b[H\x1b[2J";
  const struct {
    const char* name;
    PainterChoice choice;
    int signal;  // sent while the child waits for a key; 0: a key ends it
    std::string leave;
  } cases[] = {
      {"kitty, key", PainterChoice::kKitty, 0, kitty_gone + kLeaveBytes},
      {"kitty, SIGTERM", PainterChoice::kKitty, SIGTERM, kitty_gone + kLeaveBytes},
      {"sixel, key", PainterChoice::kSixel, 0, sixel_gone + kLeaveBytes},
      {"sixel, SIGHUP", PainterChoice::kSixel, SIGHUP, sixel_gone + kLeaveBytes},
      {"braille, SIGINT", PainterChoice::kBraille, SIGINT, kLeaveBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty;
    ASSERT_TRUE(pty.ok());
    pty.set_pixels(640, 496);
    pty.start([&c](int rep) {
      if (c.signal != 0) signal(c.signal, SIG_DFL);
      return run_child(rep, c.choice, nullptr, nullptr);
    });
    char step = 0;
    const std::string shown = pty.until_step(&step);
    ASSERT_EQ(step, 'p');
    EXPECT_NE(painted(shown), Seen::kNothing);
    pty.go();
    std::string rest;
    if (c.signal != 0) {
      usleep(100 * 1000);  // the child settles in its key wait
      pty.kill_child(c.signal);
      rest = pty.until_step();
    } else {
      pty.type("x");
      pty.until_step(&step);
      pty.go();
      rest = pty.until_step();
    }
    EXPECT_EQ(rest, c.leave);
    const int status = pty.wait();
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }
}

}  // namespace
}  // namespace terminal
}  // namespace platform
