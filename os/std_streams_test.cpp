#include "os/std_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// True when descriptor `fd` is open on /dev/null.
bool on_dev_null(int fd) {
  struct stat st, null_st;
  return ::fstat(fd, &st) == 0 && ::stat("/dev/null", &null_st) == 0 &&
         st.st_rdev == null_st.st_rdev && S_ISCHR(st.st_mode);
}

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNullAndOpenOnesStay) {
  // Every combination of closed streams, each in a child process.
  for (int closed = 1; closed < 8; ++closed) {
    const pid_t child = ::fork();
    if (child == 0) {
      for (int fd = 0; fd <= 2; ++fd) {
        if (closed & (1 << fd)) ::close(fd);
      }
      if (!platform::open_closed_standard_streams()) ::_exit(10);
      for (int fd = 0; fd <= 2; ++fd) {
        if ((closed & (1 << fd)) && !on_dev_null(fd)) ::_exit(20 + fd);
        if (!(closed & (1 << fd)) && ::fcntl(fd, F_GETFD) == -1) ::_exit(30 + fd);
        if (platform::standard_stream_was_closed(fd) != ((closed & (1 << fd)) != 0)) {
          ::_exit(60 + fd);
        }
      }
      // The next file opened no longer takes a standard descriptor.
      const int next = ::open("/dev/null", O_RDONLY);
      if (next <= 2) ::_exit(40);
      // Standard input reads (end of file), the others write.
      char c;
      if ((closed & 1) && ::read(0, &c, 1) != 0) ::_exit(50);
      if ((closed & 2) && ::write(1, "x", 1) != 1) ::_exit(51);
      if ((closed & 4) && ::write(2, "x", 1) != 1) ::_exit(52);
      ::_exit(0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "closed mask " << closed;
  }
}

// Runs finish_standard_output() in a child whose standard output is
// `target` after `text` was printed there; its status, and what it wrote on
// standard error.
struct Finished {
  int status;
  std::string told;
};
Finished finish_in_child(const char* target, const char* text, int status) {
  char told_path[] = "/tmp/std_streams_test_XXXXXX";
  const int told_fd = ::mkstemp(told_path);
  if (told_fd < 0) return {-1, "no temporary file"};
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(target, O_WRONLY);
    if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(told_fd, 2) < 0) ::_exit(99);
    std::fputs(text, stdout);
    ::_exit(platform::finish_standard_output("prog", status, 4));
  }
  int wait_status = -1;
  ::waitpid(child, &wait_status, 0);
  std::string told;
  char buffer[256];
  ssize_t n;
  ::lseek(told_fd, 0, SEEK_SET);
  while ((n = ::read(told_fd, buffer, sizeof buffer)) > 0)
    told.append(buffer, static_cast<size_t>(n));
  ::close(told_fd);
  ::unlink(told_path);
  return {WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, told};
}

TEST(StandardStreams, AFailedWriteOfStandardOutputIsAnError) {
  const Finished full = finish_in_child("/dev/full", "usage text\n", 0);
  EXPECT_EQ(full.status, 4);
  EXPECT_EQ(full.told, "prog: cannot write standard output: No space left on device\n");
  // A status that tells a failure already keeps it, without a second line.
  const Finished failed = finish_in_child("/dev/full", "text\n", 3);
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.told, "");
  const Finished fine = finish_in_child("/dev/null", "text\n", 0);
  EXPECT_EQ(fine.status, 0);
  EXPECT_EQ(fine.told, "");
}

}  // namespace
