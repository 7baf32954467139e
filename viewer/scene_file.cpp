#include "viewer/scene_file.h"

#include "platform/files.h"

int16_t load_scene(Scene& scene, const char* name) {
  return load_scene(scene, name, platform::open_case_blind).ok() ? 1 : 0;
}
