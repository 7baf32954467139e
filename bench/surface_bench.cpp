// weftgen's sampling and writing: write_surface for the largest grid, 181 x
// 181 points (32761 points, 98283 evaluations, 65522 path steps), of a torus.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "generator/expression_check.h"
#include "generator/surface.h"

namespace {

SurfacePlan torus_plan() {
  SurfacePlan s;
  std::snprintf(s.var1, sizeof s.var1, "u");
  std::snprintf(s.var2, sizeof s.var2, "v");
  std::snprintf(s.f1, sizeof s.f1, "(2+cos(v))*cos(u)");
  std::snprintf(s.f2, sizeof s.f2, "(2+cos(v))*sin(u)");
  std::snprintf(s.f3, sizeof s.f3, "sin(v)");
  check_expression(s.f1);
  check_expression(s.f2);
  check_expression(s.f3);
  // With 180 subdivisions each way, the grid has 181 x 181 = 32761 points, the count the points/s
  // counter below relies on.
  s.subdiv1 = 180;
  s.subdiv2 = 180;
  s.min1 = s.min2 = 0.0f;
  // 6.2831853 is 2π in single precision, so each variable goes once around the torus from 0.
  s.max1 = s.max2 = 6.2831853f;
  s.color1 = 4;
  s.color2 = 8;
  return s;
}

// Into /dev/null (sampling and formatting only) or into a temporary file.
void write_torus(benchmark::State& state, bool to_file) {
  const SurfacePlan plan = torus_plan();
  for (auto _ : state) {
    // A fresh output is opened for each iteration, so every write_surface call starts on an empty
    // stream.
    std::FILE* out = to_file ? std::tmpfile() : std::fopen("/dev/null", "wb");
    if (out == nullptr) {
      state.SkipWithError("cannot open the output");
      return;
    }
    const bool ok = write_surface(plan, out);
    std::fclose(out);
    if (!ok) state.SkipWithError("write failed");
  }
  // kIsRate divides this total by the elapsed time. For example, 3 iterations give 3 × 32761 =
  // 98283 points over the run's time.
  state.counters["points/s"] = benchmark::Counter(32761.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_WriteSurfaceTorus181(benchmark::State& state) { write_torus(state, false); }
void BM_WriteSurfaceTorus181ToFile(benchmark::State& state) { write_torus(state, true); }

BENCHMARK(BM_WriteSurfaceTorus181)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSurfaceTorus181ToFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
