// The progress line of a long export: when it shows, what it says, and that
// it leaves nothing behind.
#include "viewer/export_progress.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// What `run` wrote through an ExportProgress on a memory stream, with a
// clock the test moves.
struct Recorded {
  std::string text;
};

template <class F>
std::string recorded(F run) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  run(out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(ExportProgress, TimeLeftInSecondsThenMinutes) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0.0, "1 s"},          {0.2, "1 s"},
               {1.01, "2 s"},         {59.0, "59 s"},
               {60.0, "1 min 00 s"},  {65.5, "1 min 06 s"},
               {3700, "61 min 40 s"}, {1e300, "16666666 min 40 s"}};
  for (const auto& c : cases) {
    EXPECT_EQ(progress_time_left(c.seconds), c.text) << c.seconds;
  }
}

TEST(ExportProgress, ShownOnlyForALongExportAndBlankedAtTheEnd) {
  double now = 100.0;
  const auto clock = [&now] { return now; };
  // 1000 frames at 0.9 ms each: under a second in all, never shown.
  EXPECT_EQ(recorded([&](std::FILE* out) {
              ExportProgress p(out, true, "a.gif", 1000, clock);
              for (int i = 1; i <= 1000; ++i) {
                now += 0.0009;
                p.frames_done(i);
              }
            }),
            "");
  // 1000 frames at 3 ms: shown from 0.5 s on, every 0.2 s, blanked at the end.
  const std::string line1 = "spinvue: a.gif: frame 167 of 1000, 3 s left";
  const std::string line2 = "spinvue: a.gif: frame 234 of 1000, 3 s left";
  const std::string text = recorded([&](std::FILE* out) {
    ExportProgress p(out, true, "a.gif", 1000, clock);
    for (int i = 1; i <= 1000; ++i) {
      now += 0.003;
      p.frames_done(i);
    }
  });
  ASSERT_EQ(text.substr(0, 1 + line1.size() + 1 + line2.size()), "\r" + line1 + "\r" + line2);
  EXPECT_EQ(text.substr(text.size() - line1.size() - 2),
            "\r" + std::string(line1.size(), ' ') + "\r");
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Not asked for (-q, or standard error not a terminal): nothing.
  EXPECT_EQ(recorded([&](std::FILE* out) {
              ExportProgress p(out, false, "a.gif", 1000, clock);
              for (int i = 1; i <= 1000; ++i) {
                now += 0.01;
                p.frames_done(i);
              }
            }),
            "");
}

TEST(ExportProgress, AShorterLineCoversTheLongerOneAndALongNameIsCut) {
  double now = 0.0;
  const std::string text = recorded([&](std::FILE* out) {
    ExportProgress p(out, true, "a-name-longer-than-the-line-allows.gif", 100000,
                     [&now] { return now; });
    now = 1.0;
    p.frames_done(10);  // 10000 s left
    now = 1.5;
    p.frames_done(99999);  // 1 s left: shorter
    p.finish();
  });
  const std::string first =
      "spinvue: a-name-longer-than-th...: frame 10 of 100000, 166 min 39 s left";
  const std::string second = "spinvue: a-name-longer-than-th...: frame 99999 of 100000, 1 s left";
  EXPECT_EQ(text, "\r" + first + "\r" + second + std::string(first.size() - second.size(), ' ') +
                      "\r" + std::string(first.size(), ' ') + "\r");
}

// A signal that ends the program while the line shows blanks it out first.
TEST(ExportProgress, ASignalBlanksTheLineOut) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    std::FILE* out = fdopen(fds[1], "w");
    if (out == nullptr) _exit(2);
    setvbuf(out, nullptr, _IONBF, 0);
    double now = 0.0;
    ExportProgress p(out, true, "s.gif", 1000, [&now] { return now; });
    now = 1.0;
    p.frames_done(100);
    raise(SIGTERM);
    _exit(3);  // not reached: SIGTERM ends the child
  }
  close(fds[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const std::string line = "spinvue: s.gif: frame 100 of 1000, 9 s left";
  EXPECT_EQ(got, "\r" + line + "\r" + std::string(line.size(), ' ') + "\r");
}

}  // namespace
