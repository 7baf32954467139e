// Loading scene files against the least a loader must do: read the file's
// bytes and parse its numbers with std::from_chars. Two files: the largest
// sample scene (scenes/*.qmz) and the largest scene the loader accepts, 65535
// points and 65535 path steps as the writer writes them.
//
// Beside them, finding the faces (scene/faces.h), which runs once after a
// load, against the load itself: for the largest grid a file can hold
// (181 x 181, 32400 quads) and for the largest scene (rings, no faces).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/faces.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "tests/support/grid_torus_scene.h"
#include "tests/support/torus_scene.h"

namespace {

// The largest file the loader accepts, written once to a temporary folder
// (removed at the end).
const std::string& largest_scene() { return weft_test::LargestTorusFile::path(); }

// The largest grid a file holds, written beside the largest scene.
const std::string& largest_grid() {
  static const std::string path = [] {
    const std::string p = weft_test::LargestTorusFile::folder() + "/grid181.qmz";
    if (!weft_test::write_grid_torus(p, weft_test::kLargestGridSide)) std::abort();
    return p;
  }();
  return path;
}

// The largest scene of the samples.
const std::string& sample_scene() {
  static const std::string path = [] {
    std::filesystem::path largest;
    std::uintmax_t size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(WEFT_SOURCE_DIR "/scenes")) {
      if (entry.path().extension() == ".qmz" && entry.file_size() > size) {
        size = entry.file_size();
        largest = entry.path();
      }
    }
    return largest.string();
  }();
  return path;
}

// The reference: the whole file read in one go, then every number parsed
// with std::from_chars into tables of the loader's types.
struct Numbers {
  std::vector<float> coordinates;
  std::vector<uint16_t> steps;
};

const char* skip_white(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\r' || *p == '\n')) ++p;
  return p;
}

bool read_numbers(const char* path, std::string& bytes, Numbers& numbers) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  bytes.clear();
  char block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
  std::fclose(f);
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  unsigned count = 0;
  p = std::from_chars(skip_white(p, end), end, count).ptr;
  numbers.coordinates.resize(3 * static_cast<size_t>(count));
  for (float& c : numbers.coordinates) {
    double value = 0;
    p = std::from_chars(skip_white(p, end), end, value).ptr;
    c = static_cast<float>(value);
  }
  p = std::from_chars(skip_white(p, end), end, count).ptr;
  numbers.steps.resize(2 * static_cast<size_t>(count));
  for (uint16_t& s : numbers.steps) p = std::from_chars(skip_white(p, end), end, s).ptr;
  return skip_white(p, end) == end;  // every number read
}

void reference(benchmark::State& state, const std::string& path) {
  std::string bytes;
  Numbers numbers;
  for (auto _ : state) {
    if (!read_numbers(path.c_str(), bytes, numbers)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(numbers.coordinates.data());
    benchmark::DoNotOptimize(numbers.steps.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}

void load(benchmark::State& state, const std::string& path) {
  size_t size = 0;
  for (auto _ : state) {
    Scene scene;
    if (!load_scene(scene, path.c_str(), std::fopen).ok()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(scene.points.get());
    size = static_cast<size_t>(scene.point_count);
  }
  state.counters["points"] = static_cast<double>(size);
}

// find_faces() on the scene of `path`, loaded once.
void find(benchmark::State& state, const std::string& path) {
  Scene scene;
  if (!load_scene(scene, path.c_str(), std::fopen).ok()) {
    state.SkipWithError("load failed");
    return;
  }
  size_t faces = 0;
  for (auto _ : state) {
    const std::vector<SceneFace> found = find_faces(scene);
    benchmark::DoNotOptimize(found.data());
    faces = found.size();
  }
  state.counters["faces"] = static_cast<double>(faces);
}

void BM_LoadLargest(benchmark::State& state) { load(state, largest_scene()); }
void BM_ReferenceLoadLargest(benchmark::State& state) { reference(state, largest_scene()); }
void BM_LoadSample(benchmark::State& state) { load(state, sample_scene()); }
void BM_ReferenceLoadSample(benchmark::State& state) { reference(state, sample_scene()); }

void BM_LoadGrid181(benchmark::State& state) { load(state, largest_grid()); }
void BM_FindFacesGrid181(benchmark::State& state) { find(state, largest_grid()); }
void BM_FindFacesLargest(benchmark::State& state) { find(state, largest_scene()); }

BENCHMARK(BM_LoadLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGrid181)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFacesGrid181)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFacesLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLoadLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceLoadSample)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
