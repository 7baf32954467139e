// The cost of showing one frame in a terminal: turning the 640 x 480
// framebuffer into braille cells and the bytes that repaint them, for a full
// repaint and for the change from one animation frame to the next, with the
// bytes written per frame as counters.
//
// The figure is a wire-frame torus mesh of n x n grid cells (2 n^2 lines, as
// the generator writes a surface), tumbling as the viewer turns it: random
// steps of 0..10 degrees about three axes between frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "screen/framebuffer.h"
#include "terminal/grid.h"
#include "terminal/paint.h"
#include "tests/support/torus_scene.h"
#include "viewer/frame.h"
#include "viewer/projection.h"

namespace {

using platform::Framebuffer;
namespace term = platform::terminal;

struct Point {
  double x, y, z;
};

// A torus of n x n grid cells, inside the box -1..1.
std::vector<Point> torus(int n) {
  std::vector<Point> p;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const double u = 2 * pi * i / n, v = 2 * pi * j / n;
      const double r = 0.7 + 0.3 * std::cos(v);
      p.push_back({r * std::cos(u), r * std::sin(u), 0.3 * std::sin(v)});
    }
  }
  return p;
}

// Draws the mesh turned by the three angles, parallel projection, 170 pixels
// a unit about the screen centre (319, 239), as the viewer's defaults do.
void draw(Framebuffer& fb, const std::vector<Point>& pts, int n, double a, double b, double c) {
  fb.clear();
  std::vector<std::pair<int, int>> s(pts.size());
  for (size_t k = 0; k < pts.size(); ++k) {
    const Point& q = pts[k];
    const double x1 = q.x * std::cos(a) - q.y * std::sin(a),
                 y1 = q.x * std::sin(a) + q.y * std::cos(a);
    const double y2 = y1 * std::cos(b) - q.z * std::sin(b),
                 z2 = y1 * std::sin(b) + q.z * std::cos(b);
    const double x3 = x1 * std::cos(c) + z2 * std::sin(c);
    s[k] = {static_cast<int>(319 + 170 * x3), static_cast<int>(239 - 170 * y2)};
  }
  const auto at = [&](int i, int j) { return s[static_cast<size_t>(i) * (n + 1) + j]; };
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j < n; ++j) {
      fb.line(at(i, j).first, at(i, j).second, at(i, j + 1).first, at(i, j + 1).second, 12);
      fb.line(at(j, i).first, at(j, i).second, at(j + 1, i).first, at(j + 1, i).second, 11);
    }
  }
}

// Sixteen successive frames of the tumbling mesh.
std::vector<Framebuffer> frames(int n) {
  const std::vector<Point> pts = torus(n);
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> step(0, 10);
  const double degree = 3.14159265358979323846 / 180;
  double a = 0.4, b = 0.9, c = 0.2;
  std::vector<Framebuffer> out(16);
  for (Framebuffer& fb : out) {
    draw(fb, pts, n, a, b, c);
    a += step(rng) * degree;
    b += step(rng) * degree;
    c += step(rng) * degree;
  }
  return out;
}

term::Glyphs glyphs_of(const benchmark::State& state) {
  return state.range(3) == 0 ? term::Glyphs::kBraille : term::Glyphs::kHalfBlocks;
}

// Args: mesh size n, terminal columns, terminal rows, glyphs (0 braille,
// 1 half blocks).
void BM_FullRepaint(benchmark::State& state) {
  const std::vector<Framebuffer> fbs = frames(static_cast<int>(state.range(0)));
  const term::Layout l =
      term::fit_layout(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  const term::Glyphs glyphs = glyphs_of(state);
  size_t i = 0, bytes = 0, count = 0;
  for (auto _ : state) {
    const term::CellGrid g = term::encode(fbs[i], l.cols, l.rows, glyphs);
    const std::string out = term::full_paint_bytes(g, l);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    ++count;
    i = (i + 1) % fbs.size();
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(count);
  state.counters["lines"] = 2.0 * state.range(0) * (state.range(0) + 1);
}

// One animation step: the next frame's cells and the bytes of the cells
// that changed since the previous frame.
void BM_FrameToFrame(benchmark::State& state) {
  const std::vector<Framebuffer> fbs = frames(static_cast<int>(state.range(0)));
  const term::Layout l =
      term::fit_layout(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  const term::Glyphs glyphs = glyphs_of(state);
  std::vector<term::CellGrid> grids;
  for (const Framebuffer& fb : fbs) grids.push_back(term::encode(fb, l.cols, l.rows, glyphs));
  size_t i = 1, bytes = 0, count = 0;
  double changed = 0;
  for (auto _ : state) {
    const term::CellGrid g = term::encode(fbs[i], l.cols, l.rows, glyphs);
    const std::string out = term::repaint_bytes(grids[i - 1], g, l);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    ++count;
    i = i + 1 < fbs.size() ? i + 1 : 1;
  }
  for (size_t k = 1; k < grids.size(); ++k) {
    for (size_t c = 0; c < grids[k].cells.size(); ++c)
      changed += grids[k].cells[c] != grids[k - 1].cells[c];
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(count);
  state.counters["changed_cells"] = changed / static_cast<double>(grids.size() - 1);
  state.counters["cells"] = static_cast<double>(l.cols) * l.rows;
  state.counters["lines"] = 2.0 * state.range(0) * (state.range(0) + 1);
}

// Meshes of 1300 lines (26 x 26 points, 1352 path steps: the generator's
// typical surface) and of 20200 lines; an 80 x 24 terminal and a large
// 240 x 67 one in braille; the Linux console's 80 x 25 in half blocks.
// clang-format off
#define TERMINAL_ARGS                                                              \
  ->Args({25, 80, 24, 0})->Args({25, 240, 67, 0})->Args({100, 80, 24, 0})         \
  ->Args({100, 240, 67, 0})->Args({25, 80, 25, 1})->Args({100, 80, 25, 1})         \
  ->Unit(benchmark::kMicrosecond)
// clang-format on
BENCHMARK(BM_FullRepaint) TERMINAL_ARGS;
BENCHMARK(BM_FrameToFrame) TERMINAL_ARGS;

// ---- The largest scene at 200 x 60 cells --------------------------------------
//
// The viewer's largest scene (65535 points and path steps: a torus of 255
// rows of 257 points, drawn row by row), parallel projection at the default
// size. BM_DrawLargestScene draws one frame of it (project and draw, plus
// clearing the picture for the next); BM_BrailleOfLargestScene turns such a
// frame into 200 x 60 braille cells, the measure being its time over the
// drawing's. BM_RepaintTumble is the cell painter on successive frames of a
// tumble, of this scene and of a smaller one: bytes written per frame against
// a full repaint.

// The viewer, the torus scene of `rows` rings of `columns` points built in
// memory, turned by random steps of 0..lim times `step` radians a frame about
// each axis (the viewer's default is lim 10, steps of one degree).
void set_up_torus(Viewer& viewer, int rows, int columns, int16_t lim, float step) {
  const SceneDraft draft = weft_test::torus_draft(rows, columns);
  Scene& scene = viewer.scene;
  const size_t n = draft.points.size();
  scene.point_count = static_cast<uint16_t>(n);
  scene.points = std::make_unique<ScenePoint[]>(n + 1);
  scene.path_count = static_cast<uint16_t>(draft.steps.size());
  scene.path = std::make_unique<PathStep[]>(draft.steps.size() + 1);
  for (size_t i = 0; i < n; ++i) {
    // Scaled into -1..1, as the loader leaves a scene.
    const SceneDraft::Point& p = draft.points[i];
    scene.points[i + 1] = {static_cast<float>(p.x / 4), static_cast<float>(p.y / 4),
                           static_cast<float>(p.z / 4)};
  }
  for (size_t i = 0; i < draft.steps.size(); ++i) scene.path[i + 1] = draft.steps[i];
  viewer.settings.lim1 = viewer.settings.lim2 = viewer.settings.lim3 = lim;
  viewer.settings.phi = viewer.settings.theta = viewer.settings.sigma = step;
  centre_on_screen(viewer.view, viewer.screen);
  viewer.random.seed(1);
  turn_view(viewer);
}

// `count` successive frames of the torus tumbling.
std::vector<Framebuffer> tumble_frames(int rows, int columns, int16_t lim, float step, int count) {
  Viewer viewer;
  set_up_torus(viewer, rows, columns, lim, step);
  std::vector<Framebuffer> out(static_cast<size_t>(count));
  for (Framebuffer& fb : out) {
    draw_scene(viewer.scene, viewer.view, viewer.perspective, viewer.settings.size, 0, 1, fb);
    turn_view(viewer);
  }
  return out;
}

std::vector<Framebuffer> largest_frames(int16_t lim) {
  return tumble_frames(weft_test::kLargestTorusRows, weft_test::kLargestTorusColumns, lim,
                       ViewerSettings().phi, 16);
}

void BM_DrawLargestScene(benchmark::State& state) {
  Viewer viewer;
  set_up_torus(viewer, weft_test::kLargestTorusRows, weft_test::kLargestTorusColumns, 10,
               viewer.settings.phi);
  for (auto _ : state) {
    project_scene(viewer.scene, viewer.view, viewer.perspective, viewer.settings.size, 0,
                  viewer.projected);
    draw_projected(viewer.scene, viewer.projected, 1, viewer.screen);
    benchmark::DoNotOptimize(viewer.screen.data());
    viewer.screen.clear();
    turn_view(viewer);
  }
}
BENCHMARK(BM_DrawLargestScene)->Unit(benchmark::kMicrosecond);

void BM_BrailleOfLargestScene(benchmark::State& state) {
  const std::vector<Framebuffer> fbs = largest_frames(10);
  size_t i = 0;
  // As the painter does: the cells keep the colours of the frame before.
  term::CellGrid shown = term::encode(fbs.back(), 200, 60, term::Glyphs::kBraille);
  for (auto _ : state) {
    term::CellGrid g = term::encode(fbs[i], 200, 60, term::Glyphs::kBraille, &shown);
    benchmark::DoNotOptimize(g.cells.data());
    shown = std::move(g);
    i = (i + 1) % fbs.size();
  }
}
BENCHMARK(BM_BrailleOfLargestScene)->Unit(benchmark::kMicrosecond);

// The cell painter on 33 successive frames of a tumbling torus at 200 x 60
// cells. Args: rows and columns of the torus (255 x 257 is the largest
// scene, 26 x 52 a surface of the generator's usual size), lim, and the
// step in hundredths of a degree (100, the viewer's default, is one degree).
// Counters:
//   bytes_per_frame       what the painter writes for a frame after the first
//   full_repaint_bytes    what a full repaint of the same frames writes
//   changed_to_full       their ratio
//   changed_cells_to_lit  the cells the painter rewrites, over the cells with
//                         dots (those a full repaint writes)
//   glyph_floor_to_full   the bytes of the rewritten cells' characters alone
//                         (three each in UTF-8), with no cursor move or
//                         colour, over a full repaint: the least any writer
//                         of the changed cells could send
//   to_glyph_floor        bytes_per_frame over that floor
//   color_bound_to_glyph_floor
//                         a lower bound for any writer that shows the same
//                         cells, over that floor: the characters (a blank
//                         one byte), and in each row one colour change (at
//                         least five bytes, ESC [ 3 n m) for each colour of
//                         its rewritten cells but one
// The painter's bytes are counted as the driver writes them, wrapped in
// synchronized output (16 bytes a frame).
void BM_RepaintTumble(benchmark::State& state) {
  const float step =
      static_cast<float>(static_cast<double>(state.range(3)) * 3.14159265358979323846 / 18000.0);
  const std::vector<Framebuffer> fbs =
      tumble_frames(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<int16_t>(state.range(2)), step, 33);
  const term::Layout l = term::fit_layout(200, 60);
  // The cells as the painter sees them: each frame's colours kept from the
  // frame before.
  std::vector<term::CellGrid> shown;
  for (const Framebuffer& fb : fbs) {
    shown.push_back(term::encode(fb, l.cols, l.rows, term::Glyphs::kBraille,
                                 shown.empty() ? nullptr : &shown.back()));
  }
  double full = 0, changed = 0, lit = 0, bound = 0;
  for (size_t k = 1; k < shown.size(); ++k) {
    full +=
        static_cast<double>(term::full_paint_bytes(term::encode(fbs[k], l.cols, l.rows), l).size());
    for (size_t c = 0; c < shown[k].cells.size(); ++c) {
      changed += shown[k].cells[c] != shown[k - 1].cells[c];
      lit += shown[k].cells[c].dots != 0;
    }
    for (int r = 0; r < l.rows; ++r) {
      bool colors[16] = {};
      int count = 0;
      for (int c = 0; c < l.cols; ++c) {
        const term::Cell& now = shown[k].at(c, r);
        if (now == shown[k - 1].at(c, r)) continue;
        bound += now.dots != 0 ? 3 : 1;
        if (now.dots != 0 && !colors[now.color]) {
          colors[now.color] = true;
          ++count;
        }
      }
      if (count > 1) bound += 5.0 * (count - 1);
    }
  }
  size_t bytes = 0, count = 0;
  for (auto _ : state) {
    const std::unique_ptr<term::Painter> painter =
        term::make_cell_painter(term::Glyphs::kBraille, 200, 60);
    painter->paint(fbs[0]);
    for (size_t k = 1; k < fbs.size(); ++k) {
      const std::string out = term::frame_bytes(painter->paint(fbs[k]));
      benchmark::DoNotOptimize(out.data());
      bytes += out.size();
      ++count;
    }
  }
  const double per_frame = static_cast<double>(bytes) / static_cast<double>(count);
  const double frames = static_cast<double>(shown.size() - 1);
  state.counters["bytes_per_frame"] = per_frame;
  state.counters["full_repaint_bytes"] = full / frames;
  state.counters["changed_to_full"] = per_frame * frames / full;
  state.counters["changed_cells_to_lit"] = changed / lit;
  state.counters["glyph_floor_to_full"] = 3 * changed / full;
  state.counters["to_glyph_floor"] = per_frame * frames / (3 * changed);
  state.counters["color_bound_to_glyph_floor"] = bound / (3 * changed);
}
BENCHMARK(BM_RepaintTumble)
    ->ArgNames({"rows", "columns", "lim", "step_cdeg"})
    ->ArgsProduct({{255}, {257}, {1, 10}, {100}})
    ->ArgsProduct({{255}, {257}, {1}, {50, 20, 10, 5}})
    ->ArgsProduct({{26}, {52}, {1, 10}, {100}})
    ->ArgsProduct({{26}, {52}, {1}, {10}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
