#include "viewer/steer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/numeric.h"
#include "screen/driver.h"
#include "screen/framebuffer.h"
#include "screen/memory_driver.h"
#include "viewer/frame.h"
#include "viewer/spinvue_run.h"
#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::count_lit;
using viewer_test::kCubeFile;
using viewer_test::same;

using platform::Framebuffer;
using platform::InputEvent;
using platform::MemoryDriver;
using Kind = platform::InputEvent::Kind;

InputEvent key(int code) { return InputEvent::key_press(code); }
InputEvent arrow(int scan) { return InputEvent::key_press(0, scan); }
constexpr int kUp = 72, kDown = 80, kLeft = 75, kRight = 77;

class SteerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(load_scene_bytes(viewer_.scene, kCubeFile), 1);
    centre_on_screen(viewer_.view, viewer_.screen);
  }
  // The screen position of the point (x, y, z) as the viewer now turns it,
  // at the steering's size, in parallel projection.
  void where(const Steering& s, float x, float y, float z, int& sx, int& sy) const {
    int16_t px = 0, py = 0;
    project_parallel(viewer_.view, s.size(), x, y, z, px, py);
    sx = px;
    sy = py;
  }
  // The classic first frame: the picture the frame loop shows first.
  Framebuffer classic_first_frame() {
    Viewer classic;
    load_scene_bytes(classic.scene, kCubeFile);
    centre_on_screen(classic.view, classic.screen);
    MemoryDriver d;
    d.queue_key(27);
    run_frame_loop(classic, d);
    return d.paused_pictures.at(0);
  }
  Viewer viewer_;
};

// The arrow keys and a drag turn about the screen's axes: the near side of
// the figure (the point nearest the eye, x = 1 at the start) moves the way
// named, by 5 degrees a key and 0.01 radians a pixel, and a point on the
// axis of the turn stays.
TEST_F(SteerTest, ArrowsAndDragTurnAboutTheScreenAxes) {
  const double key = std::sin(kSteerKeyTurn) * 170.0;
  struct Case {
    const char* what;
    std::vector<InputEvent> events;
    double dx, dy;   // where the near point moves, pixels
    float still[3];  // a point that stays where it was
  } cases[] = {
      {"right", {arrow(kRight)}, key, 0.0, {0, 0, 1}},
      {"left", {arrow(kLeft)}, -key, 0.0, {0, 0, 1}},
      {"up", {arrow(kUp)}, 0.0, -key, {0, 1, 0}},
      {"down", {arrow(kDown)}, 0.0, key, {0, 1, 0}},
      {"drag right 40",
       {InputEvent::pointer(Kind::kPress, 100, 100), InputEvent::pointer(Kind::kMove, 120, 100),
        InputEvent::pointer(Kind::kRelease, 140, 100)},
       std::sin(0.4) * 170.0,
       0.0,
       {0, 0, 1}},
      {"drag down 30",
       {InputEvent::pointer(Kind::kPress, 300, 200), InputEvent::pointer(Kind::kMove, 300, 230),
        InputEvent::pointer(Kind::kRelease, 300, 230)},
       0.0,
       std::sin(0.3) * 170.0,
       {0, 1, 0}},
      {"a move without a press", {InputEvent::pointer(Kind::kMove, 500, 400)}, 0.0, 0.0, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    Viewer v;
    load_scene_bytes(v.scene, kCubeFile);
    centre_on_screen(v.view, v.screen);
    Steering s(v);
    int16_t sx0, sy0, stx0, sty0;
    project_parallel(v.view, s.size(), 1, 0, 0, sx0, sy0);
    project_parallel(v.view, s.size(), c.still[0], c.still[1], c.still[2], stx0, sty0);
    for (const InputEvent& e : c.events) EXPECT_TRUE(s.apply(e)) << c.what;
    int16_t sx, sy, stx, sty;
    project_parallel(v.view, s.size(), 1, 0, 0, sx, sy);
    project_parallel(v.view, s.size(), c.still[0], c.still[1], c.still[2], stx, sty);
    EXPECT_NEAR(sx - sx0, c.dx, 1.0) << c.what;
    EXPECT_NEAR(sy - sy0, c.dy, 1.0) << c.what;
    EXPECT_NEAR(stx, stx0, 1.0) << c.what;
    EXPECT_NEAR(sty, sty0, 1.0) << c.what;
  }
}

// Turns add up, through the poles too: 18 presses of Up bring the near
// point to the top (90 degrees), 36 to the far side, and the angles stay
// numbers on the way; turning back brings back the start.
TEST_F(SteerTest, TurnsAddUpThroughThePoles) {
  Steering s(viewer_);
  for (int i = 0; i < 18; ++i) s.apply(arrow(kUp));
  int x = 0, y = 0;
  where(s, 1, 0, 0, x, y);
  EXPECT_NEAR(x, 319, 1);
  EXPECT_NEAR(y, 239 - 170, 1);
  for (int i = 0; i < 18; ++i) s.apply(arrow(kUp));
  where(s, 0, 0, 1, x, y);  // upside down: z points down the screen
  EXPECT_NEAR(y, 239 + 170, 1);
  EXPECT_TRUE(std::isfinite(viewer_.view.theta_angle) && std::isfinite(viewer_.view.phi_angle) &&
              std::isfinite(viewer_.view.sigma_angle));
  for (int i = 0; i < 36; ++i) s.apply(arrow(kDown));
  for (int i = 0; i < 7; ++i) s.apply(arrow(kRight));
  for (int i = 0; i < 7; ++i) s.apply(arrow(kLeft));
  for (float p : {0.0f, 1.0f}) {
    where(s, p, 1, 1 - p, x, y);
    int16_t x0, y0;
    ViewState start;
    centre_on_screen(start, viewer_.screen);
    project_parallel(start, 170, p, 1, 1 - p, x0, y0);
    EXPECT_NEAR(x, x0, 1);
    EXPECT_NEAR(y, y0, 1);
  }
}

// The first picture is the classic first frame; r brings it back pixel for
// pixel after turns, a drag, zoom, spins and the projection switched, with
// the angles and sines exactly those of the start.
TEST_F(SteerTest, StartPictureAndRBringsItBackExactly) {
  MemoryDriver d;
  d.queue_event(arrow(kRight));
  d.queue_event(InputEvent::pointer(Kind::kPress, 10, 10));
  d.queue_event(InputEvent::pointer(Kind::kMove, 70, 33));
  d.queue_event(key('+'));
  d.queue_event(InputEvent::wheel_turn(2));
  d.queue_event(key(' '));     // the spin again
  d.queue_event(key('p'), 3);  // after three spins
  d.queue_event(key('r'));
  d.queue_event(key('q'));
  const ViewState start = viewer_.view;
  run_steering(viewer_, d);
  EXPECT_TRUE(d.steering);
  ASSERT_EQ(d.event_pictures.size(), 12u);
  EXPECT_GT(count_lit(d.event_pictures[0]), 500);
  EXPECT_TRUE(same(d.event_pictures[0], classic_first_frame()));
  for (size_t i = 1; i < 11; ++i) EXPECT_FALSE(same(d.event_pictures[i], d.event_pictures[0])) << i;
  for (size_t i = 6; i < 10; ++i) {
    EXPECT_FALSE(same(d.event_pictures[i], d.event_pictures[i + 1])) << "spin " << i;
  }
  EXPECT_TRUE(same(d.event_pictures[11], d.event_pictures[0]));
  EXPECT_EQ(viewer_.view.theta_angle, start.theta_angle);
  EXPECT_EQ(viewer_.view.phi_angle, start.phi_angle);
  EXPECT_EQ(viewer_.view.sigma_angle, start.sigma_angle);
  EXPECT_EQ(viewer_.view.cos_phi, start.cos_phi);
  EXPECT_EQ(viewer_.view.sin_sigma, start.sin_sigma);
}

// p switches between the projections, both ways, from either start; the
// perspective picture is the one the perspective projection draws; r
// brings back the projection of the start.
TEST_F(SteerTest, PSwitchesTheProjection) {
  for (const int16_t method : {int16_t{0}, int16_t{1}, int16_t{3}}) {
    Viewer v;
    load_scene_bytes(v.scene, kCubeFile);
    centre_on_screen(v.view, v.screen);
    v.settings.method = method;
    Steering s(v);
    EXPECT_EQ(s.method(), method);
    s.apply(key('p'));
    EXPECT_EQ(s.method(), method == 0 ? 1 : 0);
    s.draw();
    Framebuffer expected;
    draw_scene(v.scene, v.view, v.perspective, 170, s.method(), 1, expected);
    EXPECT_TRUE(same(v.screen, expected));
    s.apply(key('P'));
    EXPECT_EQ(s.method() != 0, method != 0);
    s.apply(key('p'));
    s.apply(key('r'));
    EXPECT_EQ(s.method(), method);
  }
  // Parallel and perspective pictures differ.
  Steering s(viewer_);
  s.draw();
  const Framebuffer parallel = viewer_.screen;
  s.apply(key('p'));
  s.draw();
  EXPECT_FALSE(same(parallel, viewer_.screen));
}

// h cycles hidden lines: off, hidden, faint, off; each picture is the one
// the hidden-line drawing makes for the steered view; the faces are found
// the first time h is pressed. The cube's back edges disappear, then come
// back dotted, then whole.
TEST_F(SteerTest, HCyclesHiddenLines) {
  Steering s(viewer_);
  s.apply(arrow(kRight));
  s.apply(arrow(kUp));
  s.draw();
  const Framebuffer plain = viewer_.screen;
  EXPECT_FALSE(viewer_.hidden.prepared);
  const HiddenMode cycle[] = {HiddenMode::kRemove, HiddenMode::kFaint, HiddenMode::kOff};
  std::vector<int> lit;
  for (const HiddenMode mode : cycle) {
    s.apply(key(mode == HiddenMode::kFaint ? 'H' : 'h'));
    EXPECT_EQ(viewer_.hidden.mode, mode);
    s.draw();
    Framebuffer expected;
    if (mode == HiddenMode::kOff) {
      expected = plain;
    } else {
      draw_scene_hidden(viewer_.hidden, viewer_.scene, viewer_.view, viewer_.perspective, s.size(),
                        s.method(), false, 1, expected);
    }
    EXPECT_TRUE(same(viewer_.screen, expected));
    lit.push_back(count_lit(viewer_.screen));
  }
  EXPECT_TRUE(viewer_.hidden.prepared);
  EXPECT_LT(lit[0], lit[1]);  // hidden, then faint dots added
  EXPECT_LT(lit[1], lit[2]);  // then every line whole again
}

// + and - (= and _ too) and the wheel zoom by 1.25 a step, within
// -10..+12 steps; the picture grows and shrinks about the centre.
TEST_F(SteerTest, ZoomStepsAndLimits) {
  Steering s(viewer_);
  EXPECT_EQ(s.size(), 170.0f);
  s.apply(key('+'));
  EXPECT_EQ(s.zoom_level(), 1);
  EXPECT_EQ(s.size(), to_float32(170.0 * 1.25));
  s.apply(key('='));
  s.apply(InputEvent::wheel_turn(3));
  EXPECT_EQ(s.zoom_level(), 5);
  s.apply(key('-'));
  s.apply(key('_'));
  s.apply(InputEvent::wheel_turn(-1));
  EXPECT_EQ(s.zoom_level(), 2);
  for (int i = 0; i < 30; ++i) s.apply(key('+'));
  EXPECT_EQ(s.zoom_level(), kSteerZoomMax);
  EXPECT_EQ(s.size(), to_float32(170.0 * std::pow(1.25, 12)));
  s.apply(InputEvent::wheel_turn(-1000000));
  EXPECT_EQ(s.zoom_level(), kSteerZoomMin);
  EXPECT_EQ(s.size(), to_float32(170.0 * std::pow(1.25, -10)));
  s.apply(InputEvent::wheel_turn(2147483647));
  EXPECT_EQ(s.zoom_level(), kSteerZoomMax);
  s.zoom(-2147483647 - 1);
  EXPECT_EQ(s.zoom_level(), kSteerZoomMin);
  s.apply(key('r'));
  EXPECT_EQ(s.size(), 170.0f);
}

// The spin turns one degree a frame in the direction of the last turn;
// space freezes it (the wait then has no end) and starts it again; turns
// still work while frozen.
TEST_F(SteerTest, SpaceFreezesAndResumesTheSpin) {
  MemoryDriver d;
  d.queue_event(key(' '), 2);   // two spins, then frozen
  d.queue_event(arrow(kLeft));  // turns while frozen: the spin now goes left
  d.queue_event(key(' '));
  d.queue_event(key('x'), 3);     // after one more spin; an ordinary key does nothing
  viewer_.settings.delay = -536;  // 65000 ms
  run_steering(viewer_, d);
  EXPECT_EQ(d.event_wait_times,
            (std::vector<int>{65000, 65000, 65000, -1, -1, 65000, 65000, 65000}));
  ASSERT_EQ(d.event_pictures.size(), 8u);
  // Spins: pictures 0, 1, 2 differ; frozen 3 = 2; the left turn 4; the spin
  // after it (left) brings 6 to 4 turned by one degree to the left.
  EXPECT_FALSE(same(d.event_pictures[0], d.event_pictures[1]));
  EXPECT_FALSE(same(d.event_pictures[1], d.event_pictures[2]));
  EXPECT_TRUE(same(d.event_pictures[2], d.event_pictures[3]));
  EXPECT_FALSE(same(d.event_pictures[3], d.event_pictures[4]));
  EXPECT_TRUE(same(d.event_pictures[4], d.event_pictures[5]));
  EXPECT_FALSE(same(d.event_pictures[5], d.event_pictures[6]));
  EXPECT_TRUE(same(d.event_pictures[6], d.event_pictures[7]));  // 'x' changed nothing

  // The same turns done directly: 2 degrees right, 5 left, 1 left.
  Viewer v;
  load_scene_bytes(v.scene, kCubeFile);
  centre_on_screen(v.view, v.screen);
  Steering s(v);
  s.spin();
  s.spin();
  s.toggle_frozen();
  s.spin();  // frozen: nothing
  s.turn(-kSteerKeyTurn, 0);
  s.toggle_frozen();
  s.turn(-kSteerSpin, 0);
  s.draw();
  EXPECT_TRUE(same(v.screen, d.event_pictures[7]));
}

// The figure stays where it is put: every steering event (an arrow key, a
// press of the button that starts a drag, the wheel, + and -, p) stops the
// spin before it acts, whether the spin ran or stood; other events leave
// the spin as it is. The spin stands from then on: the wait has no end and
// the picture does not move.
TEST_F(SteerTest, SteeringStopsTheSpin) {
  struct Case {
    const char* what;
    InputEvent event;
    bool stops;
  } cases[] = {
      {"Left", arrow(kLeft), true},
      {"Right", arrow(kRight), true},
      {"Up", arrow(kUp), true},
      {"Down", arrow(kDown), true},
      {"a press of the button", InputEvent::pointer(Kind::kPress, 200, 200), true},
      {"the wheel away", InputEvent::wheel_turn(1), true},
      {"the wheel towards", InputEvent::wheel_turn(-1), true},
      {"+", key('+'), true},
      {"=", key('='), true},
      {"-", key('-'), true},
      {"_", key('_'), true},
      {"p", key('p'), true},
      {"P", key('P'), true},
      {"a pointer move without a press", InputEvent::pointer(Kind::kMove, 300, 10), false},
      {"a release without a press", InputEvent::pointer(Kind::kRelease, 300, 10), false},
      {"a resize", InputEvent::resize(800, 600), false},
      {"an ordinary key", key('x'), false},
      {"Enter", key(13), false},
      {"F1", arrow(59), false},
      {"r", key('r'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Viewer v;
    load_scene_bytes(v.scene, kCubeFile);
    centre_on_screen(v.view, v.screen);
    v.settings.delay = 30;
    MemoryDriver d;
    d.queue_event(c.event, 1);   // after one spin
    d.queue_event(key('q'), 2);  // one spin more (the counts add up), if it spins
    run_steering(v, d);
    const std::vector<int> spinning = {30, 30, 30, 30};
    const std::vector<int> stopped = {30, 30, -1};
    EXPECT_EQ(d.event_wait_times, c.stops ? stopped : spinning);

    // Stopped while standing: it stays stopped, and space starts it again.
    if (!c.stops) continue;
    Viewer w;
    load_scene_bytes(w.scene, kCubeFile);
    centre_on_screen(w.view, w.screen);
    Steering s(w);
    s.toggle_frozen();
    EXPECT_TRUE(s.apply(c.event));
    EXPECT_TRUE(s.frozen());
    s.apply(key(' '));
    EXPECT_FALSE(s.frozen());
  }
}

// A drag stands still once the button is pressed: its moves turn the
// figure, no spin is added, and the release leaves it where it was let go.
TEST_F(SteerTest, ADragLeavesTheFigureWhereItIsLetGo) {
  viewer_.settings.delay = 30;
  MemoryDriver d;
  d.queue_event(InputEvent::pointer(Kind::kPress, 100, 100), 2);
  d.queue_event(InputEvent::pointer(Kind::kMove, 130, 110));
  d.queue_event(InputEvent::pointer(Kind::kRelease, 150, 120));
  d.queue_event(key('x'));
  d.queue_event(key('q'));
  run_steering(viewer_, d);
  EXPECT_EQ(d.event_wait_times, (std::vector<int>{30, 30, 30, -1, -1, -1, -1}));
  ASSERT_EQ(d.event_pictures.size(), 7u);
  EXPECT_TRUE(same(d.event_pictures[2], d.event_pictures[3]));  // the press
  EXPECT_FALSE(same(d.event_pictures[3], d.event_pictures[4]));
  EXPECT_FALSE(same(d.event_pictures[4], d.event_pictures[5]));
  EXPECT_TRUE(same(d.event_pictures[5], d.event_pictures[6]));  // let go: it stays

  // The same turns done directly: two spins, then the drag of 50 x 20.
  Viewer v;
  load_scene_bytes(v.scene, kCubeFile);
  centre_on_screen(v.view, v.screen);
  Steering s(v);
  s.spin();
  s.spin();
  s.turn(30 * kSteerDragTurn, -10 * kSteerDragTurn);
  s.turn(20 * kSteerDragTurn, -10 * kSteerDragTurn);
  s.draw();
  EXPECT_TRUE(same(v.screen, d.event_pictures[6]));
}

// Space starts the spin again after steering, in the direction of the last
// turn; r brings the start view back and leaves the spin running or
// standing as it was (turning right, as at the start).
TEST_F(SteerTest, SpaceRestartsTheSpinAndRLeavesItAsItIs) {
  viewer_.settings.delay = 30;
  MemoryDriver d;
  d.queue_event(arrow(kUp));   // stops the spin
  d.queue_event(key(' '));     // spins on, upward
  d.queue_event(key('r'), 2);  // after two spins (the counts add up): still spinning
  d.queue_event(key(' '), 3);  // after one spin more: stopped
  d.queue_event(key('r'));     // still stopped
  d.queue_event(key('q'));
  run_steering(viewer_, d);
  EXPECT_EQ(d.event_wait_times, (std::vector<int>{30, -1, 30, 30, 30, 30, 30, -1, -1}));
  ASSERT_EQ(d.event_pictures.size(), 9u);
  const Framebuffer start = d.event_pictures[0];
  EXPECT_TRUE(same(d.event_pictures[5], start));   // r, spinning
  EXPECT_FALSE(same(d.event_pictures[6], start));  // ... and the spin goes on
  EXPECT_TRUE(same(d.event_pictures[8], start));   // r, standing

  // Directly: up 5 degrees, two spins up; from the start, one spin right.
  Viewer v;
  load_scene_bytes(v.scene, kCubeFile);
  centre_on_screen(v.view, v.screen);
  Steering s(v);
  s.turn(0, kSteerKeyTurn);
  s.turn(0, kSteerSpin);
  s.draw();
  EXPECT_TRUE(same(v.screen, d.event_pictures[3]));
  s.reset();
  s.turn(kSteerSpin, 0);
  s.draw();
  EXPECT_TRUE(same(v.screen, d.event_pictures[6]));
}

// q, Q, ESC, Ctrl-Q and Alt-Q end the run; other keys and extended keys do
// not.
TEST_F(SteerTest, KeysThatEnd) {
  struct Case {
    InputEvent event;
    bool ends;
  } cases[] = {
      {key('q'), true},
      {key('Q'), true},
      {key(27), true},
      {key(17), true},
      {arrow(16), true},
      {key('a'), false},
      {key(13), false},
      {arrow(59), false},
      {key('1'), false},
      {arrow(73), false},
      {InputEvent::resize(5, 5), false},
  };
  for (const Case& c : cases) {
    Viewer v;
    load_scene_bytes(v.scene, kCubeFile);
    Steering s(v);
    EXPECT_EQ(s.apply(c.event), !c.ends) << c.event.key << " " << c.event.scan;
  }
}

// A resize draws for the new area: scaled by the smaller ratio to
// 640 x 480, centred, aspect kept; r keeps the area; sizes are clamped.
TEST_F(SteerTest, ResizeScalesAndCentres) {
  Steering s(viewer_);
  s.apply(InputEvent::resize(1280, 960));
  s.draw();
  EXPECT_EQ(viewer_.screen.width(), 1280);
  EXPECT_EQ(viewer_.screen.height(), 960);
  EXPECT_EQ(viewer_.view.screen_cx, 639.0f);
  EXPECT_EQ(viewer_.view.screen_cy, 479.0f);
  EXPECT_EQ(s.size(), 340.0f);

  s.apply(InputEvent::resize(800, 960));  // the width decides: 1.25
  EXPECT_EQ(s.size(), to_float32(170.0 * 1.25));
  s.apply(key('+'));
  EXPECT_EQ(s.size(), to_float32(170.0 * 1.25 * 1.25));
  s.apply(arrow(kRight));
  s.apply(key('r'));
  s.draw();
  Framebuffer expected(800, 960);
  ViewState centred;
  centre_on_screen(centred, expected);
  EXPECT_EQ(centred.screen_cx, 399.0f);
  draw_scene(viewer_.scene, centred, viewer_.perspective, to_float32(170.0 * 1.25), 0, 1, expected);
  EXPECT_TRUE(same(viewer_.screen, expected));
  // The cube's picture is centred: as much room left as right.
  int left = 800, right = -1;
  for (int y = 0; y < 960; ++y) {
    for (int x = 0; x < 800; ++x) {
      if (viewer_.screen.at(x, y) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  EXPECT_NEAR(left, 799 - right, 2);

  s.apply(InputEvent::resize(0, 100000));
  EXPECT_EQ(viewer_.screen.width(), 1);
  EXPECT_EQ(viewer_.screen.height(), kSteerLargestSide);
  s.draw();  // a tiny area draws without trouble

  // A window beyond 8192 pixels a side is drawn at its own shape, 8192 on
  // the longer side, and the window scales that up: 12000 x 6000 draws
  // 8192 x 4096, the figure at the scale of that drawing.
  const struct {
    int width, height;
    int drawn_width, drawn_height;
  } large[] = {{12000, 12000, 8192, 8192},
               {12000, 6000, 8192, 4096},
               {6000, 24576, 2000, 8192},
               {8192, 8192, 8192, 8192},
               {100000, 3, 8192, 1}};
  for (const auto& c : large) {
    s.apply(InputEvent::resize(c.width, c.height));
    EXPECT_EQ(viewer_.screen.width(), c.drawn_width) << c.width << "x" << c.height;
    EXPECT_EQ(viewer_.screen.height(), c.drawn_height) << c.width << "x" << c.height;
  }
  s.apply(InputEvent::resize(12000, 6000));
  EXPECT_EQ(s.size(), to_float32(170.0 * (4096.0 / 480.0)));
}

}  // namespace

namespace {

// The whole run from the command line: --steer, and only --steer, runs the
// steering loop (no pause of the frame loop, the driver asked for steering),
// with the settings files read as for the frame loop; the first picture is the classic
// first frame; the run ends with status 0 and the driver stopped.
class SteerRunTest : public TempDirTest {};

TEST_F(SteerRunTest, OnlySteerRunsTheSteeringLoop) {
  write_file("cube.qmz", kCubeFile);
  write_file("ORVELKA.CFG", "delay=120\r\n");
  const char* classic[] = {"spinvue", "cube"};
  MemoryDriver plain;
  plain.queue_key(27);
  ASSERT_EQ(run_viewer(2, classic, 4711, &plain), 0);
  EXPECT_FALSE(plain.steering);
  EXPECT_TRUE(plain.event_wait_times.empty());
  ASSERT_EQ(plain.pauses, std::vector<uint16_t>{120});

  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"spinvue", "--steer", "cube"},
        std::vector<const char*>{"spinvue", "cube", "--steer"}}) {
    MemoryDriver steered;
    steered.queue_event(key('+'), 1);
    ASSERT_EQ(run_viewer(static_cast<int>(args.size()), args.data(), 4711, &steered), 0);
    EXPECT_TRUE(steered.steering);
    EXPECT_TRUE(steered.pauses.empty());
    // Spinning, then + stops the spin: the wait has no end.
    EXPECT_EQ(steered.event_wait_times, (std::vector<int>{120, 120, -1}));
    ASSERT_EQ(steered.event_pictures.size(), 3u);
    EXPECT_TRUE(same(steered.event_pictures[0], plain.paused_pictures[0]));
    EXPECT_EQ(steered.stop_calls, 1);
  }
}

// --view with --steer: the first picture is the frame loop's first one
// from that view, and r comes back to it (not to the unturned figure).
TEST_F(SteerRunTest, RReturnsToTheStartOfView) {
  write_file("cube.qmz", kCubeFile);
  const char* plain_args[] = {"spinvue", "--view", "40,-25,15", "cube"};
  MemoryDriver plain;
  plain.queue_key(27);
  ASSERT_EQ(run_viewer(4, plain_args, 4711, &plain), 0);
  const char* unturned_args[] = {"spinvue", "cube"};
  MemoryDriver unturned;
  unturned.queue_key(27);
  ASSERT_EQ(run_viewer(2, unturned_args, 4711, &unturned), 0);
  ASSERT_FALSE(same(plain.paused_pictures.at(0), unturned.paused_pictures.at(0)));

  const char* steer_args[] = {"spinvue", "--steer", "--view=40,-25,15", "cube"};
  MemoryDriver steered;
  steered.queue_event(arrow(kLeft));
  steered.queue_event(arrow(kUp));
  steered.queue_event(key('r'));
  steered.queue_event(key('q'));
  ASSERT_EQ(run_viewer(4, steer_args, 4711, &steered), 0);
  ASSERT_EQ(steered.event_pictures.size(), 4u);
  EXPECT_TRUE(same(steered.event_pictures[0], plain.paused_pictures[0]));
  EXPECT_FALSE(same(steered.event_pictures[2], steered.event_pictures[0]));
  EXPECT_TRUE(same(steered.event_pictures[3], steered.event_pictures[0]));
}

}  // namespace
