#include "os/std_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
