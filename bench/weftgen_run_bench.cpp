// weftgen's two ways to the same file, the largest grid (181 x 181 points of
// a torus), each a whole run_weftgen() that writes the scene file: the
// dialogue answered from memory, and the one-line form. Both end in the same
// writer, so the ratio OneLine / Dialogue should stay near 1 (at most 1).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "generator/dialogue.h"
#include "generator/weftgen_run.h"
#include "generator/weftgen_status.h"

namespace {

// A scratch folder of our own, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/weftgen_run_bench_XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    unlink((path_ + "/torus.qmz").c_str());
    rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const char kAnswers[] =
    "(2+cos(v))*cos(u)\n(2+cos(v))*sin(u)\nsin(v)\n0\n6.2831853\n0\n6.2831853\n180\n180\n4\n8\n";

void run(benchmark::State& state, const std::vector<std::string>& words, const char* answers) {
  ScratchFolder folder;
  if (folder.path().empty()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  std::vector<std::string> args = words;
  for (std::string& w : args) {
    if (w == "torus") w = folder.path() + "/torus";
  }
  std::vector<const char*> argv{"weftgen"};
  for (const std::string& w : args) argv.push_back(w.c_str());
  for (auto _ : state) {
    platform::MemoryConsole console(answers);
    if (run_weftgen(static_cast<int>(argv.size()), argv.data(), console) != kWeftgenCreated) {
      state.SkipWithError("weftgen failed");
      return;
    }
  }
}

void BM_WeftgenDialogueTorus181(benchmark::State& state) {
  run(state, {"torus", "u", "v"}, kAnswers);
}

void BM_WeftgenOneLineTorus181(benchmark::State& state) {
  run(state,
      {"-1", "(2+cos(v))*cos(u)", "-2", "(2+cos(v))*sin(u)", "-3", "sin(v)", "-u", "0:6.2831853",
       "-v", "0:6.2831853", "-n", "180", "-c", "4,8", "torus", "u", "v"},
      "");
}

}  // namespace

BENCHMARK(BM_WeftgenDialogueTorus181)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeftgenOneLineTorus181)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
