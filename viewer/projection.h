// Turning the normalised scene and projecting it onto the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "common/line_sink.h"
#include "screen/framebuffer.h"
#include "viewer/scene_file.h"

/// The turn of the figure and the screen centre. The angles (radians) are
/// never reduced; the sines and cosines are the only form in which they reach
/// the projection and are recomputed once a frame.
struct ViewState {
  float theta_angle = 0.0f;
  float phi_angle = 0.0f;
  float sigma_angle = 0.0f;
  float sin_theta = 0.0f, cos_theta = 1.0f;
  float sin_phi = 0.0f, cos_phi = 1.0f;
  float sin_sigma = 0.0f, cos_sigma = 1.0f;
  float screen_cx = 0.0f;  ///< set by centre_on_screen(): 319 on 640 x 480
  float screen_cy = 0.0f;  ///< set by centre_on_screen(): 239 on 640 x 480
};

/// Puts the screen centre of `view` at the middle of `screen`: getmaxx() / 2
/// and getmaxy() / 2, in integer division.
void centre_on_screen(ViewState& view, const platform::Framebuffer& screen);

/// The perspective set-up: eye, view plane and the plane's screen axes.
/// All 0 until setup_perspective() fills it.
struct PerspectiveView {
  float eye[3] = {0, 0, 0};           ///< the eye point E
  float plane_point[3] = {0, 0, 0};   ///< a point P of the view plane
  float plane_normal[3] = {0, 0, 0};  ///< Q: the plane is Q.X + d = 0
  float plane_offset = 0;             ///< d
  float screen_right[3] = {0, 0, 0};  ///< V: maps to screen x
  float screen_up[3] = {0, 0, 0};     ///< U: maps to screen y, upward
};

/// Fills `view` for the viewer's fixed eye: looking from (10, 0, 0) at the
/// plane through the origin, screen up along z and right along y.
void setup_perspective(PerspectiveView& view);

/// Screen position of (x, y, z) in the parallel projection: the turned point's
/// horizontal and vertical positions times `size` (pixels per unit) about the
/// screen centre, truncated toward zero and clamped to 16 bits.
void project_parallel(const ViewState& view, float size, float x, float y, float z,
                      int16_t& screen_x, int16_t& screen_y);

/// Screen position of (x, y, z) in the perspective projection (needs
/// setup_perspective). False, with the outputs untouched, when the turned
/// point lies at or behind the eye, or its image is not a finite number.
bool project_perspective(const ViewState& view, const PerspectiveView& perspective, float size,
                         float x, float y, float z, int16_t& screen_x, int16_t& screen_y);

/// A point's place on the screen. `visible` is 0 when the perspective
/// projection leaves it out (at or behind the eye, or no finite image); x
/// and y are then 0.
struct ScreenPoint {
  int16_t x = 0, y = 0;
  uint8_t visible = 0;
};

/// How a drawing colours its lines.
enum class LineColours : uint8_t {
  kSteps,      ///< each line in its step's colour (its low four bits)
  kDepthCued,  ///< that colour's bright or dark member, by the line's depth (depth_cue.h)
};

/// The screen places of a scene's points for one view, by point number
/// (entry 0 unused): what draw_scene() works out before it draws. The erase
/// that follows a drawing in the same view can draw from it again.
struct ProjectedScene {
  std::vector<ScreenPoint> points;
  /// With LineColours::kDepthCued: each point's point_depth(), by point
  /// number as `points`; empty otherwise.
  std::vector<float> depths;
};

/// Projects the points of `scene` (each once; with more points than path
/// steps only those the path names) as draw_scene() does: `method` 0 in
/// parallel, otherwise in perspective. Every place is the one
/// project_parallel() or project_perspective() gives, with `size` kept finite.
/// With LineColours::kDepthCued it also keeps each such point's depth.
void project_scene(const Scene& scene, const ViewState& view, const PerspectiveView& perspective,
                   float size, int16_t method, ProjectedScene& out,
                   LineColours colours = LineColours::kSteps);

/// Draws the path of `scene` from the places in `projected` (made by
/// project_scene() for this scene, with the same `colours`) as draw_scene()
/// does, mode 0 in colour 0. A framebuffer's drawing colour is left as the
/// last line's. True when it drew a line; nothing is drawn from places made
/// for another scene, nor depth-cued without the depths.
bool draw_projected(const Scene& scene, const ProjectedScene& projected, int16_t mode,
                    platform::Framebuffer& screen, LineColours colours = LineColours::kSteps);
bool draw_projected(const Scene& scene, const ProjectedScene& projected, int16_t mode,
                    platform::LineSink& sink, LineColours colours = LineColours::kSteps);

/// Walks the path and draws it into `screen` (a framebuffer, or any other
/// LineSink) line by line: mode not 0 in the steps' colours (their low four
/// bits; with LineColours::kDepthCued, the bright or dark member of that
/// colour), mode 0 in colour 0 (which erases what the same call with mode 1
/// drew). `method` 0 projects in parallel, otherwise in perspective. A
/// coloured first step draws from its own point; a line with an end at or
/// behind the eye is left out. project_scene() then draw_projected(), into
/// a buffer of its own: the frame loop keeps one (draw_frame()).
void draw_scene(const Scene& scene, const ViewState& view, const PerspectiveView& perspective,
                float size, int16_t method, int16_t mode, platform::Framebuffer& screen,
                LineColours colours = LineColours::kSteps);
void draw_scene(const Scene& scene, const ViewState& view, const PerspectiveView& perspective,
                float size, int16_t method, int16_t mode, platform::LineSink& sink,
                LineColours colours = LineColours::kSteps);

/// How far (x, y, z) lies towards the eye once turned, in normalised units:
/// positive in front of the plane through the figure's centre (the origin),
/// negative behind it. The same for both projections.
float point_depth(const ViewState& view, float x, float y, float z);
