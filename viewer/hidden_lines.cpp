#include "viewer/hidden_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "viewer/depth_cue.h"

bool parse_hidden_mode(const std::string& value, HiddenMode& mode) {
  if (value.empty()) {
    mode = HiddenMode::kRemove;
    return true;
  }
  if (value == "faint") {
    mode = HiddenMode::kFaint;
    return true;
  }
  return false;
}

HiddenMode next_hidden_mode(HiddenMode mode) {
  switch (mode) {
    case HiddenMode::kOff: return HiddenMode::kRemove;
    case HiddenMode::kRemove: return HiddenMode::kFaint;
    case HiddenMode::kFaint: break;
  }
  return HiddenMode::kOff;
}

uint8_t faint_color(uint8_t color) {
  color &= 15;
  if (color > 8) return static_cast<uint8_t>(color - 8);
  if (color == 7) return 8;
  return color;
}

namespace {

// The segments of the path, as find_faces() reads them: `segment(step,
// from, to)` for every step that draws from a point to another.
template <typename F>
void each_segment(const Scene& scene, F&& segment) {
  uint32_t previous = 0;
  for (uint32_t i = 1; i <= scene.path_count; ++i) {
    const uint32_t p = scene.path[i].point;
    if (p < 1 || p > scene.point_count) continue;
    if (scene.path[i].color != 0 && previous != 0 && previous != p) segment(i, previous, p);
    previous = p;
  }
}

uint32_t edge_key(uint32_t p, uint32_t q) { return p < q ? (p << 16) | q : (q << 16) | p; }

}  // namespace

void prepare_hidden_scene(const Scene& scene, HiddenScene& out) {
  out = HiddenScene{};
  out.faces = find_faces(scene);
  out.bounded_start.assign(static_cast<size_t>(scene.path_count) + 2, 0);
  if (out.faces.empty()) return;

  // Each face's edges, and its triangles split along corner 0 to corner 2.
  std::vector<std::pair<uint32_t, uint32_t>> edges;  // (edge key, face)
  edges.reserve(4 * out.faces.size());
  out.triangles.reserve(2 * out.faces.size());
  for (uint32_t f = 0; f < out.faces.size(); ++f) {
    const SceneFace& face = out.faces[f];
    const int count = face.is_quad() ? 4 : 3;
    for (int k = 0; k < count; ++k) {
      edges.emplace_back(edge_key(face.corner[k], face.corner[(k + 1) % count]), f);
    }
    out.triangles.push_back({{face.corner[0], face.corner[1], face.corner[2]}, f});
    if (face.is_quad())
      out.triangles.push_back({{face.corner[0], face.corner[2], face.corner[3]}, f});
  }
  std::sort(edges.begin(), edges.end());

  // The faces each step's segment bounds, step by step.
  std::vector<uint32_t> count(static_cast<size_t>(scene.path_count) + 2, 0);
  const auto faces_of = [&](uint32_t from, uint32_t to) {
    const uint32_t key = edge_key(from, to);
    const auto first = std::lower_bound(edges.begin(), edges.end(), std::make_pair(key, 0u));
    auto last = first;
    while (last != edges.end() && last->first == key) ++last;
    return std::make_pair(first, last);
  };
  each_segment(scene, [&](uint32_t step, uint32_t from, uint32_t to) {
    const auto range = faces_of(from, to);
    count[step] = static_cast<uint32_t>(range.second - range.first);
  });
  for (uint32_t i = 1; i < out.bounded_start.size(); ++i) {
    out.bounded_start[i] = out.bounded_start[i - 1] + count[i - 1];
  }
  out.bounded_faces.resize(out.bounded_start.back());
  each_segment(scene, [&](uint32_t step, uint32_t from, uint32_t to) {
    const auto range = faces_of(from, to);
    uint32_t at = out.bounded_start[step];
    for (auto e = range.first; e != range.second; ++e) out.bounded_faces[at++] = e->second;
  });
}

namespace {

constexpr float kNoFace = -std::numeric_limits<float>::infinity();

// The pixels of the line from (x1, y1) to (x2, y2) that are on a picture of
// `width` x `height`: exactly those Framebuffer::line lights. `pixel(x, y,
// i, d)` is called for each, in order from the canonical start (along the
// major axis, x on a tie, from the smaller coordinate), i being the step
// from that start and d the number of steps of the whole line (0 for a
// line of one pixel). Returns true when the canonical start is (x2, y2).
template <typename F>
__attribute__((always_inline)) inline bool walk_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                                     int width, int height, F&& pixel) {
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  int64_t a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
  int64_t a2 = x_major ? x2 : y2, b2 = x_major ? y2 : x2;
  const bool swapped = a2 < a1;
  if (swapped) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  const int64_t a_max = (x_major ? width : height) - 1;
  const int64_t b_max = (x_major ? height : width) - 1;
  const int64_t d = a2 - a1, m = b2 - b1;
  const int64_t am = m < 0 ? -m : m, dir = m < 0 ? -1 : 1;
  if (d == 0) {
    if (a1 >= 0 && a1 <= a_max && b1 >= 0 && b1 <= b_max) {
      pixel(static_cast<int>(x_major ? a1 : b1), static_cast<int>(x_major ? b1 : a1), 0, 0);
    }
    return swapped;
  }
  if (a2 < 0 || a1 > a_max) return swapped;
  const int64_t lo = a1 < 0 ? -a1 : 0, hi = a2 > a_max ? a_max - a1 : d;
  // The minor offset at step i is floor((d + 2 i |m|) / (2 d)); e is the
  // remainder, carried from step to step as the framebuffer does.
  const int64_t wrap = 2 * d, step = 2 * am;
  const int64_t start = d + lo * step;  // below 2^35: |m|, d and lo are below 2^17
  int64_t offset = start / wrap, e = start % wrap;
  for (int64_t i = lo; i <= hi; ++i) {
    const int64_t a = a1 + i, b = b1 + dir * offset;
    if (b >= 0 && b <= b_max) {
      pixel(static_cast<int>(x_major ? a : b), static_cast<int>(x_major ? b : a), i, d);
    }
    e += step;
    if (e >= wrap) {
      e -= wrap;
      ++offset;
    }
  }
  return swapped;
}

// The triangle's corners on the screen, turned so that its area is positive
// (corners counter-clockwise with y down), and its depth plane.
struct ScreenTriangle {
  int64_t x[3], y[3];
  double depth[3];
  int64_t area2;    // twice the area, in square pixels; 0 for none
  double dx, dy;    // depth change per pixel right and down
  bool ok = false;  // all corners projected and the area not 0

  double depth_at(double px, double py) const {
    return depth[0] + dx * (px - static_cast<double>(x[0])) + dy * (py - static_cast<double>(y[0]));
  }
  // The edge function of the edge from corner k to the next: positive
  // inside.
  double edge(int k, double px, double py) const {
    const int j = (k + 1) % 3;
    return static_cast<double>(x[j] - x[k]) * (py - static_cast<double>(y[k])) -
           static_cast<double>(y[j] - y[k]) * (px - static_cast<double>(x[k]));
  }
};

ScreenTriangle screen_triangle(const HiddenScene::Triangle& t, const ProjectedScene& projected,
                               const std::vector<float>& key) {
  ScreenTriangle s;
  for (int k = 0; k < 3; ++k) {
    const ScreenPoint& p = projected.points[t.corner[k]];
    if (p.visible == 0) return s;
    s.x[k] = p.x;
    s.y[k] = p.y;
    s.depth[k] = key[t.corner[k]];
  }
  s.area2 = (s.x[1] - s.x[0]) * (s.y[2] - s.y[0]) - (s.x[2] - s.x[0]) * (s.y[1] - s.y[0]);
  if (s.area2 == 0) return s;
  if (s.area2 < 0) {
    std::swap(s.x[1], s.x[2]);
    std::swap(s.y[1], s.y[2]);
    std::swap(s.depth[1], s.depth[2]);
    s.area2 = -s.area2;
  }
  const double area = static_cast<double>(s.area2);
  const double d1 = s.depth[1] - s.depth[0], d2 = s.depth[2] - s.depth[0];
  const double x1 = static_cast<double>(s.x[1] - s.x[0]), y1 = static_cast<double>(s.y[1] - s.y[0]);
  const double x2 = static_cast<double>(s.x[2] - s.x[0]), y2 = static_cast<double>(s.y[2] - s.y[0]);
  s.dx = (d1 * y2 - d2 * y1) / area;
  s.dy = (d2 * x1 - d1 * x2) / area;
  s.ok = std::isfinite(s.dx) && std::isfinite(s.dy);
  return s;
}

}  // namespace

void HiddenLines::resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  cells_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Cell{kNoFace, -1});
  used_left_ = used_top_ = 0;
  used_right_ = used_bottom_ = -1;
}

void HiddenLines::clear_used() {
  for (int y = used_top_; y <= used_bottom_; ++y) {
    std::fill(cells_.begin() + static_cast<ptrdiff_t>(index(used_left_, y)),
              cells_.begin() + static_cast<ptrdiff_t>(index(used_right_, y)) + 1,
              Cell{kNoFace, -1});
  }
  used_left_ = width_;
  used_top_ = height_;
  used_right_ = used_bottom_ = -1;
}

void HiddenLines::prepare_frame(const Scene& scene, const HiddenScene& hidden,
                                const ProjectedScene& projected, const ViewState& view,
                                int16_t method, int width, int height) {
  resize(std::max(width, 1), std::max(height, 1));
  clear_used();
  const bool perspective = method != 0;

  // Every point's depth, from its turn: h in parallel; in perspective the
  // scale 10 / (10 - h), which runs linearly across a flat face on the
  // screen (a point at or behind the eye is not drawn, and has none).
  const size_t points = static_cast<size_t>(scene.point_count) + 1;
  key_.resize(points);
  turned_.resize(points);
  point_seen_.assign(points, 1);
  for (uint32_t p = 1; p < points; ++p) {
    const ScenePoint& s = scene.points[p];
    const float h = point_depth(view, s.x, s.y, s.z);
    turned_[p] = h;
    key_[p] = perspective ? static_cast<float>(1.0 / (1.0 - static_cast<double>(h) / 10.0)) : h;
  }

  slope_.assign(hidden.faces.size(), 0.0f);
  seen_.assign(hidden.faces.size(), 0);
  line_stamp_ = 0;
  if (projected.points.size() != points) return;
  for (uint32_t f = 0; f < hidden.faces.size(); ++f) fill_face(hidden, projected, f);

  // Whether each point is seen at its own pixel: no face there, the face
  // there one of its own, or the point not behind it.
  for (uint32_t p = 1; p < points; ++p) {
    const ScreenPoint& s = projected.points[p];
    if (s.visible == 0 || s.x < 0 || s.y < 0 || s.x >= width_ || s.y >= height_) continue;
    const Cell& cell = cells_[index(s.x, s.y)];
    if (cell.face < 0) continue;
    const double depth = key_[p];
    if (static_cast<double>(cell.depth) - kHiddenDepthMargin <= depth) continue;
    const SceneFace& face = hidden.faces[static_cast<size_t>(cell.face)];
    if (face.corner[0] == p || face.corner[1] == p || face.corner[2] == p || face.corner[3] == p) {
      continue;
    }
    if (static_cast<double>(cell.depth) - slope_[static_cast<size_t>(cell.face)] -
            kHiddenDepthMargin <=
        depth) {
      continue;
    }
    point_seen_[p] = 0;
  }
}

namespace {

// Twice the signed area of the triangle a, b, c on the screen.
inline int64_t turn_of(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
  return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
}

}  // namespace

void HiddenLines::fill_face(const HiddenScene& hidden, const ProjectedScene& projected,
                            uint32_t f) {
  const SceneFace& face = hidden.faces[f];
  const int n = face.is_quad() ? 4 : 3;
  int64_t x[4], y[4];
  float k[4];
  int left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  for (int c = 0; c < n; ++c) {
    const ScreenPoint& p = projected.points[face.corner[c]];
    if (p.visible == 0) return;
    x[c] = p.x;
    y[c] = p.y;
    k[c] = key_[face.corner[c]];
    left = std::min<int>(left, p.x);
    right = std::max<int>(right, p.x);
    top = std::min<int>(top, p.y);
    bottom = std::max<int>(bottom, p.y);
  }
  if (right < 0 || bottom < 0 || left >= width_ || top >= height_) return;
  // Within a few pixels a face takes one depth: across so few pixels its
  // depth range, its reach, covers what a plane would add.
  const bool small = right - left <= 3 && bottom - top <= 3;

  if (n == 4 && small) {
    // A convex quad in one go (a quad folded on the screen, near an
    // outline, is two triangles).
    const int64_t t0 = turn_of(x[0], y[0], x[1], y[1], x[2], y[2]);
    const int64_t t1 = turn_of(x[1], y[1], x[2], y[2], x[3], y[3]);
    const int64_t t2 = turn_of(x[2], y[2], x[3], y[3], x[0], y[0]);
    const int64_t t3 = turn_of(x[3], y[3], x[0], y[0], x[1], y[1]);
    const bool positive = t0 > 0 && t1 > 0 && t2 > 0 && t3 > 0;
    const bool negative = t0 < 0 && t1 < 0 && t2 < 0 && t3 < 0;
    if (positive || negative) {
      if (negative) {
        std::swap(x[1], x[3]);
        std::swap(y[1], y[3]);
        std::swap(k[1], k[3]);
      }
      fill_small(f, 4, x, y, k);
      return;
    }
  }
  // Triangles: (0, 1, 2) and, for a quad, (0, 2, 3).
  for (int part = 0; part < n - 2; ++part) {
    int64_t tx[3] = {x[0], x[part + 1], x[part + 2]};
    int64_t ty[3] = {y[0], y[part + 1], y[part + 2]};
    float tk[3] = {k[0], k[part + 1], k[part + 2]};
    const int64_t area2 = turn_of(tx[0], ty[0], tx[1], ty[1], tx[2], ty[2]);
    if (area2 == 0) continue;
    if (area2 < 0) {
      std::swap(tx[1], tx[2]);
      std::swap(ty[1], ty[2]);
      std::swap(tk[1], tk[2]);
    }
    if (small) {
      fill_small(f, 3, tx, ty, tk);
    } else {
      fill_polygon(f, 3, tx, ty, tk, false);
    }
  }
}

void HiddenLines::fill_small(uint32_t f, int n, const int64_t* x64, const int64_t* y64,
                             const float* k) {
  // fill_polygon() with one depth, for a polygon within 4 x 4 pixels: the
  // same edge functions and rule, relative to the top left corner of its
  // box, in 32 bits.
  int32_t x[4], y[4];
  int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  float k_low = k[0], k_high = k[0], sum = 0.0f;
  for (int c = 0; c < n; ++c) {
    x[c] = static_cast<int32_t>(x64[c]);
    y[c] = static_cast<int32_t>(y64[c]);
    left = std::min(left, x[c]);
    right = std::max(right, x[c]);
    top = std::min(top, y[c]);
    bottom = std::max(bottom, y[c]);
    k_low = std::min(k_low, k[c]);
    k_high = std::max(k_high, k[c]);
    sum += k[c];
  }
  const int32_t x0 = std::max(left, 0), x1 = std::min(right, width_ - 1);
  const int32_t y0 = std::max(top, 0), y1 = std::min(bottom, height_ - 1);
  if (x0 > x1 || y0 > y1) return;
  slope_[f] = std::max(slope_[f], k_high - k_low);
  const float depth = static_cast<float>((static_cast<double>(sum)) / n);
  int32_t row_edge[4] = {0, 0, 0, 0}, step_x[4] = {0, 0, 0, 0}, step_y[4] = {0, 0, 0, 0};
  for (int e = 0; e < n; ++e) {
    const int j = e + 1 == n ? 0 : e + 1;
    const int32_t ex = x[j] - x[e], ey = y[j] - y[e];
    step_x[e] = -ey;
    step_y[e] = ex;
    const int32_t bias = (ey < 0 || (ey == 0 && ex > 0)) ? 0 : -1;
    row_edge[e] = ex * (y0 - y[e]) - ey * (x0 - x[e]) + bias;
  }
  bool any = false;
  for (int32_t py = y0; py <= y1; ++py) {
    int32_t e0 = row_edge[0], e1 = row_edge[1], e2 = row_edge[2], e3 = row_edge[3];
    Cell* cell = &cells_[index(x0, py)];
    for (int32_t px = x0; px <= x1; ++px, ++cell) {
      const bool take = (e0 | e1 | e2 | e3) >= 0 && depth > cell->depth;
      if (take) *cell = Cell{depth, static_cast<int32_t>(f)};
      any = any || take;
      e0 += step_x[0];
      e1 += step_x[1];
      e2 += step_x[2];
      e3 += step_x[3];
    }
    for (int e = 0; e < 4; ++e) row_edge[e] += step_y[e];
  }
  if (any) {
    used_left_ = std::min(used_left_, x0);
    used_right_ = std::max(used_right_, x1);
    used_top_ = std::min(used_top_, y0);
    used_bottom_ = std::max(used_bottom_, y1);
  }
}

void HiddenLines::fill_polygon(uint32_t f, int n, const int64_t* x, const int64_t* y,
                               const float* k, bool flat) {
  int64_t lo_x = x[0], hi_x = x[0], lo_y = y[0], hi_y = y[0];
  float k_low = k[0], k_high = k[0];
  for (int c = 1; c < n; ++c) {
    lo_x = std::min(lo_x, x[c]);
    hi_x = std::max(hi_x, x[c]);
    lo_y = std::min(lo_y, y[c]);
    hi_y = std::max(hi_y, y[c]);
    k_low = std::min(k_low, k[c]);
    k_high = std::max(k_high, k[c]);
  }
  const int left = static_cast<int>(std::max<int64_t>(lo_x, 0));
  const int right = static_cast<int>(std::min<int64_t>(hi_x, width_ - 1));
  const int top = static_cast<int>(std::max<int64_t>(lo_y, 0));
  const int bottom = static_cast<int>(std::min<int64_t>(hi_y, height_ - 1));
  if (left > right || top > bottom) return;

  // Edge functions at the top left pixel, and their steps. A pixel centre
  // on an edge belongs to the face on one side only: the edge's own rule
  // (it runs up, or right along a row) takes it, the other side's excludes
  // it, so that faces sharing an edge cover each pixel once. Screen
  // coordinates are 16 bits, so every edge function fits in 64.
  int64_t row_edge[4] = {0, 0, 0, 0}, step_x[4] = {0, 0, 0, 0}, step_y[4] = {0, 0, 0, 0};
  for (int e = 0; e < n; ++e) {
    const int j = e + 1 == n ? 0 : e + 1;
    const int64_t ex = x[j] - x[e], ey = y[j] - y[e];
    step_x[e] = -ey;
    step_y[e] = ex;
    const int64_t bias = (ey < 0 || (ey == 0 && ex > 0)) ? 0 : -1;
    row_edge[e] = ex * (top - y[e]) - ey * (left - x[e]) + bias;
  }

  double depth_left = 0.0, dx = 0.0, dy = 0.0;
  float slope = k_high - k_low;
  if (flat) {
    double sum = 0.0;
    for (int c = 0; c < n; ++c) sum += k[c];
    depth_left = sum / n;
  } else {
    const double area = static_cast<double>(turn_of(x[0], y[0], x[1], y[1], x[2], y[2]));
    const double d1 = static_cast<double>(k[1]) - k[0], d2 = static_cast<double>(k[2]) - k[0];
    const double x1 = static_cast<double>(x[1] - x[0]), y1 = static_cast<double>(y[1] - y[0]);
    const double x2 = static_cast<double>(x[2] - x[0]), y2 = static_cast<double>(y[2] - y[0]);
    dx = (d1 * y2 - d2 * y1) / area;
    dy = (d2 * x1 - d1 * x2) / area;
    depth_left =
        k[0] + dx * static_cast<double>(left - x[0]) + dy * static_cast<double>(top - y[0]);
    slope = static_cast<float>(std::fabs(dx) + std::fabs(dy));
  }
  slope_[f] = std::max(slope_[f], slope);

  bool any = false;
  for (int py = top; py <= bottom; ++py) {
    int64_t e0 = row_edge[0], e1 = row_edge[1], e2 = row_edge[2], e3 = row_edge[3];
    double depth = depth_left;
    Cell* cell = &cells_[index(left, py)];
    for (int px = left; px <= right; ++px, ++cell) {
      if ((e0 | e1 | e2 | e3) >= 0) {
        const float z = static_cast<float>(depth);
        if (z > cell->depth) {
          *cell = Cell{z, static_cast<int32_t>(f)};
          any = true;
        }
      }
      e0 += step_x[0];
      e1 += step_x[1];
      e2 += step_x[2];
      e3 += step_x[3];
      depth += dx;
    }
    for (int e = 0; e < 4; ++e) row_edge[e] += step_y[e];
    depth_left += dy;
  }
  if (any) {
    used_left_ = std::min(used_left_, left);
    used_right_ = std::max(used_right_, right);
    used_top_ = std::min(used_top_, top);
    used_bottom_ = std::max(used_bottom_, bottom);
  }
}

inline bool HiddenLines::cell_shows(const HiddenScene& hidden, uint32_t step, uint32_t own0,
                                    uint32_t own1, uint32_t count, size_t at, double depth) const {
  const Cell cell = cells_[at];
  // Seen: no face here; the line not behind the face; the face one it
  // bounds; or the line within what the face's depth changes over a pixel,
  // the pixel centre being up to half a pixel off the line.
  if (cell.face < 0 || static_cast<double>(cell.depth) - kHiddenDepthMargin <= depth) return true;
  const uint32_t face = static_cast<uint32_t>(cell.face);
  if (face == own0 || face == own1 || (count > 2 && hidden.bounds(step, face))) return true;
  return static_cast<double>(cell.depth) - slope_[face] - kHiddenDepthMargin <= depth;
}

bool HiddenLines::draw(const Scene& scene, const HiddenScene& hidden,
                       const ProjectedScene& projected, HiddenMode mode, bool depth_cue,
                       platform::Framebuffer& screen) {
  if (projected.points.size() != static_cast<size_t>(scene.point_count) + 1) return false;
  resize(screen.width(), screen.height());
  bool drew = false;
  const ScreenPoint* points = projected.points.data();
  each_segment(scene, [&](uint32_t step, uint32_t from, uint32_t to) {
    const ScreenPoint a = points[from], b = points[to];
    if (a.visible == 0 || b.visible == 0) return;
    const uint8_t base = static_cast<uint8_t>(scene.path[step].color & 15);
    const uint8_t color =
        depth_cue ? depth_cued_color(base, static_cast<double>(turned_[from]) + turned_[to] > 0.0)
                  : base;
    const int64_t steps = std::max(std::abs(static_cast<int64_t>(b.x) - a.x),
                                   std::abs(static_cast<int64_t>(b.y) - a.y));
    if (steps <= kShortLine && point_seen_[from] != 0 && point_seen_[to] != 0) {
      screen.line(a.x, a.y, b.x, b.y, color);
      drew = true;
      return;
    }
    if (steps <= kShortLine && mode == HiddenMode::kRemove && point_seen_[from] == 0 &&
        point_seen_[to] == 0) {
      return;
    }
    const uint8_t faint = faint_color(base);
    // The faces this line bounds: the first two at hand, any more looked up.
    const uint32_t first = hidden.bounded_start[step],
                   count = hidden.bounded_start[step + 1] - first;
    const uint32_t own0 = count > 0 ? hidden.bounded_faces[first] : UINT32_MAX;
    const uint32_t own1 = count > 1 ? hidden.bounded_faces[first + 1] : UINT32_MAX;
    // The walk goes from the canonical start, which may be `to`.
    const bool to_first =
        (std::abs(static_cast<int64_t>(b.x) - a.x) >= std::abs(static_cast<int64_t>(b.y) - a.y))
            ? b.x < a.x
            : b.y < a.y;
    const double k_start = to_first ? key_[to] : key_[from];
    const double k_end = to_first ? key_[from] : key_[to];
    const double k_step = steps == 0 ? 0.0 : (k_end - k_start) / static_cast<double>(steps);
    walk_line(a.x, a.y, b.x, b.y, width_, height_, [&](int x, int y, int64_t i, int64_t) {
      const double line_depth = k_start + k_step * static_cast<double>(i);
      if (cell_shows(hidden, step, own0, own1, count, index(x, y), line_depth)) {
        screen.set(x, y, color);
        drew = true;
      } else if (mode == HiddenMode::kFaint && (i & 1) == 0 && screen.at(x, y) == 0) {
        screen.set(x, y, faint);
        drew = true;
      }
    });
  });
  return drew;
}

void HiddenLines::hidden_part(const HiddenScene& hidden, const ProjectedScene& projected,
                              uint32_t f, const double (&a)[3], const double (&b)[3],
                              std::vector<std::pair<double, double>>& hidden_parts) const {
  const SceneFace& face = hidden.faces[f];
  for (int part = 0; part < (face.is_quad() ? 2 : 1); ++part) {
    const HiddenScene::Triangle triangle{
        {face.corner[0], face.corner[part + 1], face.corner[part + 2]}, f};
    const ScreenTriangle s = screen_triangle(triangle, projected, key_);
    if (!s.ok) continue;
    double lo = 0.0, hi = 1.0;
    // Where value(t) = at_a + (at_b - at_a) t is above 0, within lo..hi.
    const auto keep_positive = [&](double at_a, double at_b) {
      const double change = at_b - at_a;
      if (change == 0.0) {
        if (!(at_a > 0.0)) hi = -1.0;
        return;
      }
      const double root = -at_a / change;
      if (change > 0.0) lo = std::max(lo, root);
      else hi = std::min(hi, root);
    };
    // Strictly inside on the screen: a line along an edge is not under it.
    for (int k = 0; k < 3 && lo < hi; ++k) {
      keep_positive(s.edge(k, a[0], a[1]), s.edge(k, b[0], b[1]));
    }
    // Behind the face's plane by more than the margin.
    if (lo < hi) {
      keep_positive(s.depth_at(a[0], a[1]) - a[2] - kHiddenDepthMargin,
                    s.depth_at(b[0], b[1]) - b[2] - kHiddenDepthMargin);
    }
    if (lo < hi) hidden_parts.emplace_back(lo, hi);
  }
}

void HiddenLines::pieces(const Scene& scene, const HiddenScene& hidden,
                         const ProjectedScene& projected, HiddenMode mode, bool depth_cue,
                         std::vector<platform::LinePiece>& out) {
  if (projected.points.size() != static_cast<size_t>(scene.point_count) + 1) return;
  const ScreenPoint* points = projected.points.data();
  std::vector<std::pair<double, double>> hidden_parts;
  each_segment(scene, [&](uint32_t step, uint32_t from, uint32_t to) {
    const ScreenPoint pa = points[from], pb = points[to];
    if (pa.visible == 0 || pb.visible == 0) return;
    const uint8_t base = static_cast<uint8_t>(scene.path[step].color & 15);
    const uint8_t color =
        depth_cue ? depth_cued_color(base, static_cast<double>(turned_[from]) + turned_[to] > 0.0)
                  : base;
    const double a[3] = {static_cast<double>(pa.x), static_cast<double>(pa.y), key_[from]};
    const double b[3] = {static_cast<double>(pb.x), static_cast<double>(pb.y), key_[to]};

    // Every face the buffer shows at the line's pixels or next to them.
    hidden_parts.clear();
    if (++line_stamp_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      line_stamp_ = 1;
    }
    walk_line(pa.x, pa.y, pb.x, pb.y, width_, height_, [&](int x, int y, int64_t, int64_t) {
      for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height_ - 1); ++ny) {
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width_ - 1); ++nx) {
          const int32_t f = cells_[index(nx, ny)].face;
          if (f < 0 || seen_[static_cast<size_t>(f)] == line_stamp_) continue;
          seen_[static_cast<size_t>(f)] = line_stamp_;
          if (hidden.bounds(step, static_cast<uint32_t>(f))) continue;
          hidden_part(hidden, projected, static_cast<uint32_t>(f), a, b, hidden_parts);
        }
      }
    });

    // The hidden parts merged; what lies between them is visible.
    std::sort(hidden_parts.begin(), hidden_parts.end());
    const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
    // Pieces shorter than this (in parameter) cover nothing on the screen.
    const double least = length > 0.0 ? 1e-3 / length : 0.0;
    const auto emit = [&](double t0, double t1, bool faint) {
      if (length > 0.0 && t1 - t0 < least) return;
      if (faint && mode != HiddenMode::kFaint) return;
      out.push_back({a[0] + (b[0] - a[0]) * t0, a[1] + (b[1] - a[1]) * t0,
                     a[0] + (b[0] - a[0]) * t1, a[1] + (b[1] - a[1]) * t1,
                     faint ? faint_color(base) : color, faint});
    };
    double at = 0.0;  // the line is visible from here on, until a hidden part
    size_t k = 0;
    while (k < hidden_parts.size()) {
      const double start = hidden_parts[k].first;
      double end = hidden_parts[k].second;
      for (++k; k < hidden_parts.size() && hidden_parts[k].first <= end; ++k) {
        end = std::max(end, hidden_parts[k].second);
      }
      if (start > at) emit(at, start, false);
      emit(std::max(start, at), end, true);
      at = std::max(at, end);
    }
    if (at < 1.0) emit(at, 1.0, false);
  });
}

bool draw_scene_hidden(HiddenLineState& state, const Scene& scene, const ViewState& view,
                       const PerspectiveView& perspective, float size, int16_t method,
                       bool depth_cue, int16_t mode, platform::Framebuffer& screen) {
  if (mode == 0) {
    draw_projected(scene, state.projected, 0, screen);
    return false;
  }
  project_scene(scene, view, perspective, size, method, state.projected);
  state.lines.prepare_frame(scene, state.faces, state.projected, view, method, screen.width(),
                            screen.height());
  return state.lines.draw(scene, state.faces, state.projected, state.mode, depth_cue, screen);
}

void scene_pieces_hidden(HiddenLineState& state, const Scene& scene, const ViewState& view,
                         const PerspectiveView& perspective, float size, int16_t method,
                         bool depth_cue, int width, int height,
                         std::vector<platform::LinePiece>& out) {
  project_scene(scene, view, perspective, size, method, state.projected);
  state.lines.prepare_frame(scene, state.faces, state.projected, view, method, width, height);
  state.lines.pieces(scene, state.faces, state.projected, state.mode, depth_cue, out);
}
