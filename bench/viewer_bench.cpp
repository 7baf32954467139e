// The viewer's frame and load on the largest scene the loader accepts:
// 65535 points and 65535 path steps (a torus of 255 rows of 257 points,
// drawn row by row, each row begun by a move).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/scene_writer.h"
#include "screen/memory_driver.h"
#include "tests/support/torus_scene.h"
#include "viewer/frame.h"
#include "viewer/projection.h"
#include "viewer/scene_file.h"

namespace {

// The largest scene, written once to a temporary folder (removed at the end).
const std::string& scene_path() { return weft_test::LargestTorusFile::path(); }

void BM_LoadLargestScene(benchmark::State& state) {
  const std::string& path = scene_path();
  for (auto _ : state) {
    Scene scene;
    if (load_scene(scene, path.c_str()) != 1) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(scene.points.get());
  }
}
BENCHMARK(BM_LoadLargestScene)->Unit(benchmark::kMillisecond);

// The viewer set up on the largest scene, the projection given by `method`.
void set_up(Viewer& viewer, benchmark::State& state, int16_t method) {
  viewer.settings.method = method;
  viewer.settings.delay = 0;
  centre_on_screen(viewer.view, viewer.screen);
  if (load_scene(viewer.scene, scene_path().c_str()) != 1) state.SkipWithError("load failed");
  if (viewer.settings.method != 0) setup_perspective(viewer.perspective);
  viewer.random.seed(1);
}

// One frame as the loop makes it (run_frame on a driver that shows nothing
// and does not wait): draw in colour, erase in colour 0, then the three
// random turns and the new sines and cosines.
void BM_FrameOfLargestScene(benchmark::State& state) {
  Viewer viewer;
  set_up(viewer, state, static_cast<int16_t>(state.range(0)));
  platform::MemoryDriver driver;
  driver.keep_pictures = false;
  for (auto _ : state) {
    if (!run_frame(viewer, driver)) state.SkipWithError("the frame loop ended");
    if (driver.pauses.size() > 4096) driver.pauses.clear();
  }
  state.counters["steps"] = viewer.scene.path_count;
}
BENCHMARK(BM_FrameOfLargestScene)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("perspective")
    ->Unit(benchmark::kMillisecond);

// The plain reference frame BM_FrameOfLargestScene is measured against: the
// same scene, size and turns, written as plainly as a frame can be. Each
// point is turned by one 3 x 3 matrix in float and projected once (parallel:
// size times its horizontal and vertical position about the screen centre;
// perspective: the same scaled by the eye's distance over the point's), each
// step drawn by a textbook Bresenham loop into a 640 x 480 byte image with a
// bounds test per pixel, then all again in colour 0.
struct ReferenceFrame {
  std::vector<float> x, y, z;
  std::vector<int32_t> sx, sy;
  std::vector<uint8_t> visible;
  std::vector<uint8_t> image = std::vector<uint8_t>(640 * 480);

  static int32_t clamp16(float v) {
    if (!(v > -32768.0f)) return -32768;
    if (v >= 32767.0f) return 32767;
    return static_cast<int32_t>(v);
  }

  void project(const ViewState& v, float size, bool perspective) {
    // theta about z, then phi, then sigma, as one matrix.
    const float ct = v.cos_theta, st = v.sin_theta, cp = v.cos_phi, sp = v.sin_phi;
    const float cs = v.cos_sigma, ss = v.sin_sigma;
    const float m[3][3] = {
        {ct * cp, -st * cp, -sp},
        {st * cs - ct * sp * ss, ct * cs + st * sp * ss, -cp * ss},
        {st * ss + ct * sp * cs, ct * ss - st * sp * cs, cp * cs},
    };
    const float eye = 10.0f;
    for (size_t i = 0; i < x.size(); ++i) {
      const float h = m[0][0] * x[i] + m[0][1] * y[i] + m[0][2] * z[i];
      const float a = m[1][0] * x[i] + m[1][1] * y[i] + m[1][2] * z[i];
      const float b = m[2][0] * x[i] + m[2][1] * y[i] + m[2][2] * z[i];
      float k = 1.0f;
      visible[i] = 1;
      if (perspective) {
        if (!(h < eye)) visible[i] = 0;
        k = eye / (eye - h);
      }
      sx[i] = clamp16(v.screen_cx + size * k * a);
      sy[i] = clamp16(v.screen_cy - size * k * b);
    }
  }

  void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c) {
    const int32_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int32_t dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    for (;;) {
      if (x0 >= 0 && x0 < 640 && y0 >= 0 && y0 < 480) image[y0 * 640 + x0] = c;
      if (x0 == x1 && y0 == y1) break;
      const int32_t e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }

  void draw(const Scene& scene, bool erase) {
    int32_t px = 0, py = 0;
    bool pv = false;
    for (int i = 1; i <= scene.path_count; ++i) {
      const PathStep& s = scene.path[i];
      const size_t n = s.point - 1u;
      if (s.color != 0 && pv && visible[n]) {
        line(px, py, sx[n], sy[n], erase ? 0 : static_cast<uint8_t>(s.color));
      }
      px = sx[n];
      py = sy[n];
      pv = visible[n] != 0;
    }
  }
};

void BM_ReferenceFrame(benchmark::State& state) {
  Viewer viewer;
  set_up(viewer, state, static_cast<int16_t>(state.range(0)));
  ReferenceFrame ref;
  const size_t n = viewer.scene.point_count;
  ref.x.resize(n);
  ref.y.resize(n);
  ref.z.resize(n);
  ref.sx.resize(n);
  ref.sy.resize(n);
  ref.visible.resize(n);
  for (size_t i = 0; i < n; ++i) {
    ref.x[i] = viewer.scene.points[i + 1].x;
    ref.y[i] = viewer.scene.points[i + 1].y;
    ref.z[i] = viewer.scene.points[i + 1].z;
  }
  const bool perspective = viewer.settings.method != 0;
  for (auto _ : state) {
    ref.project(viewer.view, viewer.settings.size, perspective);
    ref.draw(viewer.scene, false);
    benchmark::DoNotOptimize(ref.image.data());
    ref.draw(viewer.scene, true);
    benchmark::DoNotOptimize(ref.image.data());
    turn_view(viewer);
  }
  state.counters["steps"] = viewer.scene.path_count;
}
BENCHMARK(BM_ReferenceFrame)->Arg(0)->Arg(1)->ArgName("perspective")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
