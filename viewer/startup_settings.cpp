#include "viewer/startup_settings.h"

#include <cstring>

bool read_startup_settings(ViewerSettings& settings, int argc, const char* const* argv) {
  read_config_file(settings, "ORVELKA.CFG");
  if (argc > 2 && argv[2] != nullptr) read_config_file(settings, argv[2]);
  if (argc > 1 && argv[1] != nullptr) {
    const size_t length = strnlen(argv[1], sizeof settings.file);
    if (length >= sizeof settings.file) return false;
    std::memcpy(settings.file, argv[1], length + 1);
  }
  return true;
}
