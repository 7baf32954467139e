#include "platform/image_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

// Six letters or digits for a temporary name; a clash makes the caller try
// another.
std::string random_suffix() {
  static uint64_t counter = 0;
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
               (++counter * 0x9E3779B97F4A7C15ull);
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

class TempThenRename : public ReplacingFile {
 public:
  TempThenRename(std::FILE* file, std::string temp, std::string target)
      : file_(file), temp_(std::move(temp)), target_(std::move(target)) {}
  ~TempThenRename() override { discard(); }
  TempThenRename(const TempThenRename&) = delete;
  TempThenRename& operator=(const TempThenRename&) = delete;

  std::FILE* stream() override { return file_; }

  bool commit() override {
    if (file_ == nullptr) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    // On the disk before it takes the old file's place, so that a crash
    // leaves the old file or the new one. EINVAL: nothing to sync.
    if (ok && ::fsync(fileno(file_)) != 0 && errno != EINVAL) ok = false;
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) ok = false;
    if (ok) {
      temp_.clear();
    } else {
      discard();
    }
    return ok;
  }

 private:
  void discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

  std::FILE* file_;
  std::string temp_;
  std::string target_;
};

}  // namespace

std::unique_ptr<ReplacingFile> open_replacing(const std::string& path) {
  if (path.empty()) return nullptr;
  std::string target = path;
  struct stat st;
  bool exists = false;
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char* real = ::realpath(path.c_str(), nullptr);
      if (real != nullptr) {
        target = real;
        std::free(real);
        exists = ::stat(target.c_str(), &st) == 0;
      }
    } else {
      exists = true;
    }
  }
  // Only a regular file (or nothing yet) is replaced; a folder, device or
  // pipe under that name is refused.
  if (exists && !S_ISREG(st.st_mode)) return nullptr;

  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "." + name + "." + random_suffix();
    // 0666 less the umask, as fopen gives a new file.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return nullptr;
  }
  if (fd < 0) return nullptr;
  std::FILE* file = nullptr;
  if (!exists || ::fchmod(fd, st.st_mode & 07777) == 0) file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(temp.c_str());
    return nullptr;
  }
  return std::make_unique<TempThenRename>(file, temp, target);
}

}  // namespace platform
