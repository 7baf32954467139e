#include "terminal/guard.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "terminal/pty_test.h"

namespace platform {
namespace terminal {
namespace {

// Waits up to 5 s for a resize to be noted.
bool resize_noted() {
  for (int i = 0; i < 500; ++i) {
    if (Guard::take_resized()) return true;
    const struct timespec ten_ms = {0, 10 * 1000 * 1000};
    nanosleep(&ten_ms, nullptr);
  }
  return false;
}

// The guard alone on a pseudo-terminal: raw mode and the alternate screen
// while a session runs, one session at a time, the terminal as it was after
// the session, its notes of a resize and of lost screen content, and a
// second session after the first.
TEST(TerminalGuard, HoldsTheTerminalForOneSessionAndGivesItBack) {
  PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  struct termios before;
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);

  pty.start([](int rep) {
    if (!Guard::begin()) return 11;
    if (Guard::begin()) return 12;  // a second session while one runs
    // Taking the terminal leaves its screen content unknown: once.
    if (!Guard::needs_repaint() || !Guard::take_content_lost()) return 13;
    if (Guard::take_content_lost() || Guard::take_resized() || Guard::needs_repaint()) return 14;
    int cols = 0, rows = 0;
    Guard::size(cols, rows);
    if (cols != 80 || rows != 24) return 15;
    Guard::write("abc", 3);
    if (!report(rep, '1')) return 16;
    // The parent has resized the terminal.
    if (!resize_noted()) return 17;
    if (Guard::take_resized() || Guard::needs_repaint()) return 18;
    Guard::size(cols, rows);
    if (cols != 100 || rows != 30) return 19;
    Guard::end();
    if (!report(rep, '2')) return 20;
    if (!Guard::begin()) return 21;  // a new session after the first
    if (!report(rep, '3')) return 22;
    Guard::end();
    return 0;
  });

  char step = 0;
  EXPECT_EQ(pty.until_step(&step), std::string(kEnterBytes) + "abc");
  ASSERT_EQ(step, '1');
  struct termios during;
  ASSERT_EQ(tcgetattr(pty.slave(), &during), 0);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | IEXTEN), 0u);
  // Only the suspend key sends its signal; Ctrl-C and Ctrl-\ are bytes, and
  // a stop flushes nothing.
  EXPECT_EQ(during.c_lflag & (ISIG | NOFLSH), static_cast<tcflag_t>(ISIG | NOFLSH));
  EXPECT_EQ(during.c_cc[VINTR], _POSIX_VDISABLE);
  EXPECT_EQ(during.c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_EQ(during.c_cc[VSUSP], before.c_cc[VSUSP]);
  EXPECT_EQ(during.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(during.c_cflag & CS8, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(during.c_cc[VMIN], 1);
  EXPECT_EQ(during.c_cc[VTIME], 0);
  struct winsize ws = {};
  ws.ws_col = 100;
  ws.ws_row = 30;
  ASSERT_EQ(ioctl(pty.slave(), TIOCSWINSZ, &ws), 0);
  pty.go();

  EXPECT_EQ(pty.until_step(&step), kLeaveBytes);
  ASSERT_EQ(step, '2');
  struct termios after;
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(same_settings(before, after));
  pty.go();

  EXPECT_EQ(pty.until_step(&step), kEnterBytes);
  ASSERT_EQ(step, '3');
  pty.go();
  EXPECT_EQ(pty.until_step(), kLeaveBytes);
  const int status = pty.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed, see above";
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(same_settings(before, after));
}

constexpr char kMouseOnBytes[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOffBytes[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// Mouse reports are turned on once, and off on each way the terminal is
// given back: end(), and a fatal signal (the test's SIGTERM) that ends the
// program with the mouse still on.
TEST(TerminalGuard, TurnsMouseReportsOffWhereverTheTerminalIsGivenBack) {
  {
    PtySession pty(80, 24);
    ASSERT_TRUE(pty.ok());
    pty.start([](int rep) {
      Guard::report_mouse(true);  // outside a session: nothing
      if (!Guard::begin()) return 11;
      Guard::report_mouse(true);
      Guard::report_mouse(true);  // already on: nothing more
      if (!report(rep, '1')) return 12;
      Guard::end();
      return 0;
    });
    char step = 0;
    EXPECT_EQ(pty.until_step(&step), std::string(kEnterBytes) + kMouseOnBytes);
    ASSERT_EQ(step, '1');
    pty.go();
    EXPECT_EQ(pty.until_step(), std::string(kMouseOffBytes) + kLeaveBytes);
    const int status = pty.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  {
    PtySession pty(80, 24);
    ASSERT_TRUE(pty.ok());
    pty.start([](int rep) {
      if (!Guard::begin()) return 11;
      Guard::report_mouse(true);
      if (!report(rep, '1')) return 12;
      for (;;) pause();  // until the signal ends the program
    });
    char step = 0;
    EXPECT_EQ(pty.until_step(&step), std::string(kEnterBytes) + kMouseOnBytes);
    ASSERT_EQ(step, '1');
    pty.kill_child(SIGTERM);
    EXPECT_EQ(pty.until_step(), std::string(kMouseOffBytes) + kLeaveBytes);
    const int status = pty.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  }
}

// Killed by any catchable signal that ends a program (not only the few the
// guard once handled itself), the session gives the terminal back, and the
// program then ends of that signal.
TEST(TerminalGuard, GivesTheTerminalBackOnEverySignalThatEndsTheProgram) {
  for (const int sig :
       {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGTERM, SIGRTMIN + 3}) {
    SCOPED_TRACE(sig);
    PtySession pty(80, 24);
    ASSERT_TRUE(pty.ok());
    struct termios before;
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    pty.start([](int rep) {
      // Every signal at its default action, as in a program just started.
      for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
      if (!Guard::begin()) return 11;
      if (!report(rep, '1')) return 12;
      for (;;) pause();
    });
    char step = 0;
    EXPECT_EQ(pty.until_step(&step), kEnterBytes);
    ASSERT_EQ(step, '1');
    pty.kill_child(sig);
    EXPECT_EQ(pty.until_step(), kLeaveBytes);
    const int status = pty.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    struct termios after;
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(same_settings(before, after));
  }
}

}  // namespace
}  // namespace terminal
}  // namespace platform
