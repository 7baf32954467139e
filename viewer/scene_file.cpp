#include "viewer/scene_file.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

int16_t load_scene(Scene& scene, const char* name) {
  if (std::strcmp(name, "-") == 0) return load_scene_from(scene, stdin).ok() ? 1 : 0;
  return load_scene(scene, name, platform::open_case_blind).ok() ? 1 : 0;
}
