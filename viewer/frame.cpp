#include "viewer/frame.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"
#include "screen/keys.h"

namespace {

constexpr double kFullTurn = 6.283185307179586476925;  // radians

// The colours draw_frame() draws a viewer's lines in.
LineColours colours_of(const Viewer& v) {
  return v.depth_cue ? LineColours::kDepthCued : LineColours::kSteps;
}

}  // namespace

// An erase directly follows its drawing (only a pause, which shows the
// screen and changes nothing, comes in between). Every pixel the erase sets
// is one the drawing set, and the erase sets them all to 0; when the screen
// was all 0 before the drawing, it is all 0 after the erase, which is what
// clearing it gives at a fraction of the cost of drawing the lines again.
void draw_frame(Viewer& v, int16_t mode, platform::Framebuffer& screen) {
  const LineColours colours = colours_of(v);
  if (v.hidden.active()) {
    // Hidden lines: the same shortcut for the erase; otherwise it draws the
    // lines whole in colour 0, which covers every pixel the drawing lit.
    if (mode != 0) {
      v.erase.drawn_on_clear_screen = screen.is_clear();
      v.erase.drew_a_line =
          draw_scene_hidden(v.hidden, v.scene, v.view, v.perspective, v.settings.size,
                            v.settings.method, v.depth_cue, 1, screen);
      return;
    }
    if (v.erase.drawn_on_clear_screen) {
      v.erase.drawn_on_clear_screen = false;
      screen.clear();
      return;
    }
    draw_scene_hidden(v.hidden, v.scene, v.view, v.perspective, v.settings.size, v.settings.method,
                      v.depth_cue, 0, screen);
    return;
  }
  if (mode != 0) {
    project_scene(v.scene, v.view, v.perspective, v.settings.size, v.settings.method, v.projected,
                  colours);
    v.erase.drawn_on_clear_screen = screen.is_clear();
    v.erase.drew_a_line = draw_projected(v.scene, v.projected, mode, screen, colours);
    return;
  }
  if (v.erase.drawn_on_clear_screen) {
    v.erase.drawn_on_clear_screen = false;
    screen.clear();
    // The colour the last erased line would have left.
    if (v.erase.drew_a_line) screen.setcolor(0);
    return;
  }
  draw_projected(v.scene, v.projected, mode, screen, colours);
}

void draw_frame(Viewer& v, int16_t mode, platform::LineSink& sink) {
  const LineColours colours = colours_of(v);
  v.erase = EraseState{};
  if (mode != 0) {
    project_scene(v.scene, v.view, v.perspective, v.settings.size, v.settings.method, v.projected,
                  colours);
  }
  draw_projected(v.scene, v.projected, mode, sink, colours);
}

int16_t random_angle_step(int16_t lim, int16_t r) {
  const int32_t range = low16(static_cast<int32_t>(lim) + 1);  // 32767 wraps to -32768
  // |range| <= 32768 and 0 <= r <= 32767: the product fits in 32 bits and
  // the quotient in 16.
  return static_cast<int16_t>(range * static_cast<int32_t>(r) / 32768);
}

float advance_angle(float angle, int16_t k, float step) {
  const double sum = static_cast<double>(k) * step + angle;
  const float stored = to_float32(sum);
  if (std::isfinite(stored)) return stored;
  if (std::isfinite(sum)) return to_float32(std::fmod(sum, kFullTurn));
  return angle;
}

void update_sines(ViewState& view) {
  view.cos_theta = to_float32(std::cos(static_cast<double>(view.theta_angle)));
  view.sin_theta = to_float32(std::sin(static_cast<double>(view.theta_angle)));
  view.cos_phi = to_float32(std::cos(static_cast<double>(view.phi_angle)));
  view.sin_phi = to_float32(std::sin(static_cast<double>(view.phi_angle)));
  view.cos_sigma = to_float32(std::cos(static_cast<double>(view.sigma_angle)));
  view.sin_sigma = to_float32(std::sin(static_cast<double>(view.sigma_angle)));
}

void turn_view(Viewer& viewer) {
  const ViewerSettings& s = viewer.settings;
  ViewState& view = viewer.view;
  // lim1 goes with phi and lim2 with theta; the draws come in this order.
  int16_t k = random_angle_step(s.lim1, viewer.random.next());
  view.phi_angle = advance_angle(view.phi_angle, k, s.phi);
  k = random_angle_step(s.lim2, viewer.random.next());
  view.theta_angle = advance_angle(view.theta_angle, k, s.theta);
  k = random_angle_step(s.lim3, viewer.random.next());
  view.sigma_angle = advance_angle(view.sigma_angle, k, s.sigma);
  update_sines(view);
}

bool run_frame(Viewer& viewer, platform::Driver& driver) {
  draw_frame(viewer, 1, viewer.screen);
  // A negative delay d waits 65536 + d ms.
  driver.pause(static_cast<uint16_t>(viewer.settings.delay), viewer.screen);
  draw_frame(viewer, 0, viewer.screen);

  // The angles change only between an erase and the next drawing.
  turn_view(viewer);

  if (!driver.key_waiting()) return true;
  // ESC, Ctrl-Q or an extended key ends the run; any other key freezes the
  // picture, one step further on, until the next key.
  int key = driver.read_key(viewer.screen);
  if (!platform::ends_the_run(key)) {
    draw_frame(viewer, 1, viewer.screen);
    key = driver.read_key(viewer.screen);
  }
  return !platform::ends_the_run(key);
}

float fitted_size(float size, int width, int height) {
  const double factor = std::min(static_cast<double>(width) / platform::kScreenWidth,
                                 static_cast<double>(height) / platform::kScreenHeight);
  return to_float32(static_cast<double>(size) * factor);
}

void fit_to_driver(Viewer& viewer, platform::Driver& driver, float size) {
  int width = 0, height = 0;
  driver.picture_size(width, height);
  width = std::clamp(width, 1, kLargestPictureSide);
  height = std::clamp(height, 1, kLargestPictureSide);
  if (width == viewer.screen.width() && height == viewer.screen.height()) return;
  viewer.screen = platform::Framebuffer(width, height);
  viewer.erase = EraseState{};
  centre_on_screen(viewer.view, viewer.screen);
  viewer.settings.size = fitted_size(size, width, height);
}

void run_frame_loop(Viewer& viewer, platform::Driver& driver) {
  // The figure's scale at 640 x 480, whatever size the driver asks for.
  const float size = viewer.settings.size;
  do {
    fit_to_driver(viewer, driver, size);
  } while (run_frame(viewer, driver));
}
