#include "viewer/depth_cue.h"

#include <cfloat>
#include <cmath>

uint8_t depth_cued_color(uint8_t color, bool in_front) {
  color &= 15;
  if (color == 0) return 0;
  if (color == 8) return in_front ? 7 : 8;
  const uint8_t dark = color > 8 ? static_cast<uint8_t>(color - 8) : color;
  return in_front ? static_cast<uint8_t>(dark + 8) : dark;
}

void draw_scene_depth_cued(const Scene& scene, const ViewState& view,
                           const PerspectiveView& perspective, float size, int16_t method,
                           int16_t mode, platform::LineSink& screen) {
  if (mode == 0) {  // erasing: no colour to choose
    draw_scene(scene, view, perspective, size, method, mode, screen);
    return;
  }
  // The walk and the projections of draw_scene(), step for step, so that
  // every line has the same end points; only the colour differs.
  const float pixels_per_unit =
      std::isnan(size) ? 0.0f : std::fmax(-FLT_MAX, std::fmin(FLT_MAX, size));
  const bool use_perspective = method != 0;
  bool have_previous = false;
  bool previous_visible = false;
  int16_t previous_x = 0, previous_y = 0;
  float previous_depth = 0.0f;
  for (int i = 1; i <= scene.path_count; ++i) {
    const PathStep& step = scene.path[i];
    if (step.point < 1 || step.point > scene.point_count) continue;
    const ScenePoint& p = scene.points[step.point];

    int16_t x = 0, y = 0;
    bool visible = true;
    if (use_perspective) {
      visible = project_perspective(view, perspective, pixels_per_unit, p.x, p.y, p.z, x, y);
    } else {
      project_parallel(view, pixels_per_unit, p.x, p.y, p.z, x, y);
    }
    const float depth = point_depth(view, p.x, p.y, p.z);

    if (step.color != 0) {
      if (!have_previous) {
        previous_x = x;
        previous_y = y;
        previous_visible = visible;
        previous_depth = depth;
      }
      if (visible && previous_visible) {
        const bool in_front = static_cast<double>(previous_depth) + depth > 0.0;
        screen.line(previous_x, previous_y, x, y,
                    depth_cued_color(static_cast<uint8_t>(step.color & 15), in_front));
      }
    }
    previous_x = x;
    previous_y = y;
    previous_visible = visible;
    previous_depth = depth;
    have_previous = true;
  }
}
