// Helpers shared by the viewer's tests: scenes from bytes, temporary folders
// (those of the scene tests), a cube and pictures compared.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics.h"
#include "scene/scene_test_support.h"
#include "viewer/scene_file.h"

/// Loads `bytes` as a scene file: 1 when it loads, 0 when it is refused.
inline int16_t load_scene_bytes(Scene& scene, const std::string& bytes) {
  return read_scene_bytes(scene, bytes).ok() ? 1 : 0;
}

namespace viewer_test {

/// A cube whose corners sit apart on the screen in every view.
const std::string kCubeFile =
    "8\r\n-1 -1 -1\r\n1 -1 -1\r\n1 1 -1\r\n-1 1 -1\r\n-1 -1 1\r\n1 -1 1\r\n1 1 1\r\n-1 1 1\r\n"
    "16\r\n1 0\r\n2 9\r\n3 9\r\n4 9\r\n1 9\r\n5 12\r\n6 14\r\n7 14\r\n8 14\r\n5 14\r\n"
    "2 0\r\n6 12\r\n3 0\r\n7 12\r\n4 0\r\n8 12\r\n";

/// True when both pictures have the same size and pixels.
inline bool same(const platform::Framebuffer& a, const platform::Framebuffer& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.data(), a.data() + a.pixel_count(), b.data());
}

/// The pixels that are not black.
inline int count_lit(const platform::Framebuffer& fb) {
  int n = 0;
  for (size_t i = 0; i < fb.pixel_count(); ++i) n += fb.data()[i] != 0;
  return n;
}

}  // namespace viewer_test
