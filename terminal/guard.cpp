// The terminal guard: raw mode, the alternate screen, signals, and the
// terminal given back on every way out.
#include "terminal/guard.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "os/signals.h"

namespace platform {
namespace terminal {

namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

// The alternate screen with the cursor hidden (the first picture clears it).
const char kEnter[] = "\x1b[?1049h\x1b[?25l";
// Back: a frame cut short ended (synchronized output off), colours reset,
// cursor shown, the main screen as it was.
const char kLeave[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

// A painter's own leave bytes, written before kLeave (see set_leave_extra).
char g_leave_extra[Guard::kMaxLeaveExtra];
volatile sig_atomic_t g_leave_extra_length = 0;

// Mouse reports: buttons, motion while a button is held, SGR coordinates;
// and off again, in the reverse order.
const char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// What the signal handlers need, kept where they can reach it. Only one
// terminal session exists at a time.
struct termios g_saved;               // the settings found at start
struct termios g_raw;                 // the settings used while running
volatile sig_atomic_t g_session = 0;  // between begin() and end()
volatile sig_atomic_t g_raw_on = 0;   // raw mode and alternate screen on
volatile sig_atomic_t g_resized = 0;  // SIGWINCH seen
volatile sig_atomic_t g_repaint = 0;  // screen content unknown
volatile sig_atomic_t g_mouse = 0;    // mouse reports asked for

// The action run by the shared handler of the signals that end the program
// (os/signals.h), between begin() and end().
CleanupId g_fatal_action = -1;
struct sigaction g_old_winch, g_old_tstp, g_old_cont;

void write_all_raw(const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(kOut, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd p = {kOut, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal is gone; nothing more to do
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: write() and tcsetattr() only.
void leave_raw() {
  if (!g_raw_on) return;
  g_raw_on = 0;
  if (g_mouse) write_all_raw(kMouseOff, sizeof kMouseOff - 1);
  write_all_raw(g_leave_extra, static_cast<size_t>(g_leave_extra_length));
  write_all_raw(kLeave, sizeof kLeave - 1);
  tcsetattr(kIn, TCSADRAIN, &g_saved);
}

void enter_raw() {
  if (g_raw_on) return;
  tcsetattr(kIn, TCSADRAIN, &g_raw);
  write_all_raw(kEnter, sizeof kEnter - 1);
  if (g_mouse) write_all_raw(kMouseOn, sizeof kMouseOn - 1);
  g_raw_on = 1;
  g_repaint = 1;
}

// Run from the handler of every catchable signal that ends the program;
// that handler then raises the signal again with its default action.
void leave_raw_on_signal(void*) {
  const int saved_errno = errno;
  leave_raw();
  errno = saved_errno;
}

void on_winch(int) { g_resized = 1; }

void on_tstp(int) {
  const int saved_errno = errno;
  leave_raw();
  // Stop as without us; SIGCONT brings the session back.
  struct sigaction dfl, ours;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  if (g_session) enter_raw();
  errno = saved_errno;
}

void on_cont(int) {
  const int saved_errno = errno;
  // The shell may have set its own terminal modes while we were stopped.
  if (g_session) {
    g_raw_on = 0;
    enter_raw();
  }
  errno = saved_errno;
}

void at_exit_guard() {
  if (g_session) {
    leave_raw();
    g_session = 0;
  }
}

void install(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a resize wakes a waiting poll()
  sigaction(sig, &sa, old);
}

}  // namespace

bool Guard::begin() {
  if (g_session) return false;  // one terminal session at a time
  if (tcgetattr(kIn, &g_saved) != 0) return false;

  g_raw = g_saved;
  // No echo, no line editing, no signals from keys (Ctrl-C, Ctrl-Z and
  // Ctrl-\ arrive as bytes), no flow control (Ctrl-Q and Ctrl-S arrive
  // too), Enter as CR, 8-bit bytes.
  g_raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  g_raw.c_iflag &=
      ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK | PARMRK);
  g_raw.c_cflag |= CS8;
  g_raw.c_cc[VMIN] = 1;
  g_raw.c_cc[VTIME] = 0;

  static bool guard_registered = false;
  if (!guard_registered) {
    std::atexit(at_exit_guard);
    guard_registered = true;
  }
  // Every catchable signal that ends the program gives the terminal back
  // first (one ignored before, SIGHUP under nohup say, stays ignored).
  g_fatal_action = on_fatal_signal_call(leave_raw_on_signal, nullptr);
  if (g_fatal_action < 0) return false;
  install(SIGWINCH, on_winch, &g_old_winch);
  install(SIGTSTP, on_tstp, &g_old_tstp);
  install(SIGCONT, on_cont, &g_old_cont);

  g_session = 1;
  g_resized = 0;
  enter_raw();
  return true;
}

void Guard::end() {
  leave_raw();
  g_session = 0;
  g_leave_extra_length = 0;
  g_mouse = 0;
  cancel_fatal_signal_action(g_fatal_action);
  g_fatal_action = -1;
  sigaction(SIGWINCH, &g_old_winch, nullptr);
  sigaction(SIGTSTP, &g_old_tstp, nullptr);
  sigaction(SIGCONT, &g_old_cont, nullptr);
}

bool Guard::take_resized() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

bool Guard::take_content_lost() {
  if (!g_repaint) return false;
  g_repaint = 0;
  return true;
}

bool Guard::needs_repaint() { return g_resized || g_repaint; }

void Guard::size(int& cols, int& rows) {
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (ioctl(kOut, TIOCGWINSZ, &ws) != 0) {
    cols = rows = 0;
    return;
  }
  cols = ws.ws_col;
  rows = ws.ws_row;
}

void Guard::pixel_size(int& width, int& height) {
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (ioctl(kOut, TIOCGWINSZ, &ws) != 0) {
    width = height = 0;
    return;
  }
  width = ws.ws_xpixel;
  height = ws.ws_ypixel;
}

bool Guard::set_leave_extra(const char* data, size_t n) {
  g_leave_extra_length = 0;  // a signal meanwhile sends none of it
  if (n > kMaxLeaveExtra) return false;
  if (n > 0) std::memcpy(g_leave_extra, data, n);
  g_leave_extra_length = static_cast<sig_atomic_t>(n);
  return true;
}

void Guard::write(const char* data, size_t n) { write_all_raw(data, n); }

void Guard::report_mouse(bool on) {
  if (!g_session || (g_mouse != 0) == on) return;
  g_mouse = on ? 1 : 0;
  if (!g_raw_on) return;  // enter_raw() turns them on with the rest
  if (on) {
    write_all_raw(kMouseOn, sizeof kMouseOn - 1);
  } else {
    write_all_raw(kMouseOff, sizeof kMouseOff - 1);
  }
}

}  // namespace terminal
}  // namespace platform
