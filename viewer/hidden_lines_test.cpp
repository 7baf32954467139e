#include "viewer/hidden_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/pc_text.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "screen/memory_driver.h"
#include "tests/support/grid_torus_scene.h"
#include "viewer/frame.h"
#include "viewer/options.h"
#include "viewer/viewer_test_support.h"

namespace {

// The scene a draft gives once written and loaded (so normalised).
Scene scene_of(const SceneDraft& draft) {
  Scene scene;
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return scene;
  EXPECT_TRUE(write_scene(f, draft));
  std::rewind(f);
  EXPECT_TRUE(load_scene_from(scene, f).ok());
  std::fclose(f);
  return scene;
}

SceneDraft icosahedron() {
  SceneDraft d;
  const double phi = 1.6180339887498949;
  for (int s1 : {-1, 1}) {
    for (int s2 : {-1, 1}) {
      d.point(0, s1, phi * s2);
      d.point(s1, phi * s2, 0);
      d.point(phi * s2, 0, s1);
    }
  }
  int colour = 0;
  for (uint32_t a = 0; a < 12; ++a) {
    for (uint32_t b = a + 1; b < 12; ++b) {
      const SceneDraft::Point& p = d.points[a];
      const SceneDraft::Point& q = d.points[b];
      const double d2 =
          (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
      if (std::fabs(d2 - 4.0) < 1e-6) {
        d.move(a + 1);
        d.draw(b + 1, static_cast<int16_t>(colour++ % 15 + 1));
      }
    }
  }
  return d;
}

// Two squares one behind the other, and a free line (no face) through
// both, seen through the gap between them as the view turns.
SceneDraft squares_and_a_line() {
  SceneDraft d;
  const double square[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (double x : {0.8, -0.8}) {
    const uint32_t first = static_cast<uint32_t>(d.points.size()) + 1;
    for (const auto& c : square) d.point(x, c[0] + 0.4 * x, c[1]);
    d.move(first);
    for (uint32_t k = 1; k <= 4; ++k) d.draw(first + k % 4, x > 0 ? 10 : 12);
  }
  const uint32_t a = d.point(-1.6, -1.8, 0.3), b = d.point(1.6, 1.8, -0.2);
  d.move(a);
  d.draw(b, 14);
  return d;
}

SceneDraft cube() {
  SceneDraft d;
  for (int k = 0; k < 8; ++k) d.point(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
  for (uint32_t a = 0; a < 8; ++a) {
    for (uint32_t bit = 1; bit < 8; bit <<= 1) {
      if ((a & bit) == 0) {
        d.move(a + 1);
        d.draw((a | bit) + 1, static_cast<int16_t>(bit + 8));
      }
    }
  }
  return d;
}

ViewState view_of(float theta, float phi, float sigma) {
  ViewState v;
  v.theta_angle = theta;
  v.phi_angle = phi;
  v.sigma_angle = sigma;
  update_sines(v);
  v.screen_cx = 319;
  v.screen_cy = 239;
  return v;
}

// ---- The reference: rays cast to the eye against every triangle ----------

struct Vec3 {
  double h, a, b;
};
Vec3 operator-(const Vec3& p, const Vec3& q) { return {p.h - q.h, p.a - q.a, p.b - q.b}; }
Vec3 cross(const Vec3& p, const Vec3& q) {
  return {p.a * q.b - p.b * q.a, p.b * q.h - p.h * q.b, p.h * q.a - p.a * q.h};
}
double dot(const Vec3& p, const Vec3& q) { return p.h * q.h + p.a * q.a + p.b * q.b; }

// The point turned as the projection turns it: h towards the eye, a across,
// b up.
Vec3 turned(const ViewState& v, const ScenePoint& p) {
  const double w = p.x * static_cast<double>(v.cos_theta) - p.y * static_cast<double>(v.sin_theta);
  const double f = p.x * static_cast<double>(v.sin_theta) + p.y * static_cast<double>(v.cos_theta);
  const double h = w * v.cos_phi - p.z * static_cast<double>(v.sin_phi);
  const double g = w * v.sin_phi + p.z * static_cast<double>(v.cos_phi);
  return {h, f * v.cos_sigma - g * v.sin_sigma, f * v.sin_sigma + g * v.cos_sigma};
}

struct Setting {
  ViewState view;
  bool perspective;
  float size = 170.0f;
};

// Screen place (not truncated) of a turned point.
std::array<double, 2> screen_of(const Setting& s, const Vec3& r) {
  const double u = s.perspective ? 10.0 / (10.0 - r.h) : 1.0;
  return {s.view.screen_cx + s.size * r.a * u, s.view.screen_cy - s.size * r.b * u};
}

// True when the ray from x to the eye meets triangle p0 p1 p2 more than a
// hair in front of x (parallel: the eye infinitely far along +h).
bool blocks(const Setting& s, const Vec3& x, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
  const Vec3 dir = s.perspective ? Vec3{10.0 - x.h, -x.a, -x.b} : Vec3{1.0, 0.0, 0.0};
  const Vec3 e1 = p1 - p0, e2 = p2 - p0;
  const Vec3 pv = cross(dir, e2);
  const double det = dot(e1, pv);
  if (std::fabs(det) < 1e-14) return false;
  const Vec3 tv = x - p0;
  const double u = dot(tv, pv) / det;
  if (u <= 1e-9 || u >= 1.0 - 1e-9) return false;
  const Vec3 qv = cross(tv, e1);
  const double v = dot(dir, qv) / det;
  if (v <= 1e-9 || u + v >= 1.0 - 1e-9) return false;
  const double t = dot(e2, qv) / det;
  const double distance = t * std::sqrt(dot(dir, dir));
  return distance > 1e-3 && (!s.perspective || t < 1.0);
}

struct Sample {
  double x, y;       // on the screen, not truncated
  bool visible;      // by the reference
  bool near_change;  // within 1.5 pixels of a change of visibility or of an end
};

// Samples of every drawn segment, each judged by casting its ray against
// every triangle of every face the segment does not bound.
std::vector<Sample> reference_samples(const Scene& scene, const Setting& s) {
  const std::vector<SceneFace> faces = find_faces(scene);
  std::vector<Vec3> r(static_cast<size_t>(scene.point_count) + 1);
  for (uint32_t p = 1; p <= scene.point_count; ++p) r[p] = turned(s.view, scene.points[p]);
  std::vector<Sample> all;
  uint32_t previous = 0;
  for (uint32_t i = 1; i <= scene.path_count; ++i) {
    const uint32_t q = scene.path[i].point;
    if (scene.path[i].color != 0 && previous != 0 && previous != q) {
      const auto sa = screen_of(s, r[previous]), sb = screen_of(s, r[q]);
      const double length = std::hypot(sb[0] - sa[0], sb[1] - sa[1]);
      const int n = std::max(8, static_cast<int>(length * 3));
      std::vector<Sample> line;
      for (int k = 0; k < n; ++k) {
        const double t = (k + 0.5) / n;
        const Vec3 x{r[previous].h + (r[q].h - r[previous].h) * t,
                     r[previous].a + (r[q].a - r[previous].a) * t,
                     r[previous].b + (r[q].b - r[previous].b) * t};
        bool visible = true;
        for (const SceneFace& f : faces) {
          const int count = f.is_quad() ? 4 : 3;
          bool bounded = false;
          for (int c = 0; c < count; ++c) {
            const uint32_t u = f.corner[c], w = f.corner[(c + 1) % count];
            bounded = bounded || (u == previous && w == q) || (u == q && w == previous);
          }
          if (bounded) continue;
          for (int part = 0; part < count - 2 && visible; ++part) {
            visible = !blocks(s, x, r[f.corner[0]], r[f.corner[part + 1]], r[f.corner[part + 2]]);
          }
          if (!visible) break;
        }
        const auto at = screen_of(s, x);
        const double from_end = std::min(std::hypot(at[0] - sa[0], at[1] - sa[1]),
                                         std::hypot(at[0] - sb[0], at[1] - sb[1]));
        line.push_back({at[0], at[1], visible, from_end < 1.5});
      }
      for (size_t k = 0; k < line.size(); ++k) {
        for (size_t j = 0; j < line.size(); ++j) {
          if (line[j].visible != line[k].visible &&
              std::hypot(line[j].x - line[k].x, line[j].y - line[k].y) < 1.5) {
            line[k].near_change = true;
          }
        }
      }
      all.insert(all.end(), line.begin(), line.end());
    }
    previous = q;
  }
  return all;
}

// Pixels within `radius` of a sample the reference sees.
std::vector<uint8_t> seen_near(const std::vector<Sample>& samples, int width, int height,
                               int radius) {
  std::vector<uint8_t> mask(static_cast<size_t>(width) * height, 0);
  for (const Sample& s : samples) {
    if (!s.visible) continue;
    const int cx = static_cast<int>(std::floor(s.x)), cy = static_cast<int>(std::floor(s.y));
    for (int y = cy - radius; y <= cy + radius; ++y) {
      for (int x = cx - radius; x <= cx + radius; ++x) {
        if (x >= 0 && y >= 0 && x < width && y < height)
          mask[static_cast<size_t>(y) * width + x] = 1;
      }
    }
  }
  return mask;
}

struct Agreement {
  int visible_checked = 0, visible_wrong = 0;
  int hidden_checked = 0, hidden_wrong = 0;
};

// The picture against the reference: a sample seen must have a lit pixel
// next to it; a hidden sample with no seen sample within 3 pixels must have
// none. Samples within 1.5 pixels of an end or of a change are left out.
Agreement compare_picture(const std::vector<Sample>& samples, const platform::Framebuffer& fb) {
  const std::vector<uint8_t> mask = seen_near(samples, fb.width(), fb.height(), 3);
  Agreement g;
  for (const Sample& s : samples) {
    if (s.near_change) continue;
    const int cx = static_cast<int>(std::floor(s.x)), cy = static_cast<int>(std::floor(s.y));
    if (cx < 1 || cy < 1 || cx + 1 >= fb.width() || cy + 1 >= fb.height()) continue;
    bool lit = false;
    for (int y = cy - 1; y <= cy + 1; ++y) {
      for (int x = cx - 1; x <= cx + 1; ++x) lit = lit || fb.at(x, y) != 0;
    }
    if (s.visible) {
      ++g.visible_checked;
      g.visible_wrong += lit ? 0 : 1;
    } else if (mask[static_cast<size_t>(cy) * fb.width() + cx] == 0) {
      ++g.hidden_checked;
      g.hidden_wrong += lit ? 1 : 0;
    }
  }
  return g;
}

// The same for SVG pieces: a sample seen must have a visible piece within
// 1.5 pixels (the pieces run between the truncated end points), a hidden one
// none within 1 pixel.
Agreement compare_pieces(const std::vector<Sample>& samples,
                         const std::vector<platform::LinePiece>& pieces, int width, int height) {
  const std::vector<uint8_t> mask = seen_near(samples, width, height, 3);
  const auto distance = [](const platform::LinePiece& p, double x, double y) {
    const double dx = p.x2 - p.x1, dy = p.y2 - p.y1, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((x - p.x1) * dx + (y - p.y1) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x1 + t * dx - x, p.y1 + t * dy - y);
  };
  Agreement g;
  for (const Sample& s : samples) {
    if (s.near_change) continue;
    const int cx = static_cast<int>(std::floor(s.x)), cy = static_cast<int>(std::floor(s.y));
    if (cx < 1 || cy < 1 || cx + 1 >= width || cy + 1 >= height) continue;
    double nearest = 1e9;
    for (const platform::LinePiece& p : pieces) {
      if (!p.faint) nearest = std::min(nearest, distance(p, s.x, s.y));
    }
    if (s.visible) {
      ++g.visible_checked;
      g.visible_wrong += nearest <= 1.5 ? 0 : 1;
    } else if (mask[static_cast<size_t>(cy) * width + cx] == 0) {
      ++g.hidden_checked;
      g.hidden_wrong += nearest <= 1.0 ? 1 : 0;
    }
  }
  return g;
}

struct NamedScene {
  const char* name;
  SceneDraft draft;
};

std::vector<NamedScene> reference_scenes() {
  return {{"cube", cube()},
          {"icosahedron", icosahedron()},
          {"torus 13 x 13", weft_test::grid_torus_draft(13)},
          {"two squares and a line", squares_and_a_line()}};
}

std::vector<Setting> reference_settings() {
  const float turns[][3] = {
      {0.3f, 0.5f, 0.1f}, {1.1f, -0.7f, 2.0f}, {2.5f, 1.3f, -0.4f}, {-0.9f, 2.2f, 0.8f}};
  std::vector<Setting> settings;
  for (bool perspective : {false, true}) {
    for (const auto& t : turns) settings.push_back({view_of(t[0], t[1], t[2]), perspective});
  }
  return settings;
}

TEST(HiddenLinesReference, PictureAgreesWithRaysCastToTheEye) {
  PerspectiveView perspective;
  setup_perspective(perspective);
  for (NamedScene& named : reference_scenes()) {
    const Scene scene = scene_of(named.draft);
    HiddenLineState state;
    state.mode = HiddenMode::kRemove;
    state.prepare(scene);
    ASSERT_TRUE(state.active()) << named.name;
    Agreement total, plain_total;
    for (const Setting& s : reference_settings()) {
      const std::vector<Sample> samples = reference_samples(scene, s);
      platform::Framebuffer fb;
      draw_scene_hidden(state, scene, s.view, perspective, s.size, s.perspective ? 1 : 0, false, 1,
                        fb);
      const Agreement g = compare_picture(samples, fb);
      total.visible_checked += g.visible_checked;
      total.visible_wrong += g.visible_wrong;
      total.hidden_checked += g.hidden_checked;
      total.hidden_wrong += g.hidden_wrong;
      // The plain wire-frame, against the same judge, shows what it hides.
      platform::Framebuffer plain;
      draw_scene(scene, s.view, perspective, s.size, s.perspective ? 1 : 0, 1, plain);
      const Agreement p = compare_picture(samples, plain);
      plain_total.hidden_checked += p.hidden_checked;
      plain_total.hidden_wrong += p.hidden_wrong;
    }
    SCOPED_TRACE(named.name);
    EXPECT_GT(total.visible_checked, 200);
    EXPECT_GT(total.hidden_checked, 100);
    EXPECT_LE(total.visible_wrong * 100, total.visible_checked) << "seen parts not drawn";
    EXPECT_LE(total.hidden_wrong * 100, total.hidden_checked) << "hidden parts drawn";
    EXPECT_GE(plain_total.hidden_wrong * 10, plain_total.hidden_checked * 9)
        << "the judge must see the plain picture draw hidden parts";
  }
}

TEST(HiddenLinesReference, SvgPiecesAgreeWithRaysCastToTheEye) {
  PerspectiveView perspective;
  setup_perspective(perspective);
  for (NamedScene& named : reference_scenes()) {
    const Scene scene = scene_of(named.draft);
    HiddenLineState state;
    state.mode = HiddenMode::kRemove;
    state.prepare(scene);
    Agreement total;
    for (const Setting& s : reference_settings()) {
      const std::vector<Sample> samples = reference_samples(scene, s);
      std::vector<platform::LinePiece> pieces;
      scene_pieces_hidden(state, scene, s.view, perspective, s.size, s.perspective ? 1 : 0, false,
                          640, 480, pieces);
      const Agreement g = compare_pieces(samples, pieces, 640, 480);
      total.visible_checked += g.visible_checked;
      total.visible_wrong += g.visible_wrong;
      total.hidden_checked += g.hidden_checked;
      total.hidden_wrong += g.hidden_wrong;
    }
    SCOPED_TRACE(named.name);
    EXPECT_GT(total.visible_checked, 200);
    EXPECT_GT(total.hidden_checked, 100);
    EXPECT_LE(total.visible_wrong * 200, total.visible_checked) << "seen parts missing";
    EXPECT_LE(total.hidden_wrong * 200, total.hidden_checked) << "hidden parts kept";
  }
}

// ---- Modes and colours ------------------------------------------------------

TEST(HiddenMode, ParsedAndCycled) {
  HiddenMode mode = HiddenMode::kOff;
  EXPECT_TRUE(parse_hidden_mode("", mode));
  EXPECT_EQ(mode, HiddenMode::kRemove);
  EXPECT_TRUE(parse_hidden_mode("faint", mode));
  EXPECT_EQ(mode, HiddenMode::kFaint);
  for (const char* bad : {"FAINT", "faint ", "hidden", "off", "1"}) {
    EXPECT_FALSE(parse_hidden_mode(bad, mode)) << bad;
  }
  EXPECT_EQ(next_hidden_mode(HiddenMode::kOff), HiddenMode::kRemove);
  EXPECT_EQ(next_hidden_mode(HiddenMode::kRemove), HiddenMode::kFaint);
  EXPECT_EQ(next_hidden_mode(HiddenMode::kFaint), HiddenMode::kOff);
}

// Luminance (0..255) of a palette colour.
double luminance(uint32_t rgb) {
  return 0.2126 * ((rgb >> 16) & 255) + 0.7152 * ((rgb >> 8) & 255) + 0.0722 * (rgb & 255);
}

TEST(HiddenMode, FaintIsAlwaysDarker) {
  const uint8_t want[16] = {0, 1, 2, 3, 4, 5, 6, 8, 8, 1, 2, 3, 4, 5, 6, 7};
  for (uint8_t c = 0; c < 16; ++c) EXPECT_EQ(faint_color(c), want[c]) << int{c};
  // Every second pixel in that colour: half its light at most.
  for (uint8_t c = 1; c < 16; ++c) {
    EXPECT_LT(0.5 * luminance(platform::kPalette[faint_color(c)]),
              luminance(platform::kPalette[c]) * 0.75)
        << int{c};
  }
}

// ---- Pictures ---------------------------------------------------------------

struct Drawn {
  platform::Framebuffer plain, hidden, faint;
};

Drawn draw_three(const Scene& scene, const ViewState& view, int16_t method, float size = 170.0f) {
  PerspectiveView perspective;
  setup_perspective(perspective);
  Drawn d;
  draw_scene(scene, view, perspective, size, method, 1, d.plain);
  HiddenLineState state;
  state.prepare(scene);
  state.mode = HiddenMode::kRemove;
  draw_scene_hidden(state, scene, view, perspective, size, method, false, 1, d.hidden);
  state.mode = HiddenMode::kFaint;
  draw_scene_hidden(state, scene, view, perspective, size, method, false, 1, d.faint);
  return d;
}

TEST(HiddenLinesPicture, WithoutFacesNothingChanges) {
  // A helix, and a star of five points drawn in one stroke (a cycle of
  // five, none of three or four): every picture as without the option.
  SceneDraft helix;
  for (int k = 0; k < 400; ++k) {
    const double t = 0.1 * k;
    const uint32_t p = helix.point(std::cos(t), std::sin(t), 0.03 * t);
    if (k == 0) helix.move(p);
    else helix.draw(p, static_cast<int16_t>(k % 15 + 1));
  }
  SceneDraft star;
  for (int k = 0; k < 5; ++k) star.point(0.3 * k, std::cos(1.2566 * k), std::sin(1.2566 * k));
  star.move(1);
  for (uint32_t k : {3, 5, 2, 4, 1}) star.draw(k, static_cast<int16_t>(k + 8));
  for (const SceneDraft* draft : {&helix, &star}) {
    Viewer v;
    v.scene = scene_of(*draft);
    centre_on_screen(v.view, v.screen);
    v.view = view_of(0.4f, 1.0f, 0.2f);
    for (int16_t method : {0, 1}) {
      v.settings.method = method;
      setup_perspective(v.perspective);
      platform::Framebuffer plain, hidden;
      v.hidden.mode = HiddenMode::kOff;
      draw_frame(v, 1, plain);
      v.hidden.mode = HiddenMode::kFaint;
      v.hidden.prepare(v.scene);
      EXPECT_FALSE(v.hidden.active());
      draw_frame(v, 1, hidden);
      EXPECT_GT(viewer_test::count_lit(plain), 100);
      EXPECT_TRUE(viewer_test::same(plain, hidden));
    }
  }
}

TEST(HiddenLinesPicture, AFaceNeverHidesItsOwnLinesNotEvenEdgeOn) {
  // A square, and a triangle, each alone, seen from many sides, edge-on and
  // almost edge-on among them, and so large that its lines leave the
  // picture: every line whole, pixel for pixel as the plain drawing.
  SceneDraft square, triangle;
  square.move(square.point(0, -1, -1));
  for (const auto& c : {std::array<double, 2>{1, -1}, {1, 1}, {-1, 1}}) {
    square.draw(square.point(0, c[0], c[1]), 15);
  }
  square.draw(1, 15);
  triangle.move(triangle.point(0.2, -1, -1));
  triangle.draw(triangle.point(-0.3, 1, -0.2), 11);
  triangle.draw(triangle.point(0.1, 0.2, 1), 13);
  triangle.draw(1, 14);
  for (const SceneDraft* draft : {&square, &triangle}) {
    const Scene scene = scene_of(*draft);
    ASSERT_EQ(find_faces(scene).size(), 1u);
    for (float theta : {0.0f, 0.2f, 1.5707964f, 1.5607964f, 1.58f, 3.0f, 4.7f}) {
      for (int16_t method : {0, 1}) {
        for (float size : {170.0f, 900.0f, 60000.0f}) {
          const Drawn drawn = draw_three(scene, view_of(theta, 0.3f, 0.2f), method, size);
          EXPECT_TRUE(size > 170.0f || viewer_test::count_lit(drawn.plain) > 0);
          EXPECT_TRUE(viewer_test::same(drawn.plain, drawn.hidden)) << theta << " " << method;
          EXPECT_TRUE(viewer_test::same(drawn.plain, drawn.faint)) << theta << " " << method;
        }
      }
    }
  }
}

TEST(HiddenLinesPicture, FlatFacesHideNothing) {
  // A line far behind a "face" with a repeated corner, and one behind a
  // face on one line: both drawn whole.
  SceneDraft d;
  const uint32_t a = d.point(1, -1, -1), b = d.point(1, 1, -1), c = d.point(1, 1, 1),
                 e = d.point(1, 1, 1);
  d.move(a);
  for (uint32_t p : {b, c, e, a}) d.draw(p, 9);
  const uint32_t f = d.point(1, -1, 0), g = d.point(1, 0, 0), h = d.point(1, 1, 0);
  d.move(f);
  for (uint32_t p : {g, h, f}) d.draw(p, 10);
  const uint32_t behind0 = d.point(-1, -0.5, 0.5), behind1 = d.point(-1, 0.9, -0.5);
  d.move(behind0);
  d.draw(behind1, 12);
  const Scene scene = scene_of(d);
  EXPECT_TRUE(find_faces(scene).empty());
  const Drawn drawn = draw_three(scene, view_of(0, 0, 0), 0);
  EXPECT_TRUE(viewer_test::same(drawn.plain, drawn.hidden));
}

TEST(HiddenLinesPicture, FaintKeepsTheVisibleAndDotsTheHiddenDarker) {
  const Scene scene = scene_of(cube());
  for (int16_t method : {0, 1}) {
    const Drawn d = draw_three(scene, view_of(0.6f, 0.4f, 0.3f), method);
    int hidden_dropped = 0, faint_dots = 0;
    for (int y = 0; y < d.plain.height(); ++y) {
      for (int x = 0; x < d.plain.width(); ++x) {
        const uint8_t plain = d.plain.at(x, y), hidden = d.hidden.at(x, y),
                      faint = d.faint.at(x, y);
        // Hidden lines only take pixels away (where lines cross, the one
        // on top may differ); faint draws the same visible pixels and adds
        // dots only where the plain picture has a line, in the dark
        // members of the cube's colours 9, 10 and 12.
        if (hidden != 0) {
          EXPECT_EQ(hidden, faint) << x << "," << y;
          EXPECT_NE(plain, 0) << x << "," << y;
        }
        if (faint != 0 && hidden == 0) {
          EXPECT_NE(plain, 0) << x << "," << y;
          EXPECT_TRUE(faint == 1 || faint == 2 || faint == 4) << x << "," << y;
          ++faint_dots;
        }
        hidden_dropped += plain != 0 && hidden == 0;
      }
    }
    EXPECT_GT(hidden_dropped, 100);
    // About every second hidden pixel is a dot.
    EXPECT_GT(faint_dots * 3, hidden_dropped);
    EXPECT_LT(faint_dots * 3, hidden_dropped * 2);
  }
}

// The frame loop with hidden lines: the picture shown at each pause is the
// hidden-line drawing, and the erase leaves a black screen; without the
// option the frames are those of today.
TEST(HiddenLinesPicture, FrameLoopShowsHiddenFramesAndErasesThem) {
  const auto frames = [](HiddenMode mode) {
    Viewer v;
    v.scene = scene_of(icosahedron());
    centre_on_screen(v.view, v.screen);
    v.random.seed(7);
    v.hidden.mode = mode;
    if (mode != HiddenMode::kOff) v.hidden.prepare(v.scene);
    platform::MemoryDriver driver;
    driver.queue_key(27, 3);
    run_frame_loop(v, driver);
    EXPECT_EQ(viewer_test::count_lit(v.screen), 0);
    return driver.paused_pictures;
  };
  const auto plain = frames(HiddenMode::kOff);
  const auto hidden = frames(HiddenMode::kRemove);
  ASSERT_EQ(plain.size(), hidden.size());
  ASSERT_GE(plain.size(), 3u);
  int plain_lit = 0, hidden_lit = 0;
  Viewer replay;
  replay.scene = scene_of(icosahedron());
  centre_on_screen(replay.view, replay.screen);
  replay.random.seed(7);
  replay.hidden.mode = HiddenMode::kRemove;
  replay.hidden.prepare(replay.scene);
  for (size_t i = 0; i < hidden.size(); ++i) {
    platform::Framebuffer expected;
    draw_scene_hidden(replay.hidden, replay.scene, replay.view, replay.perspective,
                      replay.settings.size, 0, false, 1, expected);
    EXPECT_TRUE(viewer_test::same(hidden[i], expected)) << "frame " << i;
    // The first view looks along an axis of symmetry: the back edges lie
    // under the front ones.
    EXPECT_LE(viewer_test::count_lit(hidden[i]), viewer_test::count_lit(plain[i]));
    plain_lit += viewer_test::count_lit(plain[i]);
    hidden_lit += viewer_test::count_lit(hidden[i]);
    turn_view(replay);
  }
  EXPECT_LT(hidden_lit, plain_lit);
}

}  // namespace
