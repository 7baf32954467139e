// Helpers shared by the viewer's tests: scenes from bytes, temporary folders
// (those of the scene tests), a cube and pictures compared.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "scene/scene_test_support.h"
#include "screen/framebuffer.h"
#include "viewer/scene_file.h"
#include "viewer/viewer.h"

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

/// A dense scene of crossing lines: 200 points on a sphere-like spiral, all
/// joined by a path of 1000 steps that jumps across the figure, in all 15
/// colours, with a move every 50 steps.
inline std::string dense_scene() {
  std::string bytes = "200\r\n";
  char text[80];
  for (int i = 0; i < 200; ++i) {
    const double t = i * 0.731, z = -1.0 + i / 100.0;
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f\r\n", std::cos(t * 7), std::sin(t * 11), z);
    bytes += text;
  }
  bytes += "1000\r\n";
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(text, sizeof text, "%d %d\r\n", (i * 37) % 200 + 1, i % 50 == 0 ? 0 : i % 15 + 1);
    bytes += text;
  }
  return bytes;
}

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

/// The picture of `v`'s scene at the angles `view` holds, drawn on a cleared
/// screen of its own with v's size and method, without the depth cue.
inline platform::Framebuffer picture_at(const Viewer& v, const ViewState& view) {
  platform::Framebuffer picture;
  draw_scene(v.scene, view, v.perspective, v.settings.size, v.settings.method, 1, picture);
  return picture;
}

}  // namespace viewer_test
