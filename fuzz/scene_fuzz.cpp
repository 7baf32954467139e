// Arbitrary bytes as a QMZ scene file: through the loader, and when it takes
// them, the normalised scene drawn once in each projection into a
// framebuffer. A load that succeeds must leave every point a finite
// number inside the box about the origin and every step naming a point of the
// table; a load that fails must leave the scene empty.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "scene/scene_reader.h"
#include "screen/framebuffer.h"
#include "viewer/projection.h"

namespace {

// Normalised coordinates run from -0.7071 to +0.7071 along the largest
// extent; a little room for float rounding.
constexpr float kBound = 0.7072f;

void check_loaded(const Scene& scene) {
  if (!scene.points || !scene.path) std::abort();
  for (int i = 1; i <= scene.point_count; ++i) {
    const ScenePoint& p = scene.points[i];
    for (float c : {p.x, p.y, p.z}) {
      if (!std::isfinite(c) || std::fabs(c) > kBound) std::abort();
    }
  }
  for (int i = 1; i <= scene.path_count; ++i) {
    const PathStep& s = scene.path[i];
    if (s.point < 1 || s.point > scene.point_count) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::Framebuffer screen;

  // fmemopen needs a non-empty buffer; an empty file is a file that ends
  // before its first line, which the empty corpus entry below stands for.
  static const uint8_t kEmpty[1] = {255};
  std::FILE* file = size == 0 ? fmemopen(const_cast<uint8_t*>(kEmpty), 1, "rb")
                              : fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  Scene scene;
  const SceneLoad result = load_scene_from(scene, file);
  std::fclose(file);

  if (!result.ok()) {
    // A refusal of an open stream names the line it concerns (the stream
    // here always holds a byte, so it is never empty).
    if (result.refusal == SceneRefusal::kCannotOpen || result.refusal == SceneRefusal::kEmpty ||
        result.line == 0)
      std::abort();
    if (scene.points || scene.path || scene.point_count || scene.path_count) std::abort();
    return 0;
  }
  check_loaded(scene);

  // One frame in each projection, turned a little so that no axis is flat.
  ViewState view;
  view.theta_angle = 0.4f;
  view.phi_angle = -1.1f;
  view.sigma_angle = 2.3f;
  view.sin_theta = std::sin(view.theta_angle);
  view.cos_theta = std::cos(view.theta_angle);
  view.sin_phi = std::sin(view.phi_angle);
  view.cos_phi = std::cos(view.phi_angle);
  view.sin_sigma = std::sin(view.sigma_angle);
  view.cos_sigma = std::cos(view.sigma_angle);
  centre_on_screen(view, screen);
  PerspectiveView perspective;
  setup_perspective(perspective);
  // A size from the data, so that huge pictures (clipping) are tried too.
  const float pixels_per_unit = (data[0] % 4 == 0) ? 1e30f : 170.0f;
  draw_scene(scene, view, perspective, pixels_per_unit, 0, 1, screen);
  draw_scene(scene, view, perspective, pixels_per_unit, 1, 1, screen);
  draw_scene(scene, view, perspective, pixels_per_unit, 0, 0, screen);
  scene.release();
  return 0;
}
