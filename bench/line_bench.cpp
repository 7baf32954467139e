// Cost of Framebuffer::line: short and long lines on the screen, and lines
// whose end points lie far outside it (clipping must not walk the hidden
// part).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "screen/framebuffer.h"

namespace {

struct Line {
  int32_t x1, y1, x2, y2;
};

std::vector<Line> make_lines(int32_t lo_x, int32_t hi_x, int32_t lo_y, int32_t hi_y,
                             int32_t max_len) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int32_t> x(lo_x, hi_x), y(lo_y, hi_y), d(-max_len, max_len);
  std::vector<Line> lines(4096);
  for (Line& l : lines) {
    l.x1 = x(rng);
    l.y1 = y(rng);
    l.x2 = max_len > 0 ? l.x1 + d(rng) : x(rng);
    l.y2 = max_len > 0 ? l.y1 + d(rng) : y(rng);
  }
  return lines;
}

void run(benchmark::State& state, const std::vector<Line>& lines) {
  platform::Framebuffer fb;
  size_t i = 0;
  for (auto _ : state) {
    const Line& l = lines[i++ & 4095];
    fb.line(l.x1, l.y1, l.x2, l.y2, static_cast<uint8_t>(i & 15));
    benchmark::DoNotOptimize(fb.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Lines of up to 20 pixels a side, as in a dense mesh.
void BM_LineShortOnScreen(benchmark::State& state) {
  static const auto lines = make_lines(20, 619, 20, 459, 20);
  run(state, lines);
}
BENCHMARK(BM_LineShortOnScreen);

// End points anywhere on the screen: about 250 pixels a line.
void BM_LineLongOnScreen(benchmark::State& state) {
  static const auto lines = make_lines(0, 639, 0, 479, 0);
  run(state, lines);
}
BENCHMARK(BM_LineLongOnScreen);

// End points anywhere in the 16-bit range: most lines cross the screen from
// far outside or miss it.
void BM_LineFarOutside(benchmark::State& state) {
  static const auto lines = make_lines(-32768, 32767, -32768, 32767, 0);
  run(state, lines);
}
BENCHMARK(BM_LineFarOutside);

}  // namespace

BENCHMARK_MAIN();
