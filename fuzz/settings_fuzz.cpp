// Arbitrary bytes as a spinvue settings file: written to a real file in a
// private temporary directory and read with read_config_file over the
// defaults, then the same bytes, cut at the first CR, as one line for
// apply_config_line. The file name must stay a terminated text of at most
// 199 characters, and a file read from disk must answer 1.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "viewer/settings.h"

namespace {

// No dot in the directory's name: the settings name below must get ".CFG".
std::string work_dir;

void remove_work_dir() {
  std::remove((work_dir + "/FUZZ.CFG").c_str());
  rmdir(work_dir.c_str());
}

std::string make_work_dir() {
  char pattern[] = "/tmp/settings_fuzz_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  work_dir = pattern;
  std::atexit(remove_work_dir);
  return work_dir;
}

void check_settings(const ViewerSettings& s) {
  if (strnlen(s.file, sizeof s.file) >= sizeof s.file) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = make_work_dir();
  static const std::string path = dir + "/FUZZ.CFG";
  // Lower case and without extension: found case-blind, ".CFG" appended.
  static const std::string asked = dir + "/fuzz";

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
  if (std::fclose(out) != 0) std::abort();

  ViewerSettings settings;
  if (read_config_file(settings, asked.c_str()) != 1) std::abort();
  check_settings(settings);

  // One line as the reader hands it over: at most 999 characters, no CR.
  char line[1000];
  size_t n = 0;
  while (n < size && n < sizeof line - 1 && data[n] != '\r') {
    line[n] = static_cast<char>(data[n]);
    ++n;
  }
  line[n] = '\0';
  ViewerSettings one;
  apply_config_line(one, line);
  check_settings(one);
  std::remove(path.c_str());
  return 0;
}
