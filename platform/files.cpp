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
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace platform {
namespace {

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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
  if (component.empty() || component == "." || component == ".." ||
      entry_exists(dir + component)) {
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

std::FILE* open_case_blind(const char* name, const char* mode) {
  return std::fopen(resolve_case_blind(name).c_str(), mode);
}

}  // namespace platform
