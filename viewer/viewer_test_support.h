// Helpers shared by the viewer's tests: scenes from bytes, temporary folders
// (those of the scene tests).
#pragma once

#include <cstdint>
#include <string>

#include "scene/scene_test_support.h"
#include "viewer/scene_file.h"

/// Loads `bytes` as a scene file: 1 when it loads, 0 when it is refused.
inline int16_t load_scene_bytes(Scene& scene, const std::string& bytes) {
  return read_scene_bytes(scene, bytes).ok() ? 1 : 0;
}
