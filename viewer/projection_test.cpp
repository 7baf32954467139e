#include "viewer/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "image/svg.h"
#include "screen/framebuffer.h"
#include "viewer/viewer_test_support.h"

namespace {

constexpr float kQuarterTurn = static_cast<float>(3.14159265358979323846 / 2);

// The view of a 640 x 480 screen with all angles 0.
ViewState screen_view() {
  ViewState v;
  v.screen_cx = 319.0f;
  v.screen_cy = 239.0f;
  return v;
}

PerspectiveView perspective() {
  PerspectiveView p;
  setup_perspective(p);
  return p;
}

int count_lit(const platform::Framebuffer& fb) {
  int n = 0;
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) n += fb.at(x, y) != 0;
  }
  return n;
}

TEST(ProjectionTest, CentreIsTheMiddleOfTheFramebuffer) {
  struct Case {
    int width, height;
    float cx, cy;
  } cases[] = {{640, 480, 319, 239}, {1024, 768, 511, 383}, {101, 51, 50, 25}, {1, 1, 0, 0}};
  for (const Case& c : cases) {
    ViewState v;
    v.theta_angle = 0.5f;
    centre_on_screen(v, platform::Framebuffer(c.width, c.height));
    EXPECT_EQ(v.screen_cx, c.cx) << c.width;
    EXPECT_EQ(v.screen_cy, c.cy) << c.height;
    EXPECT_EQ(v.theta_angle, 0.5f);  // only the centre changes
  }
  ViewState standard;
  centre_on_screen(standard, platform::Framebuffer());
  const ViewState by_hand = screen_view();
  EXPECT_EQ(standard.screen_cx, by_hand.screen_cx);
  EXPECT_EQ(standard.screen_cy, by_hand.screen_cy);
}

TEST(ProjectionTest, SetupGivesTheFixedEyeAndAxes) {
  const PerspectiveView p = perspective();
  const float expect[][3] = {{10, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const float* got[] = {p.eye, p.plane_point, p.plane_normal, p.screen_right, p.screen_up};
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got[i][k], expect[i][k]) << i << "," << k;
  }
  EXPECT_EQ(p.plane_offset, 0.0f);
}

TEST(ProjectionTest, WorkedScreenPositions) {
  const ViewState v = screen_view();
  const PerspectiveView p = perspective();
  struct Case {
    const char* what;
    bool use_perspective;
    float x, y, z;
    int16_t sx, sy;
  } cases[] = {
      {"parallel", false, 0, 0.5f, 0.25f, 404, 196},
      {"parallel ignores x", false, 0.9f, 0.5f, 0.25f, 404, 196},
      {"perspective, u = 1.05263", true, 0.5f, 0.5f, 0.25f, 408, 194},
      {"perspective behind the plane looks smaller", true, -0.5f, 0.5f, 0.25f, 399, 198},
      {"centre", true, 0.7f, 0, 0, 319, 239},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t sx = -1, sy = -1;
    if (c.use_perspective) {
      ASSERT_TRUE(project_perspective(v, p, 170.0f, c.x, c.y, c.z, sx, sy));
    } else {
      project_parallel(v, 170.0f, c.x, c.y, c.z, sx, sy);
    }
    EXPECT_EQ(sx, c.sx);
    EXPECT_EQ(sy, c.sy);
  }
}

TEST(ProjectionTest, QuarterTurns) {
  int16_t want_x, want_y, sx, sy;
  ViewState turned = screen_view();
  turned.theta_angle = kQuarterTurn;
  turned.sin_theta = 1.0f;
  turned.cos_theta = std::cos(kQuarterTurn);  // -4e-8, as the loop computes it
  project_parallel(screen_view(), 170.0f, 0, 1, 0, want_x, want_y);
  project_parallel(turned, 170.0f, 1, 0, 0, sx, sy);
  EXPECT_EQ(want_x, 489);
  EXPECT_EQ(sx, want_x);
  EXPECT_EQ(sy, want_y);

  ViewState in_plane = screen_view();  // sigma turns the picture on the screen
  in_plane.sin_sigma = 1.0f;
  in_plane.cos_sigma = 0.0f;  // exactly: cos of the float nearest a quarter
                              // turn is -4e-8, which truncates to column 318
  project_parallel(in_plane, 170.0f, 0, 1, 0, sx, sy);
  EXPECT_EQ(sx, 319);
  EXPECT_EQ(sy, 239 - 170);

  ViewState side = screen_view();  // phi: the point on the x axis comes up
  side.sin_phi = 1.0f;
  side.cos_phi = 0.0f;
  project_parallel(side, 170.0f, 1, 0, 0, sx, sy);
  EXPECT_EQ(sx, 319);
  EXPECT_EQ(sy, 239 - 170);
}

TEST(ProjectionTest, TruncatesTowardZeroAndClamps) {
  ViewState v;  // centre at 0, 0
  int16_t sx = 7, sy = 7;
  project_parallel(v, 1.0f, 0, -0.5f, 0.5f, sx, sy);  // -0.5 and 0 - 0.5
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 0);
  project_parallel(v, 1.0f, 0, -1.5f, -1.5f, sx, sy);
  EXPECT_EQ(sx, -1);
  EXPECT_EQ(sy, 1);
  project_parallel(v, 1e30f, 0, 1, -1, sx, sy);
  EXPECT_EQ(sx, 32767);
  EXPECT_EQ(sy, 32767);
  project_parallel(v, 1e30f, 0, -1, 1, sx, sy);
  EXPECT_EQ(sx, -32768);
  EXPECT_EQ(sy, -32768);
}

TEST(ProjectionTest, PerspectiveRefusesPointsAtOrBehindTheEye) {
  const ViewState v = screen_view();
  const PerspectiveView p = perspective();
  int16_t sx = 1, sy = 2;
  for (float depth : {10.0f, 11.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(depth);
    EXPECT_FALSE(project_perspective(v, p, 170.0f, depth, 0.5f, 0.5f, sx, sy));
    EXPECT_EQ(sx, 1);
    EXPECT_EQ(sy, 2);
  }
  // Just in front of the eye the image is huge: clamped, not wrapped.
  ASSERT_TRUE(project_perspective(v, p, 170.0f, 9.9999f, 0.5f, -0.5f, sx, sy));
  EXPECT_EQ(sx, 32767);
  EXPECT_EQ(sy, 32767);
  // Before the set-up nothing is projected.
  EXPECT_FALSE(project_perspective(v, PerspectiveView{}, 170.0f, 0, 0, 0, sx, sy));
}

// Scenes for drawing, from their file text.
Scene scene_from(const std::string& bytes) {
  Scene scene;
  EXPECT_EQ(load_scene_bytes(scene, bytes), 1) << bytes;
  return scene;
}

class DrawTest : public ::testing::Test {
 protected:
  const platform::Framebuffer& fb() { return screen_; }
  platform::Framebuffer screen_;
};

TEST_F(DrawTest, PathsMovesAndColours) {
  // Points on the y axis, normalised to -0.7071, 0 and +0.7071: screen
  // columns 198 (198.79 truncated), 319 and 439 (439.21), all on row 239.
  const std::string points = "3\r\n0 -1 0\r\n0 0 0\r\n0 1 0\r\n";
  const ViewState v = screen_view();
  const PerspectiveView p = perspective();
  const int left = 198, right = 439;

  Scene only_moves = scene_from(points + "3\r\n1 0\r\n2 0\r\n3 0\r\n");
  draw_scene(only_moves, v, p, 170.0f, 0, 1, screen_);
  EXPECT_EQ(count_lit(fb()), 0);

  // 1 -> 2 in colour 4, move to 3, 3 -> 2 in colour 2 (a move in the middle
  // starts a new line: nothing joins 2 and 3 in colour 4).
  Scene two_lines = scene_from(points + "4\r\n1 0\r\n2 4\r\n3 0\r\n2 2\r\n");
  draw_scene(two_lines, v, p, 170.0f, 0, 1, screen_);
  EXPECT_EQ(fb().at(left, 239), 4);
  EXPECT_EQ(fb().at(left + 60, 239), 4);
  EXPECT_EQ(fb().at(right - 60, 239), 2);
  EXPECT_EQ(fb().at(right, 239), 2);
  EXPECT_EQ(count_lit(fb()), right - left + 1);

  // A path that starts with a coloured step: its first line starts at that
  // step's own point (one pixel), not at some stale place like (0, 0).
  screen_.clear();
  Scene starts_coloured = scene_from(points + "1\r\n3 5\r\n");
  draw_scene(starts_coloured, v, p, 170.0f, 0, 1, screen_);
  EXPECT_EQ(fb().at(right, 239), 5);
  EXPECT_EQ(count_lit(fb()), 1);

  // The same in perspective: the points lie in the view plane, same pixels.
  screen_.clear();
  draw_scene(two_lines, v, p, 170.0f, 1, 1, screen_);
  EXPECT_EQ(fb().at(left, 239), 4);
  EXPECT_EQ(fb().at(right, 239), 2);
  EXPECT_EQ(count_lit(fb()), right - left + 1);
}

TEST_F(DrawTest, PerspectiveLeavesOutLinesThroughTheEye) {
  ViewState v = screen_view();
  const PerspectiveView p = perspective();
  // A normalised scene never reaches the eye; a huge turn-free depth does
  // not exist after loading, so build the scene by hand.
  Scene scene;
  scene.point_count = 3;
  scene.points.reset(new ScenePoint[4]);
  scene.points[1] = {0, -0.5f, 0};
  scene.points[2] = {20, 0.5f, 0};  // behind the eye
  scene.points[3] = {0, 0.5f, 0.5f};
  scene.path_count = 4;
  scene.path.reset(new PathStep[5]);
  scene.path[1] = {1, 0};
  scene.path[2] = {2, 3};  // to behind the eye: left out
  scene.path[3] = {3, 3};  // from behind the eye: left out
  scene.path[4] = {1, 6};  // in front: drawn
  draw_scene(scene, v, p, 170.0f, 1, 1, screen_);
  EXPECT_GT(count_lit(fb()), 50);
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) ASSERT_NE(fb().at(x, y), 3);
  }
  draw_scene(scene, v, p, 170.0f, 1, 0, screen_);
  EXPECT_EQ(count_lit(fb()), 0);
}

TEST_F(DrawTest, EraseLeavesEveryPixelBlack) {
  // A dense scene of crossing lines: 200 points on a sphere-like spiral, all
  // joined by a path that jumps across the figure, in all 15 colours.
  const std::string bytes = viewer_test::dense_scene();
  const Scene scene = scene_from(bytes);
  const PerspectiveView p = perspective();
  ViewState v = screen_view();
  for (int16_t method : {0, 1}) {
    for (float angle : {0.0f, 0.3f, 2.0f}) {
      SCOPED_TRACE(std::to_string(method) + " " + std::to_string(angle));
      v.theta_angle = angle;
      v.sin_theta = std::sin(angle), v.cos_theta = std::cos(angle);
      v.sin_phi = std::sin(angle * 2), v.cos_phi = std::cos(angle * 2);
      v.sin_sigma = std::sin(angle * 3), v.cos_sigma = std::cos(angle * 3);
      for (float size : {170.0f, 900.0f, std::numeric_limits<float>::infinity()}) {
        draw_scene(scene, v, p, size, method, 1, screen_);
        if (size == 170.0f) {
          EXPECT_GT(count_lit(fb()), 5000);
        }
        draw_scene(scene, v, p, size, method, 0, screen_);
        ASSERT_EQ(count_lit(fb()), 0) << size;
      }
    }
  }
}

TEST_F(DrawTest, AnyLineSinkGetsTheLinesTheFramebufferLights) {
  // The lines collected by another sink, drawn into a framebuffer, light
  // exactly the pixels that drawing straight into it does.
  const Scene scene = scene_from(
      "4\r\n0 0 0\r\n3 1 0\r\n1 3 2\r\n-2 1 1\r\n"
      "6\r\n1 0\r\n2 4\r\n3 12\r\n4 0\r\n1 9\r\n3 2\r\n");
  ViewState v = screen_view();
  v.sin_theta = 0.6f, v.cos_theta = 0.8f, v.sin_phi = -0.28f, v.cos_phi = 0.96f;
  for (int16_t method : {0, 1}) {
    SCOPED_TRACE(method);
    platform::Framebuffer direct, replayed;
    platform::SvgLines lines;
    draw_scene(scene, v, perspective(), 170.0f, method, 1, direct);
    draw_scene(scene, v, perspective(), 170.0f, method, 1, lines);
    ASSERT_EQ(lines.segments().size(), 4u);  // two moves, four lines
    for (const platform::LineSegment& s : lines.segments()) {
      replayed.line(s.x1, s.y1, s.x2, s.y2, s.color);
    }
    EXPECT_GT(count_lit(direct), 200);
    for (size_t i = 0; i < direct.pixel_count(); ++i) {
      ASSERT_EQ(direct.data()[i], replayed.data()[i]) << i;
    }
  }
}

}  // namespace
