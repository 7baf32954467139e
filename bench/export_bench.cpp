// Animated GIF export against drawing alone: 100 frames of the largest scene
// the loader accepts (a torus of 65535 points and path steps), drawn as the
// frame loop draws them, and exported by run_export() as spinvue --gif does.
// The goal is an export in under twice the time of the drawing: the ratio
// of BM_ExportGif to BM_DrawFrames.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/torus_scene.h"
#include "viewer/export.h"
#include "viewer/frame.h"
#include "viewer/options.h"
#include "viewer/projection.h"
#include "viewer/scene_file.h"

namespace {

constexpr int kFrames = 100;
constexpr uint32_t kPauseMs = 50;

// The largest scene, written once to a temporary folder (removed at the end).
const std::string& scene_path() { return weft_test::LargestTorusFile::path(); }

std::string gif_path() { return weft_test::LargestTorusFile::folder() + "/largest.gif"; }

// Back to the first frame with the same random turns.
void restart(Viewer& viewer) {
  viewer.random.seed(1);
  ViewState& v = viewer.view;
  v.theta_angle = v.phi_angle = v.sigma_angle = 0.0f;
  update_sines(v);
}

// The viewer with the scene loaded, drawing into its own framebuffer.
class Setup {
 public:
  explicit Setup(benchmark::State& state) {
    centre_on_screen(viewer.view, viewer.screen);
    if (load_scene(viewer.scene, scene_path().c_str()) != 1) state.SkipWithError("load failed");
  }
  Viewer viewer;
};

// The reference: kFrames frames of the loop (draw, erase, turn) in memory.
void BM_DrawFrames(benchmark::State& state) {
  Setup setup(state);
  Viewer& viewer = setup.viewer;
  for (auto _ : state) {
    restart(viewer);
    for (int frame = 0; frame < kFrames; ++frame) {
      draw_frame(viewer, 1, viewer.screen);
      benchmark::DoNotOptimize(viewer.screen.data());
      draw_frame(viewer, 0, viewer.screen);
      turn_view(viewer);
    }
  }
  state.counters["frames"] = kFrames;
}
BENCHMARK(BM_DrawFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// The export as `spinvue --gif FILE --frames 100` runs it: the same frames,
// each added to the GIF, written through a temporary file renamed into
// place (synced to the disk).
void BM_ExportGif(benchmark::State& state) {
  Setup setup(state);
  Viewer& viewer = setup.viewer;
  ViewerOptions options;
  options.gif = gif_path();
  options.frames = kFrames;
  viewer.settings.delay = static_cast<int16_t>(kPauseMs);
  off_t bytes = 0;
  for (auto _ : state) {
    restart(viewer);
    if (run_export(viewer, options) != kViewerExitOk) {
      state.SkipWithError("GIF not written");
      break;
    }
  }
  struct stat st;
  if (::stat(gif_path().c_str(), &st) == 0) bytes = st.st_size;
  state.counters["frames"] = kFrames;
  state.counters["KB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_ExportGif)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
