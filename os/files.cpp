// Case-blind file names, as on DOS.
//
// The exact name always wins. Otherwise the name is taken apart at its
// directory separators ('/' and, as on DOS, '\') and each component is
// looked up in the directory reached so far: the entry of that exact name,
// else the one entry whose name equals it ignoring the case of ASCII
// letters. Two or more such entries make the name ambiguous and nothing is
// picked: the last component is then kept as typed (so opening it for
// reading fails as for a missing file), and a directory component that
// cannot be resolved leaves the whole name unchanged. Non-ASCII bytes must
// match exactly.
#include "os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/ascii.h"

namespace platform {
namespace {

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool equal_ignoring_case(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// `dir` is the directory reached so far ("" for the current one, or ending
// in '/'). Appends the entry matching `component` to `dir`; false when there
// is no such entry or more than one.
bool append_component(std::string& dir, const std::string& component) {
  if (component.empty() || component == "." || component == ".." || entry_exists(dir + component)) {
    dir += component;
    return true;
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  std::string found;
  int matches = 0;
  while (const struct dirent* e = ::readdir(d)) {
    if (equal_ignoring_case(e->d_name, component)) {
      ++matches;
      found = e->d_name;
    }
  }
  ::closedir(d);
  if (matches != 1) return false;
  dir += found;
  return true;
}

}  // namespace

std::string resolve_case_blind(const char* name) {
  const std::string original = name;
  if (original.empty() || entry_exists(original)) return original;

  std::string path;
  std::string component;
  for (char c : original) {
    if (c == '/' || c == '\\') {
      if (!append_component(path, component)) return original;
      path += '/';
      component.clear();
    } else {
      component += c;
    }
  }
  // A last component that matches nothing (or is ambiguous) is kept as
  // typed: reading it fails, writing creates it in the directory found.
  if (!append_component(path, component)) path += component;
  return path;
}

bool names_device_or_pipe(const char* name) {
  struct stat st;
  if (::stat(name, &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode);
}

std::FILE* open_case_blind(const char* name, const char* mode) {
  const std::string path = resolve_case_blind(name);
  if (mode[0] != 'r' || std::strchr(mode, '+') != nullptr) return std::fopen(path.c_str(), mode);

  // Reading: the open itself must not wait (a FIFO without a writer would
  // block it for ever), and only a regular file or a pipe is read. A
  // directory or a device (a terminal, /dev/zero, which never ends) is
  // refused as a file that cannot be opened. A pipe without a writer then
  // reads as an empty file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    error = ENODEV;
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) error = errno;
  }
  std::FILE* file = error == 0 ? ::fdopen(fd, mode) : nullptr;
  if (file == nullptr) {
    if (error == 0) error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

}  // namespace platform
