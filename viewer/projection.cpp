#include "viewer/projection.h"

#include <cfloat>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/numeric.h"
#include "screen/driver.h"
#include "viewer/depth_cue.h"

namespace {

// The point after the three turns: h is its depth towards the viewer, a its
// horizontal and b its vertical position. Every product and sum is worked out
// in double and rounded once where a value is held; w, the first turn's other
// half, is only an intermediate and stays in double.
struct TurnedPoint {
  float h, a, b;
};

// to_float32() with the usual case, a finite value in the float range, first:
// one well-predicted test a value.
__attribute__((always_inline)) inline float rounded(double d) {
  if (__builtin_expect(std::fabs(d) <= static_cast<double>(FLT_MAX), 1)) {
    return static_cast<float>(d);
  }
  return to_float32(d);
}

__attribute__((always_inline)) inline TurnedPoint turn_point(const ViewState& v, float x, float y,
                                                             float z) {
  const double dx = x, dy = y, dz = z;
  const double w = dx * v.cos_theta - dy * v.sin_theta;
  const float f = rounded(dx * v.sin_theta + dy * v.cos_theta);
  const float h = rounded(w * v.cos_phi - dz * v.sin_phi);
  const float g = rounded(w * v.sin_phi + dz * v.cos_phi);
  const float a =
      rounded(static_cast<double>(f) * v.cos_sigma - static_cast<double>(g) * v.sin_sigma);
  const float b =
      rounded(static_cast<double>(f) * v.sin_sigma + static_cast<double>(g) * v.cos_sigma);
  return {h, a, b};
}

// A screen coordinate from its unrounded value: truncated toward zero, and
// clamped to the 16-bit range instead of wrapping.
inline int16_t screen_coordinate(double value) { return trunc_to_int16_clamped(value); }

// A settings file can give a size beyond the float range (an infinity); keep
// it finite so that size times a coordinate never becomes an infinity or NaN.
inline float usable_size(float size) {
  if (std::isnan(size)) return 0.0f;
  return std::fmax(-FLT_MAX, std::fmin(FLT_MAX, size));
}

inline double dot3(const float (&p)[3], const float (&q)[3]) {
  return static_cast<double>(p[0]) * q[0] + static_cast<double>(p[1]) * q[1] +
         static_cast<double>(p[2]) * q[2];
}

// One screen axis of the perspective set-up: the segment of length `length`
// from the plane point along coordinate axis `axis`, seen from the eye on the
// view plane, as a unit vector.
void perspective_axis(const PerspectiveView& pv, int axis, float length, float (&out)[3]) {
  const double eye_side = dot3(pv.plane_normal, pv.eye) + pv.plane_offset;
  const float t =
      to_float32(1.0 / (1.0 - static_cast<double>(length) * pv.plane_normal[axis] / eye_side));
  float w[3];
  for (int j = 0; j < 3; ++j) {
    const double along = (j == axis) ? length : 0.0;
    w[j] = to_float32((static_cast<double>(pv.plane_point[j]) - pv.eye[j] + along) * t + pv.eye[j] -
                      pv.plane_point[j]);
  }
  const float w_length = to_float32(std::sqrt(dot3(w, w)));
  for (int j = 0; j < 3; ++j) out[j] = to_float32(static_cast<double>(w[j]) / w_length);
}

}  // namespace

void setup_perspective(PerspectiveView& pv) {
  // The viewer's fixed eye: from the origin towards (1, 0, 0), 10 units out,
  // the view plane through the origin, axis segments of 10 units.
  float view_direction[3] = {1.0f, 0.0f, 0.0f};
  const float eye_distance = 10.0f;
  const float plane_distance = 0.0f;
  const float axis_length = 10.0f;

  const float length = to_float32(std::sqrt(dot3(view_direction, view_direction)));
  for (int k = 0; k < 3; ++k) pv.plane_normal[k] = view_direction[k];
  for (int k = 0; k < 3; ++k) {
    view_direction[k] = to_float32(static_cast<double>(view_direction[k]) / length);
  }
  for (int k = 0; k < 3; ++k) {
    pv.eye[k] = to_float32(static_cast<double>(eye_distance) * view_direction[k]);
    pv.plane_point[k] = to_float32(static_cast<double>(plane_distance) * view_direction[k]);
  }
  pv.plane_offset = to_float32(-dot3(pv.plane_normal, pv.plane_point));

  // Screen axes from the coordinate axes that the view direction leaves.
  int up_axis = 0, right_axis = 1;  // looking along z: up is x, right is y
  if (view_direction[0] != 0.0f) {
    up_axis = 2;
    right_axis = 1;
  } else if (view_direction[1] != 0.0f) {
    up_axis = 2;
    right_axis = 0;
  }
  perspective_axis(pv, up_axis, axis_length, pv.screen_up);
  perspective_axis(pv, right_axis, axis_length, pv.screen_right);

  // Make right perpendicular to up (its length is left as it comes).
  const float along_up = to_float32(dot3(pv.screen_up, pv.screen_right));
  for (int k = 0; k < 3; ++k) {
    pv.screen_right[k] =
        to_float32(pv.screen_right[k] - static_cast<double>(along_up) * pv.screen_up[k]);
  }
}

void centre_on_screen(ViewState& view, const platform::Framebuffer& screen) {
  view.screen_cx = static_cast<float>(screen.getmaxx() / 2);
  view.screen_cy = static_cast<float>(screen.getmaxy() / 2);
}

namespace {

// The parallel projection of one point; see project_parallel().
__attribute__((always_inline)) inline ScreenPoint parallel_point(const ViewState& view, float size,
                                                                 const ScenePoint& p) {
  const TurnedPoint r = turn_point(view, p.x, p.y, p.z);
  return {screen_coordinate(static_cast<double>(size) * r.a + view.screen_cx),
          screen_coordinate(view.screen_cy - static_cast<double>(size) * r.b), 1};
}

// Q.E + d: the eye's side of the view plane, the same for every point.
inline double eye_side_of(const PerspectiveView& pv) {
  return dot3(pv.plane_normal, pv.eye) + pv.plane_offset;
}

// The perspective projection of one point, `eye_side` from eye_side_of();
// see project_perspective(). Not visible: x and y are 0.
__attribute__((always_inline)) inline ScreenPoint perspective_point(const ViewState& view,
                                                                    const PerspectiveView& pv,
                                                                    double eye_side, float size,
                                                                    const ScenePoint& p) {
  const TurnedPoint turned = turn_point(view, p.x, p.y, p.z);
  const float r[3] = {turned.h, turned.a, turned.b};

  // u = 1 / (1 - (Q.R + d) / (Q.E + d)). The ratio is 1 at the eye's distance
  // from the plane, so a denominator of 0 or less (or NaN, before the set-up)
  // means the point is at or behind the eye.
  const double denominator = 1.0 - (dot3(pv.plane_normal, r) + pv.plane_offset) / eye_side;
  if (!(denominator > 0.0)) return {0, 0, 0};
  const float u = rounded(1.0 / denominator);
  if (!std::isfinite(u)) return {0, 0, 0};

  float from_plane[3];  // X - P, X being where the ray from the eye meets the plane
  for (int k = 0; k < 3; ++k) {
    const float meet = rounded((static_cast<double>(r[k]) - pv.eye[k]) * u + pv.eye[k]);
    from_plane[k] = rounded(static_cast<double>(meet) - pv.plane_point[k]);
  }
  const float s = rounded(dot3(from_plane, pv.screen_right));
  const float t = rounded(dot3(from_plane, pv.screen_up));
  if (!std::isfinite(s) || !std::isfinite(t)) return {0, 0, 0};

  return {screen_coordinate(static_cast<double>(size) * s + view.screen_cx),
          screen_coordinate(view.screen_cy - static_cast<double>(size) * t), 1};
}

// Projects the points `first`..`last` of `points` into `out` (same numbers).
template <bool kPerspective>
void project_points(const ScenePoint* points, int first, int last, const ViewState& view,
                    const PerspectiveView& pv, float size, ScreenPoint* out) {
  // Local copies: nothing written through `out` can change them, so the
  // compiler keeps them in registers across the loop.
  const ViewState v = view;
  const PerspectiveView p = pv;
  const double eye_side = eye_side_of(p);
  for (int i = first; i <= last; ++i) {
    out[i] = kPerspective ? perspective_point(v, p, eye_side, size, points[i])
                          : parallel_point(v, size, points[i]);
  }
}

// ---- Projection by blocks, without branches ---------------------------------
//
// The same numbers as parallel_point() and perspective_point(), worked out a
// block of points at a time in straight-line code the compiler can
// vectorise. Each value rounded to float is clamped to the float range first
// (so that the conversion is always defined) and a block in which any such
// value lay outside that range, or was NaN, is worked out again point by
// point; without one, rounded(d) is static_cast<float>(d) throughout.

constexpr double kFloatMax = static_cast<double>(FLT_MAX);
// The least magnitude a double rounds up from to a float infinity: between
// FLT_MAX and this it still rounds to FLT_MAX.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

// d rounded to float as to_float32() rounds it, for |d| < kFloatOverflow.
__attribute__((always_inline)) inline float clamped_float(double d) {
  d = d > kFloatMax ? kFloatMax : d;
  d = d < -kFloatMax ? -kFloatMax : d;
  return static_cast<float>(d);
}

// trunc_to_int16_clamped() for a value that is not NaN.
__attribute__((always_inline)) inline int32_t clamped_int16(double d) {
  d = d <= 32767.0 ? d : 32767.0;  // NaN (never wanted here) becomes 32767
  d = d >= -32768.0 ? d : -32768.0;
  return static_cast<int32_t>(d);
}

// turn_point() with every rounded value clamped; `outside` is set to 1 when
// one of them was outside the float range or NaN.
__attribute__((always_inline)) inline TurnedPoint turn_clamped(const ViewState& v, float x, float y,
                                                               float z, int& outside) {
  const double dx = x, dy = y, dz = z;
  const double w = dx * v.cos_theta - dy * v.sin_theta;
  const double fd = dx * v.sin_theta + dy * v.cos_theta;
  const double hd = w * v.cos_phi - dz * v.sin_phi;
  const double gd = w * v.sin_phi + dz * v.cos_phi;
  const float f = clamped_float(fd), g = clamped_float(gd);
  const double ad = static_cast<double>(f) * v.cos_sigma - static_cast<double>(g) * v.sin_sigma;
  const double bd = static_cast<double>(f) * v.sin_sigma + static_cast<double>(g) * v.cos_sigma;
  outside |= static_cast<int>(!(std::fabs(fd) <= kFloatMax)) |
             static_cast<int>(!(std::fabs(hd) <= kFloatMax)) |
             static_cast<int>(!(std::fabs(gd) <= kFloatMax)) |
             static_cast<int>(!(std::fabs(ad) <= kFloatMax)) |
             static_cast<int>(!(std::fabs(bd) <= kFloatMax));
  return {clamped_float(hd), clamped_float(ad), clamped_float(bd)};
}

// True when `pv` is the set-up setup_perspective() makes: eye (10, 0, 0),
// the plane x = 0 through the origin, right (0, 1, 0), up (0, 0, 1).
bool is_fixed_eye(const PerspectiveView& pv) {
  return pv.eye[0] == 10.0f && pv.eye[1] == 0.0f && pv.eye[2] == 0.0f &&
         pv.plane_point[0] == 0.0f && pv.plane_point[1] == 0.0f && pv.plane_point[2] == 0.0f &&
         pv.plane_normal[0] == 1.0f && pv.plane_normal[1] == 0.0f && pv.plane_normal[2] == 0.0f &&
         pv.plane_offset == 0.0f && pv.screen_right[0] == 0.0f && pv.screen_right[1] == 1.0f &&
         pv.screen_right[2] == 0.0f && pv.screen_up[0] == 0.0f && pv.screen_up[1] == 0.0f &&
         pv.screen_up[2] == 1.0f;
}

constexpr int kBlock = 64;

// Projects `n` (at most kBlock) points from `points` into `out`. False, with
// `out` untouched, when a rounded value of the turn fell outside the float
// range: then only the point-by-point projection gives the right places.
//
// In perspective (only for the fixed eye of is_fixed_eye()) this is
// perspective_point() with the set-up's zeros and ones put in. With the
// turned point (h, a, b) finite, Q.R + d is h (or a zero), Q.E + d is 10,
// so the denominator is 1 - h / 10 in double as there. The ray meets the
// plane at (h - 10) u + 10, a u and b u, each rounded to float; the
// products a u and b u of two floats are exact in double. X - P is the
// meeting point itself, and the screen axes pick its second and third
// coordinates: s = a u and t = b u rounded, provided all three are finite
// (an infinite first coordinate makes s and t NaN there). A zero's sign may
// differ, which the screen coordinate (size times it plus the centre) does
// not show. u is finite exactly when 1 / denominator is below the overflow
// bound, and is then that value rounded (to FLT_MAX above FLT_MAX).
template <bool kPerspective>
bool project_block(const ScenePoint* points, int n, const ViewState& v, float size,
                   ScreenPoint* out) {
  int32_t xs[kBlock], ys[kBlock];
  uint8_t shown[kBlock];
  int outside = 0;
  const double sz = size, cx = v.screen_cx, cy = v.screen_cy;
  for (int i = 0; i < n; ++i) {
    const TurnedPoint r = turn_clamped(v, points[i].x, points[i].y, points[i].z, outside);
    if (kPerspective) {
      const double denominator = 1.0 - static_cast<double>(r.h) / 10.0;
      const double inverse = 1.0 / denominator;
      const float u = clamped_float(inverse);
      const double meet_h = (static_cast<double>(r.h) - 10.0) * u + 10.0;
      const double meet_a = static_cast<double>(r.a) * u;
      const double meet_b = static_cast<double>(r.b) * u;
      const bool visible = denominator > 0.0 && inverse < kFloatOverflow &&
                           std::fabs(meet_h) < kFloatOverflow &&
                           std::fabs(meet_a) < kFloatOverflow && std::fabs(meet_b) < kFloatOverflow;
      const float s = clamped_float(meet_a), t = clamped_float(meet_b);
      xs[i] = visible ? clamped_int16(sz * s + cx) : 0;
      ys[i] = visible ? clamped_int16(cy - sz * t) : 0;
      shown[i] = visible ? 1 : 0;
    } else {
      xs[i] = clamped_int16(sz * r.a + cx);
      ys[i] = clamped_int16(cy - sz * r.b);
      shown[i] = 1;
    }
  }
  if (outside != 0) return false;
  for (int i = 0; i < n; ++i) {
    out[i] = {static_cast<int16_t>(xs[i]), static_cast<int16_t>(ys[i]), shown[i]};
  }
  return true;
}

#if defined(__SSE2__)
// project_block() two points at a time in SSE2: the same operations in the
// same order on each lane (products, sums, quotients and roundings in double
// and float as there, min and max for the clamps, truncation toward zero).
template <bool kPerspective>
bool project_block_sse2(const ScenePoint* points, int n, const ViewState& v, float size,
                        ScreenPoint* out) {
  int32_t xs[kBlock + 1], ys[kBlock + 1];
  uint8_t shown[kBlock + 1];
  const __m128d one = _mm_set1_pd(1.0), ten = _mm_set1_pd(10.0), zero = _mm_setzero_pd();
  const __m128d overflow = _mm_set1_pd(kFloatOverflow);
  const __m128d ct = _mm_set1_pd(v.cos_theta), st = _mm_set1_pd(v.sin_theta);
  const __m128d cp = _mm_set1_pd(v.cos_phi), sp = _mm_set1_pd(v.sin_phi);
  const __m128d cs = _mm_set1_pd(v.cos_sigma), ss = _mm_set1_pd(v.sin_sigma);
  const __m128d sz = _mm_set1_pd(size), cx = _mm_set1_pd(v.screen_cx),
                cy = _mm_set1_pd(v.screen_cy);
  const __m128d fmax = _mm_set1_pd(kFloatMax), fmin = _mm_set1_pd(-kFloatMax);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d top = _mm_set1_pd(32767.0), bottom = _mm_set1_pd(-32768.0);
  __m128d inside = _mm_castsi128_pd(_mm_set1_epi32(-1));
  // Rounded to float (clamped), and back in double; `inside` keeps track of
  // whether every value was within the float range.
  auto to_float = [&](__m128d d) {
    inside = _mm_and_pd(inside, _mm_cmple_pd(_mm_andnot_pd(sign, d), fmax));
    return _mm_cvtps_pd(_mm_cvtpd_ps(_mm_max_pd(_mm_min_pd(d, fmax), fmin)));
  };
  for (int i = 0; i < n; i += 2) {
    const ScenePoint& p = points[i];
    const ScenePoint& q = points[i + 1 < n ? i + 1 : i];
    const __m128d x = _mm_set_pd(q.x, p.x), y = _mm_set_pd(q.y, p.y), z = _mm_set_pd(q.z, p.z);
    const __m128d w = _mm_sub_pd(_mm_mul_pd(x, ct), _mm_mul_pd(y, st));
    const __m128d f = to_float(_mm_add_pd(_mm_mul_pd(x, st), _mm_mul_pd(y, ct)));
    const __m128d h = to_float(_mm_sub_pd(_mm_mul_pd(w, cp), _mm_mul_pd(z, sp)));
    const __m128d g = to_float(_mm_add_pd(_mm_mul_pd(w, sp), _mm_mul_pd(z, cp)));
    const __m128d a = to_float(_mm_sub_pd(_mm_mul_pd(f, cs), _mm_mul_pd(g, ss)));
    const __m128d b = to_float(_mm_add_pd(_mm_mul_pd(f, ss), _mm_mul_pd(g, cs)));
    __m128d across = a, up = b;
    int visible = 3;  // a bit a lane
    if (kPerspective) {
      // As in project_block<true>(), for the fixed eye.
      const __m128d denominator = _mm_sub_pd(one, _mm_div_pd(h, ten));
      const __m128d inverse = _mm_div_pd(one, denominator);
      const __m128d u = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_max_pd(_mm_min_pd(inverse, fmax), fmin)));
      const __m128d meet_h = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(h, ten), u), ten);
      const __m128d meet_a = _mm_mul_pd(a, u), meet_b = _mm_mul_pd(b, u);
      __m128d ok = _mm_and_pd(_mm_cmpgt_pd(denominator, zero), _mm_cmplt_pd(inverse, overflow));
      ok = _mm_and_pd(ok, _mm_cmplt_pd(_mm_andnot_pd(sign, meet_h), overflow));
      ok = _mm_and_pd(ok, _mm_cmplt_pd(_mm_andnot_pd(sign, meet_a), overflow));
      ok = _mm_and_pd(ok, _mm_cmplt_pd(_mm_andnot_pd(sign, meet_b), overflow));
      visible = _mm_movemask_pd(ok);
      across = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_max_pd(_mm_min_pd(meet_a, fmax), fmin)));
      up = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_max_pd(_mm_min_pd(meet_b, fmax), fmin)));
    }
    const __m128d sx = _mm_add_pd(_mm_mul_pd(sz, across), cx);
    const __m128d sy = _mm_sub_pd(cy, _mm_mul_pd(sz, up));
    const __m128i ix = _mm_cvttpd_epi32(_mm_max_pd(_mm_min_pd(sx, top), bottom));
    const __m128i iy = _mm_cvttpd_epi32(_mm_max_pd(_mm_min_pd(sy, top), bottom));
    const bool first = (visible & 1) != 0, second = (visible & 2) != 0;
    xs[i] = first ? _mm_cvtsi128_si32(ix) : 0;
    xs[i + 1] = second ? _mm_cvtsi128_si32(_mm_shuffle_epi32(ix, 1)) : 0;
    ys[i] = first ? _mm_cvtsi128_si32(iy) : 0;
    ys[i + 1] = second ? _mm_cvtsi128_si32(_mm_shuffle_epi32(iy, 1)) : 0;
    shown[i] = first ? 1 : 0;
    shown[i + 1] = second ? 1 : 0;
  }
  if (_mm_movemask_pd(inside) != 3) return false;
  for (int i = 0; i < n; ++i) {
    out[i] = {static_cast<int16_t>(xs[i]), static_cast<int16_t>(ys[i]), shown[i]};
  }
  return true;
}
#endif

// project_points() by blocks where it can: the parallel projection always,
// the perspective one for the fixed eye.
template <bool kPerspective>
void project_range(const ScenePoint* points, int first, int last, const ViewState& view,
                   const PerspectiveView& pv, float size, ScreenPoint* out) {
  if (kPerspective && !is_fixed_eye(pv)) {
    project_points<true>(points, first, last, view, pv, size, out);
    return;
  }
  const ViewState v = view;
  for (int i = first; i <= last; i += kBlock) {
    const int n = last - i + 1 < kBlock ? last - i + 1 : kBlock;
#if defined(__SSE2__)
    const bool done = project_block_sse2<kPerspective>(points + i, n, v, size, out + i);
#else
    const bool done = project_block<kPerspective>(points + i, n, v, size, out + i);
#endif
    if (!done) {
      project_points<kPerspective>(points, i, i + n - 1, view, pv, size, out);
    }
  }
}

}  // namespace

void project_parallel(const ViewState& view, float size, float x, float y, float z,
                      int16_t& screen_x, int16_t& screen_y) {
  const ScreenPoint s = parallel_point(view, size, ScenePoint{x, y, z});
  screen_x = s.x;
  screen_y = s.y;
}

bool project_perspective(const ViewState& view, const PerspectiveView& pv, float size, float x,
                         float y, float z, int16_t& screen_x, int16_t& screen_y) {
  const ScreenPoint s = perspective_point(view, pv, eye_side_of(pv), size, ScenePoint{x, y, z});
  if (s.visible == 0) return false;
  screen_x = s.x;
  screen_y = s.y;
  return true;
}

namespace {

// The depths of the points project_scene() projects, for the depth cue.
void keep_depths(const Scene& scene, const ViewState& view, std::vector<float>& depths) {
  depths.resize(static_cast<size_t>(scene.point_count) + 1);
  const ScenePoint* points = scene.points.get();
  if (scene.point_count <= scene.path_count) {
    for (int i = 1; i <= scene.point_count; ++i) {
      depths[i] = point_depth(view, points[i].x, points[i].y, points[i].z);
    }
    return;
  }
  for (int i = 1; i <= scene.path_count; ++i) {
    const int n = scene.path[i].point;
    if (n < 1 || n > scene.point_count) continue;
    depths[n] = point_depth(view, points[n].x, points[n].y, points[n].z);
  }
}

}  // namespace

void project_scene(const Scene& scene, const ViewState& view, const PerspectiveView& perspective,
                   float size, int16_t method, ProjectedScene& out, LineColours colours) {
  if (colours == LineColours::kDepthCued) {
    keep_depths(scene, view, out.depths);
  } else {
    out.depths.clear();
  }
  const float pixels_per_unit = usable_size(size);
  const bool use_perspective = method != 0;
  out.points.resize(static_cast<size_t>(scene.point_count) + 1);
  ScreenPoint* screen = out.points.data();
  const ScenePoint* points = scene.points.get();
  if (scene.point_count <= scene.path_count) {
    // Every point once, used or not: the usual scene uses them all.
    if (use_perspective) {
      project_range<true>(points, 1, scene.point_count, view, perspective, pixels_per_unit, screen);
    } else {
      project_range<false>(points, 1, scene.point_count, view, perspective, pixels_per_unit,
                           screen);
    }
    return;
  }
  // More points than steps: only the points the path names.
  for (int i = 1; i <= scene.path_count; ++i) {
    const int n = scene.path[i].point;
    if (n < 1 || n > scene.point_count) continue;
    if (use_perspective) {
      project_points<true>(points, n, n, view, perspective, pixels_per_unit, screen);
    } else {
      project_points<false>(points, n, n, view, perspective, pixels_per_unit, screen);
    }
  }
}

namespace {

// The path drawn into a framebuffer (its line() called directly) or any
// other sink; with kDepthCued each line in depth_cued_color() of its step's
// colour, in front when the mean depth of its two ends is above 0 (the
// depth of the figure's centre), behind otherwise.
template <bool kDepthCued, typename Sink>
bool draw_path(const Scene& scene, const ProjectedScene& projected, int16_t mode, Sink& screen) {
  const size_t places = static_cast<size_t>(scene.point_count) + 1;
  if (projected.points.size() != places) return false;
  if (kDepthCued && projected.depths.size() != places) return false;
  const ScreenPoint* points = projected.points.data();
  const float* depths = projected.depths.data();
  const int point_count = scene.point_count;
  const PathStep* path = scene.path.get();

  bool have_previous = false;
  ScreenPoint previous{0, 0, 0};
  float previous_depth = 0.0f;
  bool drew = false;
  uint8_t last_color = 0;
  for (int i = 1; i <= scene.path_count; ++i) {
    const PathStep& step = path[i];
    // The loader refuses such steps; a scene built otherwise must not make
    // us read outside the point table either.
    if (step.point < 1 || step.point > point_count) continue;
    const ScreenPoint p = points[step.point];
    const float depth = kDepthCued ? depths[step.point] : 0.0f;
    if (step.color != 0) {
      // A path that starts drawing starts at this point.
      if (!have_previous) {
        previous = p;
        previous_depth = depth;
      }
      if (p.visible != 0 && previous.visible != 0) {
        const uint8_t color = static_cast<uint8_t>(step.color & 15);
        if (mode == 0) {
          last_color = 0;
        } else if (kDepthCued) {
          last_color = depth_cued_color(color, static_cast<double>(previous_depth) + depth > 0.0);
        } else {
          last_color = color;
        }
        drew = true;
        screen.line(previous.x, previous.y, p.x, p.y, last_color);
      }
    }
    previous = p;
    previous_depth = depth;
    have_previous = true;
  }
  // The drawing colour is left as the last line's, as setcolor() per line
  // would leave it.
  if constexpr (std::is_same_v<Sink, platform::Framebuffer>) {
    if (drew) screen.setcolor(last_color);
  }
  return drew;
}

template <typename Sink>
bool draw_path(const Scene& scene, const ProjectedScene& projected, int16_t mode, Sink& screen,
               LineColours colours) {
  if (colours == LineColours::kDepthCued) {
    return draw_path<true>(scene, projected, mode, screen);
  }
  return draw_path<false>(scene, projected, mode, screen);
}

}  // namespace

bool draw_projected(const Scene& scene, const ProjectedScene& projected, int16_t mode,
                    platform::Framebuffer& screen, LineColours colours) {
  return draw_path(scene, projected, mode, screen, colours);
}

bool draw_projected(const Scene& scene, const ProjectedScene& projected, int16_t mode,
                    platform::LineSink& sink, LineColours colours) {
  return draw_path(scene, projected, mode, sink, colours);
}

void draw_scene(const Scene& scene, const ViewState& view, const PerspectiveView& perspective,
                float size, int16_t method, int16_t mode, platform::Framebuffer& screen,
                LineColours colours) {
  ProjectedScene projected;
  project_scene(scene, view, perspective, size, method, projected, colours);
  draw_projected(scene, projected, mode, screen, colours);
}

void draw_scene(const Scene& scene, const ViewState& view, const PerspectiveView& perspective,
                float size, int16_t method, int16_t mode, platform::LineSink& sink,
                LineColours colours) {
  ProjectedScene projected;
  project_scene(scene, view, perspective, size, method, projected, colours);
  draw_projected(scene, projected, mode, sink, colours);
}

float point_depth(const ViewState& view, float x, float y, float z) {
  return turn_point(view, x, y, z).h;
}
