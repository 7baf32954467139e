// Hidden lines on the largest grid a scene file holds: the 181 x 181 torus
// (32400 quads), parallel and perspective. Each frame as the loop makes it
// (run_frame on a driver that shows nothing and does not wait: draw, erase,
// turn), with --hidden against the same frames without it, and 20 GIF
// frames with and without. Finding the faces happens once, before the
// frames (its own benchmark is in load_bench).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "common/pc_text.h"
#include "image/gif.h"
#include "screen/memory_driver.h"
#include "tests/support/grid_torus_scene.h"
#include "tests/support/torus_scene.h"
#include "viewer/export.h"
#include "viewer/frame.h"
#include "viewer/scene_file.h"

namespace {

const std::string& grid_path() {
  static const std::string path = [] {
    const std::string p = weft_test::LargestTorusFile::folder() + "/grid181.qmz";
    if (!weft_test::write_grid_torus(p, weft_test::kLargestGridSide)) std::abort();
    return p;
  }();
  return path;
}

void set_up(Viewer& viewer, benchmark::State& state, int16_t method, HiddenMode hidden) {
  viewer.settings.method = method;
  viewer.settings.delay = 0;
  centre_on_screen(viewer.view, viewer.screen);
  if (load_scene(viewer.scene, grid_path().c_str()) != 1) state.SkipWithError("load failed");
  if (method != 0) setup_perspective(viewer.perspective);
  viewer.hidden.mode = hidden;
  if (hidden != HiddenMode::kOff) viewer.hidden.prepare(viewer.scene);
  viewer.random.seed(1);
}

void frames(benchmark::State& state, HiddenMode hidden) {
  Viewer viewer;
  set_up(viewer, state, static_cast<int16_t>(state.range(0)), hidden);
  platform::MemoryDriver driver;
  driver.keep_pictures = false;
  for (auto _ : state) {
    if (!run_frame(viewer, driver)) state.SkipWithError("the frame loop ended");
    if (driver.pauses.size() > 4096) driver.pauses.clear();
  }
  state.counters["triangles"] = static_cast<double>(viewer.hidden.faces.triangles.size());
}

void BM_PlainFrameGrid181(benchmark::State& state) { frames(state, HiddenMode::kOff); }
void BM_HiddenFrameGrid181(benchmark::State& state) { frames(state, HiddenMode::kRemove); }
void BM_FaintFrameGrid181(benchmark::State& state) { frames(state, HiddenMode::kFaint); }

// 20 frames of a GIF into /dev/null, as --gif --frames 20 writes them.
void gif(benchmark::State& state, HiddenMode hidden) {
  Viewer viewer;
  set_up(viewer, state, 0, hidden);
  for (auto _ : state) {
    std::FILE* out = std::fopen("/dev/null", "wb");
    platform::GifWriter writer;
    const bool ok = writer.begin(out, 640, 480, platform::kPalette, 50) &&
                    add_gif_frames(viewer, 20, writer) && writer.finish();
    std::fclose(out);
    if (!ok) state.SkipWithError("gif failed");
  }
}

void BM_PlainGif20Grid181(benchmark::State& state) { gif(state, HiddenMode::kOff); }
void BM_HiddenGif20Grid181(benchmark::State& state) { gif(state, HiddenMode::kRemove); }

BENCHMARK(BM_PlainFrameGrid181)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("perspective")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenFrameGrid181)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("perspective")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaintFrameGrid181)->Arg(0)->ArgName("perspective")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGif20Grid181)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenGif20Grid181)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
