#include "os/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool open_closed_standard_streams() {
  bool ok = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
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

}  // namespace platform
