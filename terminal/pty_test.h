// Test support: a child process with a pseudo-terminal as its standard
// input and output, the parent playing the terminal. For the tests of the
// terminal driver and of its guard.
#pragma once

#include <errno.h>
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
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace terminal {

// The child's end of the pipe on which the parent lets it go on.
inline int child_ack_fd = -1;

// Every terminal setting of two tcgetattr() results (the struct has padding).
inline bool same_settings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// A child process runs the real driver with a pseudo-terminal as its
// standard input and output; the parent plays the terminal.
class PtySession {
 public:
  explicit PtySession(int cols = 80, int rows = 24) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_name_ = ptsname(master_);
    // Kept open so that the parent can read the settings and the master
    // stays readable after the child ends.
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    struct winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(slave_, TIOCSWINSZ, &ws);
    ok_ = slave_ >= 0 && pipe(report_) == 0 && pipe(ack_) == 0;
  }
  ~PtySession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, report_[0], report_[1], ack_[0], ack_[1]})
      if (fd >= 0) close(fd);
  }
  bool ok() const { return ok_; }
  int slave() const { return slave_; }

  // Runs `body` in the child; its return value is the child's exit status.
  template <class F>
  void start(F body) {
    pid_ = fork();
    if (pid_ != 0) {
      close(report_[1]);
      close(ack_[0]);
      report_[1] = ack_[0] = -1;
      return;
    }
    close(master_);
    close(report_[0]);
    close(ack_[1]);
    child_ack_fd = ack_[0];
    setsid();
    const int fd = open(slave_name_.c_str(), O_RDWR);
    if (fd < 0) _exit(90);
    dup2(fd, 0);
    dup2(fd, 1);
    setenv("TERM", "xterm", 1);
    // No hint of a terminal that shows images (see may_show_images()): the
    // tests that want one set it.
    for (const char* hint : {"XTERM_VERSION", "KITTY_WINDOW_ID", "KONSOLE_VERSION",
                             "WEZTERM_EXECUTABLE", "WT_SESSION", "TERM_PROGRAM", "TMUX", "STY"})
      unsetenv(hint);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    _exit(body(report_[1]));
  }

  // What the driver wrote until the child reports its next step (or ends),
  // and a short quiet time after it.
  std::string until_step(char* step = nullptr) {
    std::string out;
    bool reported = false;
    for (int idle = 0; idle < 100;) {
      struct pollfd p[2] = {{master_, POLLIN, 0}, {report_[0], POLLIN, 0}};
      const int r = poll(p, reported ? 1 : 2, 100);
      if (r <= 0) {
        if (reported) break;
        ++idle;  // 10 s at most
        continue;
      }
      if (p[0].revents & POLLIN) {
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<size_t>(n));
      }
      if (!reported && (p[1].revents & (POLLIN | POLLHUP))) {
        char c = 0;
        if (read(report_[0], &c, 1) != 1) c = 0;
        if (step) *step = c;
        reported = true;
      }
    }
    return out;
  }

  // What the driver wrote until `text` appears in it (or 5 s pass).
  std::string until_seen(const std::string& text) {
    std::string out;
    for (int waited = 0; out.find(text) == std::string::npos && waited < 50;) {
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        ++waited;
        continue;
      }
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

  // The pixel size the terminal reports for its cells.
  void set_pixels(int width, int height) {
    struct winsize ws = {};
    ioctl(slave_, TIOCGWINSZ, &ws);
    ws.ws_xpixel = static_cast<unsigned short>(width);
    ws.ws_ypixel = static_cast<unsigned short>(height);
    ioctl(slave_, TIOCSWINSZ, &ws);
  }

  // Lets the child go on after a step.
  void go() {
    const char g = 'g';
    ASSERT_EQ(write(ack_[1], &g, 1), 1);
  }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  void kill_child(int sig) { kill(pid_, sig); }

  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  int master_ = -1, slave_ = -1, report_[2] = {-1, -1}, ack_[2] = {-1, -1};
  std::string slave_name_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

// Tells the parent that step `step` is done and waits until it has looked.
// The parent may resize the terminal while the child waits here, and the
// guard's SIGWINCH handler interrupts system calls (no SA_RESTART, so that
// a resize wakes a waiting poll): a call cut short by a signal is made
// again rather than taken for a failed step.
inline bool report(int fd, char step) {
  ssize_t n;
  do {
    n = write(fd, &step, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return false;
  char go;
  do {
    n = read(child_ack_fd, &go, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

// What the guard writes when it takes the terminal and gives it back.
inline const char kEnterBytes[] = "\x1b[?1049h\x1b[?25l";
inline const char kLeaveBytes[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

}  // namespace terminal
}  // namespace platform
