// draw_scene(), and project_scene() with draw_projected(), against the
// reference drawing (reference_draw_scene() below): every path step
// projected on its own, one setcolor() and line() a step, the plainest
// reading of the rules. Same pixels, same drawing colour left, for
// random scenes, views, sizes and both projections, and an erase drawn from
// the kept projection leaves what erasing afresh leaves.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "common/numeric.h"
#include "screen/framebuffer.h"
#include "screen/line_reference.h"
#include "viewer/projection.h"

namespace {

// ---- The first drawing, kept as the oracle ---------------------------------

struct Turned {
  float h, a, b;
};

Turned turn(const ViewState& v, float x, float y, float z) {
  const double dx = x, dy = y, dz = z;
  const double w = dx * v.cos_theta - dy * v.sin_theta;
  const float f = to_float32(dx * v.sin_theta + dy * v.cos_theta);
  const float h = to_float32(w * v.cos_phi - dz * v.sin_phi);
  const float g = to_float32(w * v.sin_phi + dz * v.cos_phi);
  const float a =
      to_float32(static_cast<double>(f) * v.cos_sigma - static_cast<double>(g) * v.sin_sigma);
  const float b =
      to_float32(static_cast<double>(f) * v.sin_sigma + static_cast<double>(g) * v.cos_sigma);
  return {h, a, b};
}

double dot(const float (&p)[3], const float (&q)[3]) {
  return static_cast<double>(p[0]) * q[0] + static_cast<double>(p[1]) * q[1] +
         static_cast<double>(p[2]) * q[2];
}

void reference_parallel(const ViewState& v, float size, const ScenePoint& p, int16_t& sx,
                        int16_t& sy) {
  const Turned r = turn(v, p.x, p.y, p.z);
  sx = trunc_to_int16_clamped(static_cast<double>(size) * r.a + v.screen_cx);
  sy = trunc_to_int16_clamped(v.screen_cy - static_cast<double>(size) * r.b);
}

bool reference_perspective(const ViewState& v, const PerspectiveView& pv, float size,
                           const ScenePoint& p, int16_t& sx, int16_t& sy) {
  const Turned turned = turn(v, p.x, p.y, p.z);
  const float r[3] = {turned.h, turned.a, turned.b};
  const double denominator = 1.0 - (dot(pv.plane_normal, r) + pv.plane_offset) /
                                       (dot(pv.plane_normal, pv.eye) + pv.plane_offset);
  if (!(denominator > 0.0)) return false;
  const float u = to_float32(1.0 / denominator);
  if (!std::isfinite(u)) return false;
  float from_plane[3];
  for (int k = 0; k < 3; ++k) {
    const float meet = to_float32((static_cast<double>(r[k]) - pv.eye[k]) * u + pv.eye[k]);
    from_plane[k] = to_float32(static_cast<double>(meet) - pv.plane_point[k]);
  }
  const float s = to_float32(dot(from_plane, pv.screen_right));
  const float t = to_float32(dot(from_plane, pv.screen_up));
  if (!std::isfinite(s) || !std::isfinite(t)) return false;
  sx = trunc_to_int16_clamped(static_cast<double>(size) * s + v.screen_cx);
  sy = trunc_to_int16_clamped(v.screen_cy - static_cast<double>(size) * t);
  return true;
}

void reference_draw_scene(const Scene& scene, const ViewState& view, const PerspectiveView& pv,
                          float size, int16_t method, int16_t mode, platform::Framebuffer& screen) {
  float pixels = size;
  if (std::isnan(pixels)) pixels = 0.0f;
  pixels = std::fmax(-FLT_MAX, std::fmin(FLT_MAX, pixels));
  bool have_previous = false, previous_visible = false;
  int16_t px = 0, py = 0;
  for (int i = 1; i <= scene.path_count; ++i) {
    const PathStep& step = scene.path[i];
    if (step.point < 1 || step.point > scene.point_count) continue;
    const ScenePoint& p = scene.points[step.point];
    int16_t x = 0, y = 0;
    bool visible = true;
    if (method != 0) visible = reference_perspective(view, pv, pixels, p, x, y);
    else reference_parallel(view, pixels, p, x, y);
    if (step.color != 0) {
      if (!have_previous) {
        px = x;
        py = y;
        previous_visible = visible;
      }
      if (visible && previous_visible) {
        screen.setcolor(mode != 0 ? step.color : 0);
        platform::line_reference::line(screen, px, py, x, y, screen.color());
      }
    }
    px = x;
    py = y;
    previous_visible = visible;
    have_previous = true;
  }
}

// ---- Random scenes -----------------------------------------------------------

// A scene of `points` points and `steps` steps: coordinates mostly inside the
// normalised box, some far out, some at or behind the eye (depth >= 10 in
// perspective), and a few that are no number; steps in all colours (also
// above 15), moves among them, and a few naming no point.
Scene random_scene(std::mt19937& rng, int points, int steps) {
  Scene scene;
  scene.point_count = static_cast<uint16_t>(points);
  scene.points = std::make_unique<ScenePoint[]>(static_cast<size_t>(points) + 1);
  std::uniform_real_distribution<float> unit(-1.2f, 1.2f), wide(-40.0f, 40.0f);
  std::uniform_int_distribution<int> kind(0, 99);
  for (int i = 1; i <= points; ++i) {
    ScenePoint& p = scene.points[i];
    const int k = kind(rng);
    if (k < 80) p = {unit(rng), unit(rng), unit(rng)};
    else if (k < 95) p = {wide(rng), wide(rng), wide(rng)};
    else if (k < 98) p = {1e30f, -3e38f, unit(rng)};
    else
      p = {std::numeric_limits<float>::quiet_NaN(), unit(rng),
           std::numeric_limits<float>::infinity()};
  }
  scene.path_count = static_cast<uint16_t>(steps);
  scene.path = std::make_unique<PathStep[]>(static_cast<size_t>(steps) + 1);
  std::uniform_int_distribution<int> point(1, points), color(1, 17);
  for (int i = 1; i <= steps; ++i) {
    PathStep& s = scene.path[i];
    const int k = kind(rng);
    s.point = static_cast<uint16_t>(k < 2 ? (k == 0 ? 0 : points + 1) : point(rng));
    s.color = static_cast<int16_t>(k < 15 ? 0 : color(rng));
  }
  return scene;
}

ViewState random_view(std::mt19937& rng) {
  std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
  ViewState v;
  v.theta_angle = angle(rng);
  v.phi_angle = angle(rng);
  v.sigma_angle = angle(rng);
  v.sin_theta = std::sin(v.theta_angle), v.cos_theta = std::cos(v.theta_angle);
  v.sin_phi = std::sin(v.phi_angle), v.cos_phi = std::cos(v.phi_angle);
  v.sin_sigma = std::sin(v.sigma_angle), v.cos_sigma = std::cos(v.sigma_angle);
  v.screen_cx = 319.0f;
  v.screen_cy = 239.0f;
  return v;
}

bool same(const platform::Framebuffer& a, const platform::Framebuffer& b) {
  return a.color() == b.color() && std::memcmp(a.data(), b.data(), a.pixel_count()) == 0;
}

TEST(DrawDifferential, SamePixelsAsStepByStepProjection) {
  std::mt19937 rng(2026);
  PerspectiveView pv;
  setup_perspective(pv);
  const float sizes[] = {170.0f,
                         40.0f,
                         900.0f,
                         -170.0f,
                         1e6f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  // Steps >= points: every point projected once; fewer steps than points:
  // only the named ones.
  const int shapes[][2] = {{300, 2000}, {2000, 300}, {1, 5}, {50, 50}};
  int lit_frames = 0;
  for (const auto& shape : shapes) {
    for (int round = 0; round < 6; ++round) {
      const Scene scene = random_scene(rng, shape[0], shape[1]);
      const ViewState view = random_view(rng);
      for (float size : sizes) {
        for (int16_t method : {0, 1}) {
          SCOPED_TRACE(std::to_string(shape[0]) + " points, size " + std::to_string(size) +
                       ", method " + std::to_string(method));
          platform::Framebuffer want, got, kept;
          want.setcolor(3), got.setcolor(3), kept.setcolor(3);
          reference_draw_scene(scene, view, pv, size, method, 1, want);
          draw_scene(scene, view, pv, size, method, 1, got);
          ProjectedScene projected;
          project_scene(scene, view, pv, size, method, projected);
          draw_projected(scene, projected, 1, kept);
          ASSERT_TRUE(same(want, got));
          ASSERT_TRUE(same(want, kept));
          for (size_t i = 0; i < want.pixel_count(); ++i) {
            if (want.data()[i] != 0) {
              ++lit_frames;
              break;
            }
          }
          // Something else on the screen, then the erase: from the kept
          // projection as from a fresh one.
          want.line(0, 0, 639, 479, 14), got.line(0, 0, 639, 479, 14),
              kept.line(0, 0, 639, 479, 14);
          reference_draw_scene(scene, view, pv, size, method, 0, want);
          draw_scene(scene, view, pv, size, method, 0, got);
          draw_projected(scene, projected, 0, kept);
          ASSERT_TRUE(same(want, got));
          ASSERT_TRUE(same(want, kept));
        }
      }
    }
  }
  EXPECT_GT(lit_frames, 150);  // the scenes really drew something
}

// ---- Each point's place ------------------------------------------------------

// Coordinates at the edges of the arithmetic: signed zeros, the smallest and
// largest floats, values about the eye's depth of 10 (a turn of 0 leaves x as
// the depth), and no numbers at all.
const float kEdgeValues[] = {0.0f,
                             -0.0f,
                             std::numeric_limits<float>::denorm_min(),
                             -std::numeric_limits<float>::denorm_min(),
                             FLT_MIN,
                             1e-30f,
                             9.999999f,
                             std::nextafter(10.0f, 0.0f),
                             10.0f,
                             std::nextafter(10.0f, 20.0f),
                             -10.0f,
                             1e19f,
                             -1e19f,
                             1e30f,
                             3e38f,
                             FLT_MAX,
                             -FLT_MAX,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};

// A scene whose path names every point once, so that project_scene() works
// out all of them (by blocks). Most points are ordinary; `edge_percent` of
// the coordinates come from kEdgeValues, so that some blocks hold only
// ordinary points and others edge ones.
Scene every_point_scene(std::mt19937& rng, int points, int edge_percent) {
  Scene scene;
  scene.point_count = static_cast<uint16_t>(points);
  scene.points = std::make_unique<ScenePoint[]>(static_cast<size_t>(points) + 1);
  std::uniform_real_distribution<float> unit(-1.2f, 1.2f), wide(-12.0f, 12.0f);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<size_t> edge(0, std::size(kEdgeValues) - 1);
  auto coordinate = [&] {
    const int k = percent(rng);
    if (k < edge_percent) return kEdgeValues[edge(rng)];
    return k < 70 ? unit(rng) : wide(rng);
  };
  for (int i = 1; i <= points; ++i) {
    ScenePoint& p = scene.points[i];
    p.x = coordinate();
    p.y = coordinate();
    p.z = coordinate();
  }
  scene.path_count = static_cast<uint16_t>(points);
  scene.path = std::make_unique<PathStep[]>(static_cast<size_t>(points) + 1);
  for (int i = 1; i <= points; ++i) scene.path[i] = {static_cast<uint16_t>(i), 1};
  return scene;
}

TEST(ProjectionDifferential, EveryPlaceAsThePointByPointProjection) {
  std::mt19937 rng(15);
  PerspectiveView fixed_eye;
  setup_perspective(fixed_eye);
  // Another eye: the general perspective, not the fixed eye's.
  PerspectiveView other_eye = fixed_eye;
  other_eye.eye[0] = 14.0f;
  other_eye.screen_right[2] = 0.25f;
  ViewState unturned;  // angle 0: depth x, across y, up z
  unturned.screen_cx = 319.0f;
  unturned.screen_cy = 239.0f;
  const float sizes[] = {170.0f,  1e-3f, 1e6f,
                         -170.0f, 3e38f, std::numeric_limits<float>::infinity()};
  int visible = 0, hidden = 0, edge_points = 0;
  for (int round = 0; round < 40; ++round) {
    // Many ordinary points with a few edge ones; and many edge ones.
    const int edge_percent = round % 4 == 3 ? 60 : 1;
    const Scene scene = every_point_scene(rng, 64 * 7 + round, edge_percent);
    const ViewState view = round % 2 == 0 ? unturned : random_view(rng);
    for (float size : sizes) {
      for (int16_t method : {0, 1, 2}) {
        const PerspectiveView& pv = method == 2 ? other_eye : fixed_eye;
        ProjectedScene projected;
        project_scene(scene, view, pv, size, method, projected);
        ASSERT_EQ(projected.points.size(), static_cast<size_t>(scene.point_count) + 1);
        const float pixels =
            std::isnan(size) ? 0.0f : std::fmax(-FLT_MAX, std::fmin(FLT_MAX, size));
        for (int i = 1; i <= scene.point_count; ++i) {
          const ScenePoint& p = scene.points[i];
          int16_t x = 0, y = 0;
          bool shown = true;
          if (method == 0) reference_parallel(view, pixels, p, x, y);
          else shown = reference_perspective(view, pv, pixels, p, x, y);
          const ScreenPoint& got = projected.points[static_cast<size_t>(i)];
          ASSERT_EQ(got.visible, shown ? 1 : 0)
              << "point " << i << " (" << p.x << ", " << p.y << ", " << p.z << ") method " << method
              << " size " << size;
          ASSERT_EQ(got.x, x) << "point " << i << " (" << p.x << ", " << p.y << ", " << p.z
                              << ") method " << method << " size " << size;
          ASSERT_EQ(got.y, y) << "point " << i << " (" << p.x << ", " << p.y << ", " << p.z
                              << ") method " << method << " size " << size;
          if (method != 0) (shown ? visible : hidden) += 1;
          for (float c : {p.x, p.y, p.z}) {
            if (!std::isfinite(c) || std::fabs(c) > 1e18f) {
              ++edge_points;
              break;
            }
          }
        }
      }
    }
  }
  // Both outcomes of the perspective, and edge points, really came up.
  EXPECT_GT(visible, 10000);
  EXPECT_GT(hidden, 1000);
  EXPECT_GT(edge_points, 1000);
}

TEST(DrawDifferential, AKeptProjectionOfAnotherSceneDrawsNothing) {
  std::mt19937 rng(7);
  const Scene small = random_scene(rng, 20, 40), large = random_scene(rng, 200, 400);
  PerspectiveView pv;
  setup_perspective(pv);
  ProjectedScene projected;
  project_scene(small, random_view(rng), pv, 170.0f, 0, projected);
  platform::Framebuffer fb;
  draw_projected(large, projected, 1, fb);  // must not read past the 21 places
  for (size_t i = 0; i < fb.pixel_count(); ++i) ASSERT_EQ(fb.data()[i], 0);
}

}  // namespace
