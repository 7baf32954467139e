#include "os/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

bool closed_at_start[3] = {false, false, false};
int first_output_error = 0;  // of a failed flush of standard output

}  // namespace

bool open_closed_standard_streams() {
  bool ok = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed_at_start[fd] = true;
    // The lowest free descriptor is `fd` itself, since the ones below it are
    // open by now; dup2 covers the case where it is not.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) {
      ok = false;
    } else if (opened != fd) {
      if (::dup2(opened, fd) < 0) ok = false;
      ::close(opened);
    }
  }
  return ok;
}

bool standard_stream_was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_at_start[fd]; }

void note_standard_output_error(int error) {
  if (first_output_error == 0) first_output_error = error;
}

int finish_standard_output(const char* program, int status, int failed_status) {
  // A write that failed earlier leaves only the error flag. Its reason is
  // the one noted, else errno as it is now: with nothing done since the
  // failed write (spinvue's usage text), it still tells.
  const int before = errno;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  int error = flushed ? first_output_error : errno;
  if (error == 0) error = before != 0 ? before : EIO;
  if (flushed && !std::ferror(stdout)) return status;
  if (status != 0) return status;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(error));
  return failed_status;
}

}  // namespace platform
