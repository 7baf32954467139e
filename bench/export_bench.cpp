// Animated GIF export against drawing alone: 100 frames of the largest scene
// the loader accepts (a torus of 65535 points and path steps), drawn as the
// frame loop draws them, with and without encoding each frame into a GIF
// file. The goal is an export in under twice the time of the drawing: the
// ratio of BM_DrawAndEncodeGif to BM_DrawFrames.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/graphics.h"
#include "platform/image_gif.h"
#include "viewer/animation.h"
#include "viewer/projection.h"
#include "viewer/scene_file.h"

namespace {

constexpr int kRows = 255, kColumns = 257;  // 65535 points and steps
constexpr int kFrames = 100;
constexpr uint32_t kPauseMs = 50;

std::string temp_dir;  // removed again at the end

const std::string& scene_path() {
  static const std::string path = [] {
    char dir[] = "/tmp/export-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    temp_dir = dir;
    const std::string name = temp_dir + "/largest.qmz";
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fprintf(f, "%u\r\n", kRows * kColumns);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const double u = 2 * M_PI * r / kRows, v = 2 * M_PI * c / kColumns;
        std::fprintf(f, "%6.3f %6.3f %6.3f\r\n", (3 + std::cos(v)) * std::cos(u),
                     (3 + std::cos(v)) * std::sin(u), std::sin(v));
      }
    }
    std::fprintf(f, "%u\r\n", kRows * kColumns);
    for (int i = 0; i < kRows * kColumns; ++i) {
      std::fprintf(f, "%u %u\r\n", i + 1, i % kColumns == 0 ? 0 : i / kColumns % 15 + 1);
    }
    std::fclose(f);
    return name;
  }();
  return path;
}

std::string gif_path() { return temp_dir + "/largest.gif"; }

// Runs kFrames frames of the loop (draw in colour, hand the picture to
// `shown`, erase, turn) from the same start and the same random turns.
template <typename Shown>
void run_frames(Viewer& viewer, Shown shown) {
  viewer.random.seed(1);
  ViewState& v = viewer.view;
  v.theta_angle = v.phi_angle = v.sigma_angle = 0.0f;
  update_sines(v);
  for (int frame = 0; frame < kFrames; ++frame) {
    draw_scene(viewer.scene, v, viewer.perspective, viewer.settings.size, viewer.settings.method, 1,
               viewer.screen);
    shown(viewer.screen);
    draw_scene(viewer.scene, v, viewer.perspective, viewer.settings.size, viewer.settings.method, 0,
               viewer.screen);
    turn_view(viewer);
  }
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

platform::IndexedImage image_of(const platform::Framebuffer& fb) {
  return platform::IndexedImage{fb.data(), platform::kScreenWidth, platform::kScreenHeight,
                                static_cast<size_t>(platform::kScreenWidth)};
}

void BM_DrawFrames(benchmark::State& state) {
  Setup setup(state);
  for (auto _ : state) {
    run_frames(setup.viewer,
               [](const platform::Framebuffer& fb) { benchmark::DoNotOptimize(fb.data()); });
  }
  state.counters["frames"] = kFrames;
}
BENCHMARK(BM_DrawFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DrawAndEncodeGif(benchmark::State& state) {
  Setup setup(state);
  off_t bytes = 0;
  for (auto _ : state) {
    platform::GifWriter gif;
    if (!gif.begin(gif_path(), platform::kScreenWidth, platform::kScreenHeight, platform::kPalette,
                   kPauseMs)) {
      state.SkipWithError("cannot begin the GIF");
      break;
    }
    run_frames(setup.viewer,
               [&gif](const platform::Framebuffer& fb) { gif.add_frame(image_of(fb)); });
    if (!gif.finish()) state.SkipWithError("GIF not written");
  }
  struct stat st;
  if (::stat(gif_path().c_str(), &st) == 0) bytes = st.st_size;
  state.counters["frames"] = kFrames;
  state.counters["KB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_DrawAndEncodeGif)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!temp_dir.empty()) {
    std::remove((temp_dir + "/largest.qmz").c_str());
    std::remove(gif_path().c_str());
    rmdir(temp_dir.c_str());
  }
  return 0;
}
