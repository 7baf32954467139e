/*
 * Loads the viewer's scene, from standard input when the name is "-", else from a file opened
 * case-blind.
 */
#include "viewer/scene_file.h"

#include <cstdio>
#include <cstring>

#include "os/files.h"

int16_t load_scene(Scene& scene, const char* name, SceneLoad* outcome) {
  const SceneLoad load = std::strcmp(name, "-") == 0
                             ? load_scene_from(scene, stdin)
                             : load_scene(scene, name, platform::open_case_blind);
  // The outcome is kept on failure too, so the caller can tell why the file was refused.
  if (outcome != nullptr) *outcome = load;
  return load.ok() ? 1 : 0;
}
