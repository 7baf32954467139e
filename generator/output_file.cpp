#include "generator/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Signals that end the program while a temporary file exists: Ctrl-C, a
// polite kill, and a closed terminal. Each removes the file first.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCleanupSignalCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];

// What the handler needs, prepared before it is armed: the handler itself
// only calls unlink() and raise(), both safe in a signal handler.
char temp_path_for_signal[PATH_MAX];
volatile sig_atomic_t temp_path_armed = 0;
struct sigaction previous_actions[kCleanupSignalCount];
bool handler_installed[kCleanupSignalCount];

extern "C" void remove_temporary_and_die(int sig) {
  if (temp_path_armed) ::unlink(temp_path_for_signal);
  // SA_RESETHAND has put back the default action and SA_NODEFER leaves the
  // signal unblocked, so this ends the program by the same signal.
  ::raise(sig);
}

// Holds the cleanup signals back for its lifetime, so that creating or
// renaming the temporary file and arming the handler happen as one step. A
// signal that arrives meanwhile is delivered at the end.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Call with the signals held. A signal that the user's shell ignores (as
// nohup does with SIGHUP) stays ignored.
void arm_cleanup(const std::string& path) {
  std::snprintf(temp_path_for_signal, sizeof temp_path_for_signal, "%s", path.c_str());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  temp_path_armed = 1;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = remove_temporary_and_die;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int sig : kCleanupSignals) sigaddset(&action.sa_mask, sig);
  for (int i = 0; i < kCleanupSignalCount; ++i) {
    handler_installed[i] = false;
    if (::sigaction(kCleanupSignals[i], nullptr, &previous_actions[i]) == 0 &&
        previous_actions[i].sa_handler != SIG_IGN) {
      handler_installed[i] = ::sigaction(kCleanupSignals[i], &action, nullptr) == 0;
    }
  }
}

// Call with the signals held, once the temporary file is renamed or removed.
void disarm_cleanup() {
  for (int i = 0; i < kCleanupSignalCount; ++i) {
    if (handler_installed[i]) ::sigaction(kCleanupSignals[i], &previous_actions[i], nullptr);
    handler_installed[i] = false;
  }
  temp_path_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Six characters for a temporary name; EEXIST makes the caller try again.
std::string random_suffix() {
  static uint64_t counter = 0;
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
               (static_cast<uint64_t>(now.tv_sec) << 20) ^ (++counter * 0x9E3779B97F4A7C15ull);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix += kChars[x % 62];
    x /= 62;
  }
  return suffix;
}

// The file a link leads to, as a whole path, or "" when it cannot be found.
std::string real_path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace

OutputFile::~OutputFile() {
  if (file_ != nullptr || replacing()) discard();
}

std::FILE* OutputFile::open(const std::string& path) {
  target_ = path;
  temp_path_.clear();
  direct_regular_ = false;

  // Only a regular file, or a name with nothing behind it yet, is replaced
  // by a whole new file; a link to a regular file has its file replaced,
  // so the link stays a link.
  struct stat st;
  bool replace = false;
  bool exists = false;
  if (::lstat(path.c_str(), &st) != 0) {
    replace = errno == ENOENT;
  } else if (S_ISREG(st.st_mode)) {
    replace = exists = true;
  } else if (S_ISLNK(st.st_mode)) {
    const std::string real = real_path(path);
    if (!real.empty() && ::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      target_ = real;
      replace = exists = true;
    }
  }
  // A file that may not be written is not replaced either: the direct open
  // below then fails as it always did.
  if (exists &&
      (st.st_nlink != 1 || ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)) {
    replace = false;
  }
  if (replace) {
    const size_t slash = target_.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (open_temporary(directory, name, exists ? &st : nullptr)) return file_;
  }

  // Written directly, as a device or FIFO must be.
  target_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return nullptr;
  struct stat opened;
  if (::fstat(fileno(file_), &opened) == 0 && S_ISREG(opened.st_mode)) {
    // Removed after a failed write: the file itself, not a link to it.
    const std::string real = real_path(path);
    direct_regular_ = true;
    if (!real.empty()) target_ = real;
  }
  return file_;
}

bool OutputFile::open_temporary(const std::string& directory, const std::string& name,
                                const struct stat* existing) {
  SignalsHeld held;
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = directory + "." + name + "." + random_suffix();
    // 0666 less the umask (and a directory's default ACL), as fopen gives.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool kept = true;
  if (existing != nullptr) {
    // The replacement keeps the old file's owner and permission bits; when
    // the owner cannot be kept, the file is written directly instead.
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
      kept = ::fchown(fd, existing->st_uid, existing->st_gid) == 0;
    }
    kept = kept && ::fchmod(fd, existing->st_mode & 07777) == 0;
  }
  if (kept && temp.size() < sizeof temp_path_for_signal) file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  temp_path_ = temp;
  arm_cleanup(temp_path_);
  return true;
}

bool OutputFile::commit() {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  // On the disk before it takes the old file's place: a crash then leaves
  // the old scene or the new one, not an empty file.
  // A file system that cannot sync (EINVAL) has nothing to wait for.
  if (ok && replacing() && ::fsync(fileno(file_)) != 0 && errno != EINVAL) ok = false;
  int error = ok ? 0 : errno;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  file_ = nullptr;
  if (ok && replacing()) {
    SignalsHeld held;
    if (::rename(temp_path_.c_str(), target_.c_str()) == 0) {
      temp_path_.clear();
      disarm_cleanup();
    } else {
      ok = false;
      error = errno;
    }
  }
  if (!ok) {
    discard();
    errno = error != 0 ? error : EIO;
    return false;
  }
  direct_regular_ = false;
  return true;
}

bool OutputFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  bool removed = false;
  if (replacing()) {
    SignalsHeld held;
    removed = ::unlink(temp_path_.c_str()) == 0;
    temp_path_.clear();
    disarm_cleanup();
  } else if (direct_regular_) {
    removed = std::remove(target_.c_str()) == 0;
    direct_regular_ = false;
  }
  return removed;
}
