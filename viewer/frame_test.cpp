#include "viewer/frame.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/numeric.h"
#include "screen/driver.h"
#include "screen/framebuffer.h"
#include "screen/memory_driver.h"
#include "tests/support/files.h"
#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::count_lit;
using viewer_test::kCubeFile;
using viewer_test::picture_at;
using viewer_test::same;

using platform::Framebuffer;
using platform::MemoryDriver;

constexpr uint16_t kSeed = 4711;

// The view after `frames` frames, from the same seed and settings, computed
// here step by step: phi from lim1 first, then theta from lim2, sigma from lim3.
ViewState replay(const ViewerSettings& s, int frames, uint16_t seed = kSeed) {
  RandomSequence random(seed);
  ViewState view;
  view.screen_cx = 319.0f;
  view.screen_cy = 239.0f;
  for (int i = 0; i < frames; ++i) {
    view.phi_angle = to_float32(
        random_angle_step(s.lim1, random.next()) * static_cast<double>(s.phi) + view.phi_angle);
    view.theta_angle = to_float32(
        random_angle_step(s.lim2, random.next()) * static_cast<double>(s.theta) + view.theta_angle);
    view.sigma_angle = to_float32(
        random_angle_step(s.lim3, random.next()) * static_cast<double>(s.sigma) + view.sigma_angle);
  }
  update_sines(view);
  return view;
}

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(load_scene_bytes(viewer_.scene, kCubeFile), 1);
    viewer_.view.screen_cx = 319.0f;
    viewer_.view.screen_cy = 239.0f;
  }
  // The frame loop from a clear screen and the test's seed, on `driver`.
  void run(platform::Driver& driver) {
    viewer_.screen.clear();
    viewer_.random.seed(kSeed);
    run_frame_loop(viewer_, driver);
  }
  void run() { run(driver_); }
  MemoryDriver driver_;
  Viewer viewer_;
};

TEST_F(FrameLoopTest, FirstFrameUnturnedThenErasedAndTurned) {
  driver_.queue_key(27, 2);  // ESC seen at the third poll: three frames
  const Framebuffer unturned = picture_at(viewer_, viewer_.view);
  run();
  ASSERT_EQ(driver_.pauses, (std::vector<uint16_t>{50, 50, 50}));
  EXPECT_GT(count_lit(unturned), 500);
  EXPECT_TRUE(same(driver_.paused_pictures[0], unturned));
  EXPECT_TRUE(same(driver_.paused_pictures[1], picture_at(viewer_, replay(viewer_.settings, 1))));
  EXPECT_TRUE(same(driver_.paused_pictures[2], picture_at(viewer_, replay(viewer_.settings, 2))));
  EXPECT_EQ(count_lit(viewer_.screen), 0);  // the last frame was erased
  EXPECT_TRUE(driver_.key_waits.empty());

  const ViewState expected = replay(viewer_.settings, 3);
  EXPECT_EQ(viewer_.view.phi_angle, expected.phi_angle);
  EXPECT_EQ(viewer_.view.theta_angle, expected.theta_angle);
  EXPECT_EQ(viewer_.view.sigma_angle, expected.sigma_angle);
  EXPECT_EQ(viewer_.view.sin_sigma, expected.sin_sigma);
  EXPECT_EQ(viewer_.view.cos_phi, expected.cos_phi);
  EXPECT_NE(viewer_.view.theta_angle, 0.0f);
}

TEST_F(FrameLoopTest, FreezeShowsTheFigureOneStepFurther) {
  driver_.queue_key('a');    // freezes after the first frame
  driver_.queue_key('b');    // resumes
  driver_.queue_key(27, 1);  // ESC at the second poll
  run();
  ASSERT_EQ(driver_.pauses.size(), 2u);
  ASSERT_EQ(driver_.key_waits.size(), 1u);
  const Framebuffer frozen = driver_.key_waits[0];
  EXPECT_TRUE(same(frozen, picture_at(viewer_, replay(viewer_.settings, 1))));
  EXPECT_FALSE(same(frozen, driver_.paused_pictures[0]));
  // After the freeze the next frame draws the frozen picture again.
  EXPECT_TRUE(same(frozen, driver_.paused_pictures[1]));
}

// A frame's erase leaves what drawing its lines again in colour 0 leaves,
// pixels and drawing colour: on a clear screen (which it clears) and on one
// with something else on it, in both projections.
TEST_F(FrameLoopTest, EraseLeavesWhatRedrawingInColourZeroLeaves) {
  for (int16_t method : {0, 1}) {
    for (bool something_else : {false, true}) {
      SCOPED_TRACE("method " + std::to_string(method) + (something_else ? ", busy" : ", clear"));
      viewer_.settings.method = method;
      if (method != 0) setup_perspective(viewer_.perspective);
      viewer_.screen.clear();
      viewer_.screen.setcolor(6);
      if (something_else) {
        viewer_.screen.line(0, 0, 639, 479, 14);
        viewer_.screen.set(600, 20, 3);
      }
      Framebuffer expected = viewer_.screen;
      draw_scene(viewer_.scene, viewer_.view, viewer_.perspective, viewer_.settings.size, method, 1,
                 expected);
      draw_scene(viewer_.scene, viewer_.view, viewer_.perspective, viewer_.settings.size, method, 0,
                 expected);
      MemoryDriver driver;
      ASSERT_TRUE(run_frame(viewer_, driver));
      ASSERT_EQ(driver.paused_pictures.size(), 1u);
      EXPECT_GT(count_lit(driver.paused_pictures[0]), 500);  // it drew the figure
      EXPECT_TRUE(same(viewer_.screen, expected));
      EXPECT_EQ(viewer_.screen.color(), expected.color());
      EXPECT_EQ(count_lit(viewer_.screen), something_else ? count_lit(expected) : 0);
    }
  }
}

TEST_F(FrameLoopTest, KeysThatEndFreezeOrResume) {
  struct Key {
    int code, after_polls;
  };
  struct Case {
    const char* what;
    std::vector<Key> keys;
    size_t frames, freezes;
    int unread;  // the scan code left behind by an ending extended key, or -1
  } cases[] = {
      {"ESC", {{27, 0}}, 1, 0, -1},
      {"extended key (F1)", {{0, 0}, {59, 0}}, 1, 0, 59},
      {"no key for four frames, then ESC", {{27, 4}}, 5, 0, -1},
      {"ordinary key, then ESC", {{'x', 0}, {27, 0}}, 1, 1, -1},
      {"ordinary key, then Alt-Q", {{'x', 0}, {0, 0}, {16, 0}}, 1, 1, 16},
      {"Ctrl-Q", {{17, 0}}, 1, 0, -1},
      {"Ctrl-Q after four frames", {{17, 4}}, 5, 0, -1},
      {"ordinary key, then Ctrl-Q", {{'x', 0}, {17, 0}}, 1, 1, -1},
      {"Ctrl-A freezes, another key resumes, ESC", {{1, 0}, {'y', 0}, {27, 1}}, 2, 1, -1},
      {"Enter, space, then an arrow key", {{13, 0}, {' ', 0}, {0, 2}, {72, 0}}, 3, 1, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDriver driver;
    for (const Key& k : c.keys) driver.queue_key(k.code, k.after_polls);
    driver.queue_key(-1, 1000);  // a sentinel behind the scripted keys
    run(driver);
    EXPECT_EQ(driver.pauses.size(), c.frames);
    EXPECT_EQ(driver.key_waits.size(), c.freezes);
    // Exactly the keys up to the ending one were read: of an extended key
    // only its first code, 0.
    if (c.unread != -1) {
      EXPECT_EQ(driver.read_key(viewer_.screen), c.unread);
    }
    EXPECT_EQ(driver.read_key(viewer_.screen), -1);
  }
}

TEST(RandomStepTest, StepsForLimits) {
  struct Case {
    int16_t lim, r, k;
  } cases[] = {
      {10, 0, 0},
      {10, 16384, 5},
      {10, 32767, 10},
      {0, 32767, 0},
      {-1, 0, 0},
      {-1, 32767, 0},
      {-3, 16383, 0},
      {-3, 16384, -1},
      {-3, 32767, -1},
      {-12, 32767, -10},
      {32767, 0, 0},
      {32767, 1234, -1234},
      {32767, 32767, -32767},
      {-32768, 32767, -32766},
      {32766, 32767, 32766},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(random_angle_step(c.lim, c.r), c.k) << c.lim << " " << c.r;
  }
}

TEST_F(FrameLoopTest, LimitsPickTheirAngleInOrder) {
  // lim1 goes with phi and takes the first random value of a frame, lim2
  // with theta and the second, lim3 with sigma and the third.
  struct Case {
    int16_t lim1, lim2, lim3;
  } cases[] = {
      {32767, 0, 0}, {0, 32767, -1}, {-1, 0, 32767}, {-3, -3, -3}, {10, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lim1) + " " + std::to_string(c.lim2) + " " +
                 std::to_string(c.lim3));
    MemoryDriver driver;
    driver.keep_pictures = false;
    driver.queue_key(27, 19);  // twenty frames
    viewer_.view = ViewState{};
    viewer_.view.screen_cx = 319.0f;
    viewer_.view.screen_cy = 239.0f;
    viewer_.settings.lim1 = c.lim1;
    viewer_.settings.lim2 = c.lim2;
    viewer_.settings.lim3 = c.lim3;
    run(driver);
    ASSERT_EQ(driver.pauses.size(), 20u);
    const ViewState want = replay(viewer_.settings, 20);
    EXPECT_EQ(viewer_.view.phi_angle, want.phi_angle);
    EXPECT_EQ(viewer_.view.theta_angle, want.theta_angle);
    EXPECT_EQ(viewer_.view.sigma_angle, want.sigma_angle);
    const float angles[3] = {viewer_.view.phi_angle, viewer_.view.theta_angle,
                             viewer_.view.sigma_angle};
    const int16_t lims[3] = {c.lim1, c.lim2, c.lim3};
    for (int a = 0; a < 3; ++a) {
      if (lims[a] == 0 || lims[a] == -1) {
        EXPECT_EQ(angles[a], 0.0f) << a;  // never moves
      } else if (lims[a] < -1 || lims[a] == 32767) {
        EXPECT_LT(angles[a], 0.0f) << a;  // turns the other way
      } else {
        EXPECT_GT(angles[a], 0.0f) << a;
      }
    }
  }
}

TEST_F(FrameLoopTest, DelayIsAnUnsignedPause) {
  for (int16_t delay : {50, 0, 32767, -1, -100, -32768}) {
    MemoryDriver driver;
    driver.queue_key(27, 1);
    viewer_.settings.delay = delay;
    run(driver);
    const uint16_t want = static_cast<uint16_t>(delay < 0 ? 65536 + delay : delay);
    EXPECT_EQ(driver.pauses, (std::vector<uint16_t>{want, want})) << delay;
  }
}

TEST(AngleTest, AnglesStayNumbers) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(advance_angle(0.5f, 3, 0.25f), 1.25f);
  EXPECT_EQ(advance_angle(0.5f, -3, 0.25f), -0.25f);
  EXPECT_EQ(advance_angle(0.5f, 0, inf), 0.5f);  // 0 x infinity: unchanged
  EXPECT_EQ(advance_angle(0.5f, 2, inf), 0.5f);
  const float big = advance_angle(3e38f, 10, 3e38f);  // beyond the float range
  EXPECT_TRUE(std::isfinite(big));
  EXPECT_LE(std::fabs(big), 6.3f);
  ViewState v;
  v.theta_angle = FLT_MAX;
  update_sines(v);
  EXPECT_TRUE(std::isfinite(v.sin_theta) && std::isfinite(v.cos_theta));
}

}  // namespace
