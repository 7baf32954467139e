// Hidden lines (--hidden, --hidden=faint): the parts of lines that the
// scene's faces (scene/faces.h) hide from the eye are left out, or drawn
// faint.
//
// What is visible. The eye is the perspective set-up's, in both
// projections: a point nearer the viewer has a greater first turned
// coordinate (its depth); in the parallel projection the viewer looks along
// the negative of that axis from infinitely far. A point of a line is
// hidden when a face lies between it and the eye, with three exceptions: a
// face the line bounds never hides it; where the line and a face meet at
// the same depth the line wins (a small depth margin, kHiddenDepthMargin);
// and a face too flat to span a pixel on the screen hides nothing.
//
// How. The faces are drawn, as the lines are, from the points' screen
// places (the same truncated pixels), into a depth buffer of the picture's
// size that keeps, for every pixel centre, the depth of the nearest face and
// which triangle it is. Depth is one number a point that changes linearly
// across a face on the screen in both projections: the turned depth h in
// parallel, 10 / (10 - h) (the perspective's scale of the point) in
// perspective. A raster line is then walked pixel by pixel (the very pixels
// the plain line lights): a pixel is drawn when no face is there, the face
// there is one the line bounds, or the line is not behind that face's depth
// by more than the face changes over one pixel (so that lines on faces seen
// edge-on and along silhouettes stay whole). For SVG each line is cut
// exactly: against every triangle the buffer shows within a pixel of the
// line, the part of the line inside the triangle on the screen and behind
// its plane is worked out in closed form, and what no triangle hides is
// visible.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/svg.h"
#include "scene/faces.h"
#include "screen/driver.h"
#include "viewer/projection.h"

/// What --hidden asks for.
enum class HiddenMode : uint8_t {
  kOff = 0,     ///< every line whole (the default)
  kRemove = 1,  ///< --hidden: hidden parts left out
  kFaint = 2,   ///< --hidden=faint: hidden parts drawn faint
};

/// The mode the option's value names: "" (the bare option) is kRemove,
/// "faint" is kFaint. False for any other value.
bool parse_hidden_mode(const std::string& value, HiddenMode& mode);

/// The next mode of the cycle the steering key h walks: off, hidden, faint.
HiddenMode next_hidden_mode(HiddenMode mode);

/// The colour a hidden part of a line of colour `color` is drawn in by
/// --hidden=faint: the dark member of its pair (9..15 give 1..7, 7 gives
/// dark grey 8); colours without a darker member (1..6, 8) keep theirs.
/// Either way the part is dotted, one pixel on and one off, so it is always
/// darker than the line drawn whole. Colour 0 stays 0.
uint8_t faint_color(uint8_t color);

/// The depth a line may lie behind a face and still be seen at that place:
/// where they meet at the same depth the line wins. In units of the depth
/// (turned coordinate in parallel, perspective scale in perspective).
constexpr double kHiddenDepthMargin = 1e-4;

/// A scene's faces made ready for hidden lines, once after loading: the
/// faces' triangles, and for each path step the faces its segment bounds.
struct HiddenScene {
  struct Triangle {
    uint16_t corner[3];
    uint32_t face;  ///< index into faces
  };
  std::vector<SceneFace> faces;
  std::vector<Triangle> triangles;
  /// The faces bounded by the segment drawn to path step i:
  /// bounded_faces[bounded_start[i]] .. bounded_faces[bounded_start[i + 1] - 1].
  std::vector<uint32_t> bounded_start;
  std::vector<uint32_t> bounded_faces;

  /// True when the segment drawn to step `step` bounds face `face`.
  bool bounds(uint32_t step, uint32_t face) const {
    for (uint32_t k = bounded_start[step]; k < bounded_start[step + 1]; ++k) {
      if (bounded_faces[k] == face) return true;
    }
    return false;
  }
};

/// Finds the faces of `scene` (find_faces()) and fills `out`. A scene
/// without faces gives an empty one, which hides nothing.
void prepare_hidden_scene(const Scene& scene, HiddenScene& out);

/// The depth buffer and the per-frame numbers of hidden-line drawing. Its
/// buffers are made once per picture size and kept between frames.
class HiddenLines {
 public:
  /// Makes the depth buffer for `scene` seen as `projected` (project_scene()
  /// for `view`, `size` and `method`) on a picture of `width` x `height`.
  void prepare_frame(const Scene& scene, const HiddenScene& hidden, const ProjectedScene& projected,
                     const ViewState& view, int16_t method, int width, int height);

  /// Draws the path as draw_projected() does with mode 1, hidden parts left
  /// out (kRemove) or faint (kFaint): a faint pixel never covers a lit one.
  /// `depth_cue` colours visible parts as --depth-cue does. True when it
  /// drew a pixel or more.
  bool draw(const Scene& scene, const HiddenScene& hidden, const ProjectedScene& projected,
            HiddenMode mode, bool depth_cue, platform::Framebuffer& screen);

  /// The visible pieces of the path's lines (and with kFaint the hidden ones,
  /// marked faint), each line cut where faces hide it and its consecutive
  /// visible pieces merged, in path order.
  void pieces(const Scene& scene, const HiddenScene& hidden, const ProjectedScene& projected,
              HiddenMode mode, bool depth_cue, std::vector<platform::LinePiece>& out);

  int width() const { return width_; }
  int height() const { return height_; }
  /// The face nearest the eye at pixel (x, y), -1 for none (tests).
  int32_t face_at(int x, int y) const { return cells_[index(x, y)].face; }

  /// Lines of at most this many steps (pixels along their longer axis,
  /// less one) whose two end points are both visible, or both hidden, are
  /// taken as wholly so: no face of a surface this fine fits between them.
  static constexpr int kShortLine = 3;

 private:
  struct Cell {
    float depth;   // the nearest face's depth, -infinity for none
    int32_t face;  // that face, -1 for none
  };
  size_t index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  void resize(int width, int height);
  void clear_used();
  void fill_face(const HiddenScene& hidden, const ProjectedScene& projected, uint32_t f);
  // Fills the convex polygon of `n` (3 or 4) corners, counter-clockwise on
  // the screen (positive area), for face f: with one depth (the corners'
  // mean) when `flat`, else (a triangle) with its plane.
  void fill_polygon(uint32_t f, int n, const int64_t* x, const int64_t* y, const float* k,
                    bool flat);
  void fill_small(uint32_t f, int n, const int64_t* x, const int64_t* y, const float* k);
  // Whether the cell at (x, y) lets a line of depth `depth` that bounds the
  // faces own0, own1 (and those of `step`, when it bounds more than two) be
  // seen.
  bool cell_shows(const HiddenScene& hidden, uint32_t step, uint32_t own0, uint32_t own1,
                  uint32_t count, size_t at, double depth) const;
  // Appends to `hidden_parts` the part of the line a-b (parameter 0..1)
  // that face f hides.
  void hidden_part(const HiddenScene& hidden, const ProjectedScene& projected, uint32_t f,
                   const double (&a)[3], const double (&b)[3],
                   std::vector<std::pair<double, double>>& hidden_parts) const;

  int width_ = 0, height_ = 0;
  std::vector<Cell> cells_;                                                // per pixel
  int used_left_ = 0, used_top_ = 0, used_right_ = -1, used_bottom_ = -1;  // cells written
  std::vector<float> key_;           // per point: the depth used for hiding
  std::vector<float> turned_;        // per point: the turned depth h (for the depth cue)
  std::vector<uint8_t> point_seen_;  // per point: 1 when its own pixel shows it
  std::vector<float> slope_;         // per face: how much its depth changes over one pixel
                                     // (for a face within a few pixels, over all of it)
  std::vector<uint32_t> seen_;       // per face: the last line that looked at it (pieces)
  uint32_t line_stamp_ = 0;
};

/// What a viewer keeps for hidden lines: the mode, the scene's faces (found
/// the first time they are needed, once per scene) and the buffers.
struct HiddenLineState {
  HiddenMode mode = HiddenMode::kOff;
  bool prepared = false;  ///< `faces` holds the scene's
  HiddenScene faces;
  HiddenLines lines;
  ProjectedScene projected;  ///< the points' screen places of the last drawing

  /// Finds the faces of `scene` unless done before.
  void prepare(const Scene& scene) {
    if (!prepared) prepare_hidden_scene(scene, faces);
    prepared = true;
  }
  /// True when drawing hides anything: a mode is chosen and the scene has
  /// faces. Otherwise every picture is drawn as without hidden lines.
  bool active() const { return mode != HiddenMode::kOff && prepared && !faces.triangles.empty(); }
};

/// draw_scene() into a framebuffer with hidden lines, as `state.mode` asks
/// (state.prepare() done). Mode 0 erases every line whole, in colour 0,
/// which covers every pixel mode 1 drew. `depth_cue` as for
/// draw_scene_depth_cued(). True when mode 1 drew a pixel.
bool draw_scene_hidden(HiddenLineState& state, const Scene& scene, const ViewState& view,
                       const PerspectiveView& perspective, float size, int16_t method,
                       bool depth_cue, int16_t mode, platform::Framebuffer& screen);

/// The pieces of the scene's lines for a vector picture of `width` x
/// `height` with hidden lines (HiddenLines::pieces()).
void scene_pieces_hidden(HiddenLineState& state, const Scene& scene, const ViewState& view,
                         const PerspectiveView& perspective, float size, int16_t method,
                         bool depth_cue, int width, int height,
                         std::vector<platform::LinePiece>& out);
