// Sixel and kitty encoding of a frame of the largest scene the loader
// accepts (a torus of 255 rows of 257 points, 65535 path steps), side by
// side with drawing that frame, as the viewer does, into memory.
//
// BM_SixelAgainstDrawing times both on the same tumbling frames and reports
// encode_per_draw (encoding time / drawing time, the goal is at most 1) and
// the stream size per frame; BM_SixelPainterAgainstDrawing does the same for
// the terminal view's sixel painter (change check and encoding).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/pc_text.h"
#include "image/kitty.h"
#include "image/sixel.h"
#include "terminal/image_paint.h"
#include "tests/support/torus_scene.h"
#include "viewer/frame.h"
#include "viewer/projection.h"
#include "viewer/scene_file.h"

namespace {

// The largest scene, written once to a temporary folder (removed at the end).
const std::string& scene_path() { return weft_test::LargestTorusFile::path(); }

// The viewer with the largest scene loaded, drawing into memory.
class Session {
 public:
  explicit Session(benchmark::State& state) {
    centre_on_screen(viewer.view, viewer.screen);
    if (load_scene(viewer.scene, scene_path().c_str()) != 1) state.SkipWithError("load failed");
    viewer.random.seed(1);
  }
  void draw(int16_t mode) {
    draw_scene(viewer.scene, viewer.view, viewer.perspective, viewer.settings.size,
               viewer.settings.method, mode, viewer.screen);
  }
  // The three random turns between frames, as the frame loop makes them.
  void turn() { turn_view(viewer); }
  platform::IndexedImage picture() const {
    return {viewer.screen.data(), viewer.screen.width(), viewer.screen.height(),
            static_cast<size_t>(viewer.screen.width())};
  }

  Viewer viewer;
};

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Each frame: draw it (timed), encode it (timed), erase it, turn.
void BM_SixelAgainstDrawing(benchmark::State& state) {
  Session session(state);
  platform::SixelEncoder encoder;
  std::string out;
  double draw_time = 0, encode_time = 0, bytes = 0, max_bytes = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    session.draw(1);
    const Clock::time_point t1 = Clock::now();
    encoder.encode(session.picture(), platform::kPalette, out);
    const Clock::time_point t2 = Clock::now();
    benchmark::DoNotOptimize(out.data());
    session.draw(0);
    session.turn();
    draw_time += seconds(t1 - t0);
    encode_time += seconds(t2 - t1);
    bytes += static_cast<double>(out.size());
    max_bytes = std::max(max_bytes, static_cast<double>(out.size()));
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["draw_ms"] = 1000 * draw_time / frames;
  state.counters["encode_ms"] = 1000 * encode_time / frames;
  state.counters["encode_per_draw"] = encode_time / draw_time;
  state.counters["KB_per_frame"] = bytes / frames / 1024;
  state.counters["KB_max"] = max_bytes / 1024;
}
BENCHMARK(BM_SixelAgainstDrawing)->Unit(benchmark::kMillisecond);

// The sixel painter as the terminal view runs it (the frame compared with
// the last one sent, kept, encoded at 640 x 480), against drawing.
void BM_SixelPainterAgainstDrawing(benchmark::State& state) {
  Session session(state);
  auto painter = platform::terminal::make_sixel_painter(80, 31, 640, 496);
  double draw_time = 0, paint_time = 0, bytes = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    session.draw(1);
    const Clock::time_point t1 = Clock::now();
    const std::string out = painter->paint(session.viewer.screen);
    const Clock::time_point t2 = Clock::now();
    benchmark::DoNotOptimize(out.data());
    session.draw(0);
    session.turn();
    draw_time += seconds(t1 - t0);
    paint_time += seconds(t2 - t1);
    bytes += static_cast<double>(out.size());
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["paint_per_draw"] = paint_time / draw_time;
  state.counters["KB_per_frame"] = bytes / frames / 1024;
}
BENCHMARK(BM_SixelPainterAgainstDrawing)->Unit(benchmark::kMillisecond);

// Drawing one frame alone (the reference) and encoding one alone, at 640 x
// 480 and scaled to a cell area of 1.5 times that.
void BM_DrawLargestFrame(benchmark::State& state) {
  Session session(state);
  for (auto _ : state) {
    session.draw(1);
    state.PauseTiming();
    session.draw(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DrawLargestFrame)->Unit(benchmark::kMillisecond);

void BM_SixelEncodeLargestFrame(benchmark::State& state) {
  Session session(state);
  session.draw(1);
  platform::SixelEncoder encoder;
  std::string out;
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  for (auto _ : state) {
    encoder.encode(session.picture(), platform::kPalette, w, h, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["KB"] = static_cast<double>(out.size()) / 1024;
}
BENCHMARK(BM_SixelEncodeLargestFrame)
    ->Arg(640)
    ->Arg(960)
    ->ArgName("width")
    ->Unit(benchmark::kMillisecond);

void BM_KittyEncodeLargestFrame(benchmark::State& state) {
  Session session(state);
  session.draw(1);
  platform::KittyEncoder encoder(7301, state.range(0) != 0);
  std::string out;
  for (auto _ : state) {
    encoder.encode(session.picture(), platform::kPalette, 640, 480, 0, 0, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["KB"] = static_cast<double>(out.size()) / 1024;
}
BENCHMARK(BM_KittyEncodeLargestFrame)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("compress")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
