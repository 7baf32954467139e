#include "viewer/depth_cue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "image/svg.h"
#include "screen/driver.h"
#include "viewer/projection.h"
#include "viewer/viewer_test_support.h"

namespace {

ViewState screen_view() {
  ViewState v;
  v.screen_cx = 319.0f;
  v.screen_cy = 239.0f;
  return v;
}

void turn(ViewState& v, float angle) {
  v.sin_theta = std::sin(angle), v.cos_theta = std::cos(angle);
  v.sin_phi = std::sin(angle * 2), v.cos_phi = std::cos(angle * 2);
  v.sin_sigma = std::sin(angle * 3), v.cos_sigma = std::cos(angle * 3);
}

TEST(DepthCue, ColourPairs) {
  // clang-format off
  const struct { int color, behind, in_front; } cases[] = {
      {0, 0, 0},   {1, 1, 9},   {2, 2, 10},  {3, 3, 11},  {4, 4, 12},  {5, 5, 13},
      {6, 6, 14},  {7, 7, 15},  {8, 8, 7},   {9, 1, 9},   {10, 2, 10}, {11, 3, 11},
      {12, 4, 12}, {13, 5, 13}, {14, 6, 14}, {15, 7, 15}, {16 + 4, 4, 12},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(depth_cued_color(static_cast<uint8_t>(c.color), false), c.behind) << c.color;
    EXPECT_EQ(depth_cued_color(static_cast<uint8_t>(c.color), true), c.in_front) << c.color;
  }
}

// Unnormalised points, unturned: the depth of a point is its x.
Scene scene_of(const std::vector<ScenePoint>& points, const std::vector<PathStep>& steps) {
  Scene scene;
  scene.point_count = static_cast<uint16_t>(points.size());
  scene.points.reset(new ScenePoint[points.size() + 1]);
  for (size_t i = 0; i < points.size(); ++i) scene.points[i + 1] = points[i];
  scene.path_count = static_cast<uint16_t>(steps.size());
  scene.path.reset(new PathStep[steps.size() + 1]);
  for (size_t i = 0; i < steps.size(); ++i) scene.path[i + 1] = steps[i];
  return scene;
}

TEST(DepthCue, TheMeanDepthOfTheEndsDecides) {
  // Lines on rows apart, each from depth a to depth b.
  const struct {
    float a, b;
    uint8_t want;  // colour 4's pair
  } cases[] = {
      {0.5f, -0.2f, 12},  // mean in front
      {0.2f, -0.5f, 4},   // mean behind
      {0.3f, -0.3f, 4},   // at the centre: behind
      {0.1f, 0.1f, 12},   // wholly in front
      {-0.1f, -0.1f, 4},  // wholly behind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
    const Scene scene = scene_of({{c.a, -0.5f, 0}, {c.b, 0.5f, 0}}, {{1, 0}, {2, 4}});
    platform::SvgLines lines;
    draw_scene(scene, screen_view(), PerspectiveView{}, 170.0f, 0, 1, lines,
               LineColours::kDepthCued);
    ASSERT_EQ(lines.segments().size(), 1u);
    EXPECT_EQ(lines.segments()[0].color, c.want);
  }
  // A path that starts with a coloured step: a point's line to itself.
  const Scene first = scene_of({{0.5f, 0, 0}}, {{1, 9}});
  platform::SvgLines lines;
  draw_scene(first, screen_view(), PerspectiveView{}, 170.0f, 0, 1, lines, LineColours::kDepthCued);
  ASSERT_EQ(lines.segments().size(), 1u);
  EXPECT_EQ(lines.segments()[0].color, 9);
}

TEST(DepthCue, SameLinesAsWithoutOnlyTheColoursDiffer) {
  // A dense scene of crossing lines in all colours, and moves.
  const std::string bytes = viewer_test::dense_scene();
  Scene scene;
  ASSERT_EQ(load_scene_bytes(scene, bytes), 1);
  PerspectiveView perspective;
  setup_perspective(perspective);
  ViewState v = screen_view();
  for (int16_t method : {0, 1}) {
    for (float angle : {0.0f, 0.3f, 2.0f}) {
      SCOPED_TRACE(std::to_string(method) + " " + std::to_string(angle));
      turn(v, angle);
      platform::SvgLines plain, cued;
      draw_scene(scene, v, perspective, 170.0f, method, 1, plain);
      draw_scene(scene, v, perspective, 170.0f, method, 1, cued, LineColours::kDepthCued);
      ASSERT_EQ(plain.segments().size(), cued.segments().size());
      int bright = 0, dark = 0;
      for (size_t i = 0; i < plain.segments().size(); ++i) {
        const platform::LineSegment& p = plain.segments()[i];
        const platform::LineSegment& c = cued.segments()[i];
        ASSERT_EQ(p.x1, c.x1);
        ASSERT_EQ(p.y1, c.y1);
        ASSERT_EQ(p.x2, c.x2);
        ASSERT_EQ(p.y2, c.y2);
        const bool is_bright = c.color == depth_cued_color(p.color, true);
        ASSERT_TRUE(is_bright || c.color == depth_cued_color(p.color, false)) << i;
        (is_bright ? bright : dark)++;
      }
      EXPECT_GT(bright, 100);  // both halves of the figure are there
      EXPECT_GT(dark, 100);

      // Mode 0 erases what mode 1 drew, every pixel.
      platform::Framebuffer fb;
      draw_scene(scene, v, perspective, 170.0f, method, 1, fb, LineColours::kDepthCued);
      draw_scene(scene, v, perspective, 170.0f, method, 0, fb, LineColours::kDepthCued);
      for (size_t i = 0; i < fb.pixel_count(); ++i) ASSERT_EQ(fb.data()[i], 0) << i;
    }
  }

  // Lines through the eye are left out as without the cue.
  Scene eye =
      scene_of({{0, -0.5f, 0}, {20, 0.5f, 0}, {0, 0.5f, 0.5f}}, {{1, 0}, {2, 3}, {3, 3}, {1, 6}});
  platform::SvgLines plain, cued;
  draw_scene(eye, screen_view(), perspective, 170.0f, 1, 1, plain);
  draw_scene(eye, screen_view(), perspective, 170.0f, 1, 1, cued, LineColours::kDepthCued);
  ASSERT_EQ(plain.segments().size(), 1u);
  ASSERT_EQ(cued.segments().size(), 1u);
  EXPECT_EQ(cued.segments()[0].x1, plain.segments()[0].x1);
  EXPECT_EQ(cued.segments()[0].color, 6);  // both ends at depth 0: behind
}

}  // namespace
