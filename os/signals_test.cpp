#include "os/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Writes the character `data` points at to the pipe whose write end is in
// `g_pipe`: write() is safe in a signal handler.
int g_pipe = -1;
void write_mark(void* data) { (void)::write(g_pipe, static_cast<const char*>(data), 1); }

struct Ended {
  int status = -1;    // the wait status of the child
  std::string marks;  // what its actions wrote, in order
};

// In a child: registers three actions (marks 'a', 'b', 'c' in that order,
// with 'b' cancelled again when `cancel_middle`), then raises `sig`.
Ended raise_with_actions(int sig, bool cancel_middle) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    const struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::close(fds[0]);
    g_pipe = fds[1];
    static char marks[] = "abc";
    platform::on_fatal_signal_call(write_mark, &marks[0]);
    const platform::CleanupId b = platform::on_fatal_signal_call(write_mark, &marks[1]);
    platform::on_fatal_signal_call(write_mark, &marks[2]);
    if (cancel_middle) platform::cancel_fatal_signal_action(b);
    ::raise(sig);
    ::_exit(0);
  }
  ::close(fds[1]);
  Ended ended;
  char buffer[16];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
    ended.marks.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  ::waitpid(child, &ended.status, 0);
  return ended;
}

TEST(FatalSignals, ActionsRunNewestFirstAndTheProgramEndsOfTheSignal) {
  for (int sig : {SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGPIPE, SIGSEGV, SIGRTMIN}) {
    const Ended ended = raise_with_actions(sig, false);
    ASSERT_TRUE(WIFSIGNALED(ended.status)) << sig << ": status " << ended.status;
    EXPECT_EQ(WTERMSIG(ended.status), sig);
    EXPECT_EQ(ended.marks, "cba") << sig;
  }
  const Ended ended = raise_with_actions(SIGTERM, true);
  EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGTERM) << ended.status;
  EXPECT_EQ(ended.marks, "ca");
}

TEST(FatalSignals, OnlyCatchableSignalsThatEndTheProgram) {
  int count = 0;
  const int* signals = platform::fatal_signals(&count);
  for (int sig :
       {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGWINCH, SIGURG, SIGTSTP, SIGTTIN, SIGTTOU}) {
    for (int i = 0; i < count; ++i) EXPECT_NE(signals[i], sig);
  }
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGRTMAX}) {
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || signals[i] == sig;
    EXPECT_TRUE(listed) << sig;
  }
}

extern "C" void some_handler(int) {}

TEST(FatalSignals, EarlierActionsComeBackWhenTheLastActionGoesAndIgnoredStaysIgnored) {
  struct sigaction saved_usr1, saved_hup;
  ::sigaction(SIGUSR1, nullptr, &saved_usr1);
  ::sigaction(SIGHUP, nullptr, &saved_hup);
  ::signal(SIGUSR1, some_handler);
  ::signal(SIGHUP, SIG_IGN);
  const platform::CleanupId one = platform::on_fatal_signal_remove("/nonexistent/one");
  const platform::CleanupId two = platform::on_fatal_signal_remove("/nonexistent/two");
  ASSERT_GE(one, 0);
  ASSERT_GE(two, 0);
  struct sigaction now;
  ::sigaction(SIGUSR1, nullptr, &now);
  EXPECT_NE(now.sa_handler, some_handler);
  ::sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  platform::cancel_fatal_signal_action(one);
  ::sigaction(SIGUSR1, nullptr, &now);
  EXPECT_NE(now.sa_handler, some_handler);  // `two` still needs it
  platform::cancel_fatal_signal_action(two);
  platform::cancel_fatal_signal_action(two);  // twice is harmless
  ::sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, some_handler);
  ::sigaction(SIGUSR1, &saved_usr1, nullptr);
  ::sigaction(SIGHUP, &saved_hup, nullptr);
}

// A host's own handler for a signal it uses (libFuzzer's timer) stays in
// place while actions are registered, once the signal is left alone; the
// other signals are still taken.
volatile sig_atomic_t g_host_alarms = 0;
extern "C" void host_alarm(int) { g_host_alarms = g_host_alarms + 1; }

TEST(FatalSignals, ASignalLeftAloneKeepsTheHostsHandler) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    g_pipe = fds[1];
    ::signal(SIGALRM, host_alarm);
    platform::leave_fatal_signal_alone(SIGALRM);
    static char mark = 'x';
    platform::on_fatal_signal_call(write_mark, &mark);
    ::raise(SIGALRM);  // the host's handler, and the program goes on
    if (g_host_alarms != 1) ::_exit(3);
    ::raise(SIGUSR2);  // still ours: the action runs, the program ends
    ::_exit(4);
  }
  ::close(fds[1]);
  std::string marks;
  char buffer[16];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
    marks.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGUSR2);
  EXPECT_EQ(marks, "x");
}

TEST(FatalSignals, AFullTableOrAPathTooLongIsSaidAtRegistration) {
  platform::CleanupId ids[platform::kMaxCleanupActions];
  for (auto& id : ids) {
    id = platform::on_fatal_signal_remove("/nonexistent/x");
    ASSERT_GE(id, 0);
  }
  EXPECT_EQ(platform::on_fatal_signal_remove("/nonexistent/y"), -1);
  for (auto id : ids) platform::cancel_fatal_signal_action(id);
  EXPECT_EQ(platform::on_fatal_signal_remove(std::string(5000, 'x').c_str()), -1);
  const platform::CleanupId again = platform::on_fatal_signal_remove("/nonexistent/z");
  EXPECT_GE(again, 0);
  platform::cancel_fatal_signal_action(again);
}

}  // namespace
