#include "terminal/terminal_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/paint.h"
#include "terminal/pty_test.h"

namespace platform {
namespace terminal {
namespace {

// ---- The driver on a pseudo-terminal ----------------------------------------------

TEST(TerminalDriver, ShowsChangesOnlyAtPausesAndKeyWaitsAndReadsKeys) {
  PtySession pty;
  ASSERT_TRUE(pty.ok());
  struct termios before;
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);

  pty.start([](int rep) {
    std::unique_ptr<Driver> d = make_terminal_driver();
    if (!d->start()) return 11;
    Framebuffer fb;
    fb.line(0, 0, 639, 479, 4);
    d->pause(0, fb);
    if (!report(rep, '1')) return 12;
    fb.clear();  // erased, as at the poll of a frame
    if (d->key_waiting()) return 13;
    if (!report(rep, '2')) return 14;
    fb.line(0, 0, 639, 479, 4);
    fb.line(0, 479, 639, 0, 14);
    d->pause(0, fb);
    if (!report(rep, '3')) return 15;
    // The parent types x, Up, Ctrl-Q and ESC in one go.
    if (d->read_key(fb) != 'x') return 20;
    if (!d->key_waiting()) return 21;
    if (d->read_key(fb) != 0 || d->read_key(fb) != 72) return 22;
    if (d->read_key(fb) != 17) return 23;
    if (d->read_key(fb) != 27) return 24;
    d->stop();
    return 0;
  });

  char step = 0;
  const std::string first = pty.until_step(&step);
  ASSERT_EQ(step, '1');
  // The alternate screen, the cursor hidden, a clear, then the picture.
  ASSERT_EQ(first.rfind(kEnterBytes, 0), 0u);
  Framebuffer fb;
  fb.line(0, 0, 639, 479, 4);
  const Layout l = fit_layout(80, 24);
  const CellGrid one = encode(fb, l.cols, l.rows);
  EXPECT_EQ(first, kEnterBytes + frame_bytes(full_paint_bytes(one, l)));
  pty.go();

  EXPECT_EQ(pty.until_step(&step), "") << "key_waiting() showed something";
  ASSERT_EQ(step, '2');
  pty.go();

  const std::string second = pty.until_step(&step);
  ASSERT_EQ(step, '3');
  fb.line(0, 479, 639, 0, 14);
  EXPECT_EQ(second, frame_bytes(repaint_bytes(one, encode(fb, l.cols, l.rows), l)));
  pty.go();

  pty.type("x\x1b[A\x11\x1b");
  // Waiting for keys shows the same picture again: nothing to send.
  EXPECT_EQ(pty.until_step(&step), kLeaveBytes);
  const int status = pty.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed, see above";

  struct termios after;
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(same_settings(before, after));
}

TEST(TerminalDriver, RestoresTheTerminalOnEveryWayOut) {
  struct Case {
    const char* name;
    int signal;        // the signal the child dies of, 0: exits normally
    bool from_parent;  // sent by the parent while the child waits for a key
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, true}, {"SIGHUP", SIGHUP, true},     {"SIGINT", SIGINT, true},
      {"abort", SIGABRT, false},  {"segfault", SIGSEGV, false}, {"exit without stop", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty;
    ASSERT_TRUE(pty.ok());
    struct termios before;
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    pty.start([&c](int rep) {
      // Without an earlier handler (a sanitizer's, say) the process dies
      // of the signal itself once the terminal is restored.
      if (c.signal != 0) signal(c.signal, SIG_DFL);
      static Driver* d;  // never stopped by us; still reachable at exit
      d = make_terminal_driver().release();
      if (!d->start()) return 11;
      Framebuffer fb;
      fb.line(0, 0, 639, 479, 9);
      d->pause(0, fb);
      report(rep, '1');
      if (c.from_parent) {
        d->read_key(fb);
        return 12;
      }
      if (c.signal == SIGSEGV) raise(SIGSEGV);
      if (c.signal == SIGABRT) abort();
      exit(0);  // the atexit guard restores
    });
    char step = 0;
    pty.until_step(&step);
    ASSERT_EQ(step, '1');
    struct termios during;
    ASSERT_EQ(tcgetattr(pty.slave(), &during), 0);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
    pty.go();
    // Let the child settle in its key wait.
    usleep(100 * 1000);
    if (c.from_parent) pty.kill_child(c.signal);
    const std::string rest = pty.until_step();
    EXPECT_EQ(rest, kLeaveBytes);
    const int status = pty.wait();
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    struct termios after;
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(same_settings(before, after));
  }
}

TEST(TerminalDriver, GlyphsByTerminalType) {
  struct Case {
    const char* term;
    bool starts;
    Glyphs glyphs;
  };
  const Case cases[] = {
      {"xterm-256color", true, Glyphs::kBraille},
      {"linux", true, Glyphs::kHalfBlocks},  // the Linux console: no braille in its fonts
      {"dumb", false, Glyphs::kBraille},     // no escape sequences at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    PtySession pty;
    ASSERT_TRUE(pty.ok());
    pty.start([&c](int) {
      setenv("TERM", c.term, 1);
      std::unique_ptr<Driver> d = make_terminal_driver();
      if (!d->start()) return 1;
      Framebuffer fb;
      fb.line(0, 0, 639, 479, 4);
      fb.line(0, 300, 639, 300, 14);
      d->pause(0, fb);
      d->stop();
      return 0;
    });
    const std::string out = pty.until_step();
    const int status = pty.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.starts ? 0 : 1);
    if (!c.starts) {
      EXPECT_EQ(out, "");
      continue;
    }
    Framebuffer fb;
    fb.line(0, 0, 639, 479, 4);
    fb.line(0, 300, 639, 300, 14);
    const Layout l = fit_layout(80, 24);
    EXPECT_EQ(out, kEnterBytes +
                       frame_bytes(full_paint_bytes(encode(fb, l.cols, l.rows, c.glyphs), l)) +
                       kLeaveBytes);
  }
}

TEST(TerminalDriver, ASignalIgnoredBeforeStaysIgnored) {
  // As under nohup: a hang-up signal does not end the run.
  PtySession pty;
  ASSERT_TRUE(pty.ok());
  pty.start([](int rep) {
    signal(SIGHUP, SIG_IGN);
    std::unique_ptr<Driver> d = make_terminal_driver();
    if (!d->start()) return 11;
    Framebuffer fb;
    fb.line(0, 0, 639, 479, 9);
    d->pause(0, fb);
    report(rep, '1');
    const int key = d->read_key(fb);
    d->stop();
    return key == 27 ? 0 : 20;
  });
  char step = 0;
  pty.until_step(&step);
  ASSERT_EQ(step, '1');
  pty.go();
  usleep(100 * 1000);
  pty.kill_child(SIGHUP);
  usleep(100 * 1000);
  pty.type("\x1b");
  EXPECT_EQ(pty.until_step(), kLeaveBytes);
  const int status = pty.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace terminal
}  // namespace platform
