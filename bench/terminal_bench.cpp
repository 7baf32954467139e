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
#include <random>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/terminal_grid.h"
#include "platform/terminal_paint.h"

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

}  // namespace

BENCHMARK_MAIN();
