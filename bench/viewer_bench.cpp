// The viewer's frame and load on the largest scene the loader accepts:
// 65535 points and 65535 path steps (a torus of 255 rows of 257 points,
// drawn row by row, each row begun by a move).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/graphics.h"
#include "scene/scene_writer.h"
#include "viewer/animation.h"
#include "viewer/projection.h"
#include "viewer/scene_file.h"

namespace {

constexpr int kRows = 255, kColumns = 257;  // 65535 points and steps

std::string temp_dir;  // removed again at the end

// The scene file, written once to a temporary folder.
const std::string& scene_path() {
  static const std::string path = [] {
    char dir[] = "/tmp/viewer-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    temp_dir = dir;
    const std::string name = temp_dir + "/largest.qmz";
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) std::abort();
    bool ok = write_scene_count(f, kRows * kColumns);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const double u = 2 * M_PI * r / kRows, v = 2 * M_PI * c / kColumns;
        ok = ok && write_scene_point(f, (3 + std::cos(v)) * std::cos(u),
                                     (3 + std::cos(v)) * std::sin(u), std::sin(v));
      }
    }
    ok = ok && write_scene_count(f, kRows * kColumns);
    for (int i = 0; i < kRows * kColumns; ++i) {
      ok = ok &&
           write_scene_step(f, static_cast<uint16_t>(i + 1),
                            static_cast<uint16_t>(i % kColumns == 0 ? 0 : i / kColumns % 15 + 1));
    }
    if (!ok) std::abort();
    std::fclose(f);
    return name;
  }();
  return path;
}

void BM_LoadLargestScene(benchmark::State& state) {
  const std::string& path = scene_path();
  for (auto _ : state) {
    Scene scene;
    if (load_scene(scene, path.c_str()) != 1) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(scene.points.get());
  }
}
BENCHMARK(BM_LoadLargestScene)->Unit(benchmark::kMillisecond);

// One frame as the loop makes it, without the pause: draw in colour, erase
// in colour 0, then the three random turns and the new sines and cosines.
void BM_FrameOfLargestScene(benchmark::State& state) {
  Viewer viewer;
  viewer.settings.method = static_cast<int16_t>(state.range(0));
  centre_on_screen(viewer.view, viewer.screen);
  if (load_scene(viewer.scene, scene_path().c_str()) != 1) state.SkipWithError("load failed");
  if (viewer.settings.method != 0) setup_perspective(viewer.perspective);
  viewer.random.seed(1);
  for (auto _ : state) {
    draw_scene(viewer.scene, viewer.view, viewer.perspective, viewer.settings.size,
               viewer.settings.method, 1, viewer.screen);
    draw_scene(viewer.scene, viewer.view, viewer.perspective, viewer.settings.size,
               viewer.settings.method, 0, viewer.screen);
    turn_view(viewer);
  }
  state.counters["steps"] = viewer.scene.path_count;
}
BENCHMARK(BM_FrameOfLargestScene)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("perspective")
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!temp_dir.empty()) {
    std::remove((temp_dir + "/largest.qmz").c_str());
    rmdir(temp_dir.c_str());
  }
  return 0;
}
