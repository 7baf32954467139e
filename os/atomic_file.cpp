#include "os/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {
namespace {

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

// The directory part of `path` with its final '/', or "" for none.
std::string directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The file a chain of links starting at `path` ends at, which may not exist
// yet (a link to a file still to be made). "" with errno when the chain
// cannot be followed.
std::string follow_links(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char link[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
    if (length < 0) return "";
    if (static_cast<size_t>(length) >= sizeof link) {
      errno = ENAMETOOLONG;
      return "";
    }
    const std::string next(link, static_cast<size_t>(length));
    target = next[0] == '/' ? next : directory_of(target) + next;
  }
  errno = ELOOP;
  return "";
}

// The permission bits the new version gets when it could not be given the
// old file's group: the group it has instead gets no more than others.
mode_t without_group_rights(mode_t mode) {
  return static_cast<mode_t>((mode & ~static_cast<mode_t>(S_ISGID | S_IRWXG)) |
                             ((mode & S_IRWXO) << 3));
}

}  // namespace

AtomicFile::~AtomicFile() {
  if (file_ != nullptr || replacing()) discard();
}

std::FILE* AtomicFile::refuse(const std::string& reason, int error) {
  refusal_ = reason;
  errno = error;
  return nullptr;
}

std::FILE* AtomicFile::open(const std::string& path) {
  if (file_ != nullptr || replacing()) discard();
  target_.clear();
  refusal_.clear();

  const std::string target = follow_links(path);
  struct stat st;
  if (!target.empty()) {
    if (::lstat(target.c_str(), &st) != 0) {
      // Nothing there yet: a new file, through a temporary one all the same,
      // so that it appears whole or not at all. Unless the system's own
      // links lead to something with no name in any folder: /dev/stdout
      // names a pipe or socket as "pipe:[...]", opened directly below.
      struct stat through;
      if (errno == ENOENT && (::stat(path.c_str(), &through) != 0 || S_ISREG(through.st_mode))) {
        return open_temporary(target, nullptr) ? file_ : nullptr;
      }
    } else if (S_ISREG(st.st_mode)) {
      // A file that may not be written is not replaced either.
      if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return nullptr;
      if (st.st_nlink != 1) {
        return refuse("it has other hard links, which would keep the old contents", EMLINK);
      }
      return open_temporary(target, &st) ? file_ : nullptr;
    }
  }

  // A device, a FIFO, or a name that cannot be looked up (whose open then
  // fails for the same reason): opened as it is, neither made nor emptied.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat opened;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
    // Became a regular file since it was looked at: never written in place.
    ::close(fd);
    return refuse("it changed while it was opened", EAGAIN);
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file_;
}

bool AtomicFile::open_temporary(const std::string& target, const struct stat* existing) {
  const std::string directory = directory_of(target);
  std::string name = target.substr(directory.size());
  // A name near the longest allowed still leaves room for the additions.
  if (name.size() > 200) name.resize(200);

  FatalSignalsHeld held;
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = directory + "." + name + ".unfinished-" + random_suffix();
    // 0666 less the umask (and a directory's default ACL), as fopen gives.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    if (existing != nullptr) {
      refuse(std::string("no temporary file can be made beside it: ") + std::strerror(error),
             error);
    }
    errno = error;
    return false;
  }

  std::string failure;
  int error = 0;
  if (existing != nullptr) {
    mode_t mode = existing->st_mode & 07777;
    if (existing->st_uid != ::geteuid() &&
        ::fchown(fd, existing->st_uid, static_cast<gid_t>(-1)) != 0) {
      error = errno;
      failure = std::string("its owner cannot be kept: ") + std::strerror(error);
    } else if (existing->st_gid != ::getegid() &&
               ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid) != 0) {
      mode = without_group_rights(mode);
    }
    if (failure.empty() && ::fchmod(fd, mode) != 0) {
      error = errno;
      failure = std::string("its permissions cannot be kept: ") + std::strerror(error);
    }
  }
  if (failure.empty()) {
    cleanup_ = on_fatal_signal_remove(temp.c_str());
    if (cleanup_ < 0) {
      error = ENAMETOOLONG;
      failure = "no removal of its temporary file could be arranged";
    }
  }
  if (failure.empty()) {
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      error = errno;
      failure = std::strerror(error);
    }
  }
  if (file_ == nullptr) {
    ::close(fd);
    ::unlink(temp.c_str());
    cancel_fatal_signal_action(cleanup_);
    cleanup_ = -1;
    if (existing != nullptr) refuse(failure, error);
    errno = error;
    return false;
  }
  target_ = target;
  temp_path_ = temp;
  return true;
}

bool AtomicFile::commit() {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  // On the disk before it takes the old file's place: a crash then leaves
  // the old version or the new one, not an empty file.
  // A file system that cannot sync (EINVAL) has nothing to wait for.
  if (ok && replacing() && ::fsync(fileno(file_)) != 0 && errno != EINVAL) ok = false;
  int error = ok ? 0 : errno;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  file_ = nullptr;
  if (ok && replacing()) {
    FatalSignalsHeld held;
    if (::rename(temp_path_.c_str(), target_.c_str()) == 0) {
      temp_path_.clear();
      cancel_fatal_signal_action(cleanup_);
      cleanup_ = -1;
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
  return true;
}

bool AtomicFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!replacing()) return false;
  FatalSignalsHeld held;
  const bool removed = ::unlink(temp_path_.c_str()) == 0;
  temp_path_.clear();
  cancel_fatal_signal_action(cleanup_);
  cleanup_ = -1;
  return removed;
}

SafeWrite write_file_safely(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  SafeWrite result;
  AtomicFile out;
  std::FILE* file = out.open(path);
  if (file == nullptr) {
    result.error = errno;
    result.outcome = out.refused() ? SafeWrite::Outcome::kRefused : SafeWrite::Outcome::kNotOpened;
    result.refusal = out.refusal();
    return result;
  }
  errno = 0;
  bool written = write(file);
  int error = errno;
  if (written && std::ferror(file)) written = false;
  if (written && !out.commit()) {
    written = false;
    error = errno;
  }
  if (!written) {
    result.outcome = SafeWrite::Outcome::kNotWritten;
    result.error = error;
    result.removed = out.discard();
  }
  return result;
}

}  // namespace platform
