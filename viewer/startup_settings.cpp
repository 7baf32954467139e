#include "viewer/startup_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Why a settings file could not be read, from the errno read_config_file()
// left.
std::string settings_reason(int error) {
  switch (error) {
    case ENOENT: return "no such file";
    case EISDIR: return "is a directory";
    case ENODEV: return "is a device, not a file";
    case EACCES: return "may not be read (permission denied)";
    case ENAMETOOLONG: return name_too_long_reason();
    default: return std::strerror(error);
  }
}

}  // namespace

std::string name_too_long_reason() {
  return "the name is too long (at most " + std::to_string(sizeof ViewerSettings::file - 1) +
         " characters with its extension)";
}

bool read_startup_settings(ViewerSettings& settings, int argc, const char* const* argv) {
  read_config_file(settings, "ORVELKA.CFG");  // missing: the built-in settings stand
  if (argc > 2 && argv[2] != nullptr) {
    errno = 0;
    if (read_config_file(settings, argv[2]) == 0) {
      // Named on purpose, so worth a word; the run goes on without it.
      std::fprintf(stderr, "spinvue: %s: settings file not read, passed over: %s\n", argv[2],
                   settings_reason(errno).c_str());
    }
  }
  if (argc > 1 && argv[1] != nullptr) {
    const size_t length = strnlen(argv[1], sizeof settings.file);
    if (length >= sizeof settings.file) return false;
    std::memcpy(settings.file, argv[1], length + 1);
  }
  return true;
}
