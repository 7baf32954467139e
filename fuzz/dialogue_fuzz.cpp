// weftgen's whole dialogue fed from bytes. The input up to its first line
// feed is the command line after the program's name, split at blanks (empty
// words kept, so that empty arguments are tried too); the rest is what the
// user types, read through the in-memory console. The output file is
// written in a private temporary directory: the file name is put behind its
// path, and a slash or a backslash in it becomes '_', so that nothing is
// written anywhere else.
//
// So that every input finishes in well under a second, an answer to the two
// subdivision questions is cut to one digit (a second digit reads as a
// blank): grids stay within 31 x 31 points. The largest grids and their
// limit are left to the unit tests.
//
// Every run must end with one of weftgen's statuses; a file left behind must
// be a whole scene file (status 0), and no file may be left after a refusal.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "generator/dialogue.h"
#include "generator/weftgen_run.h"
#include "os/files.h"
#include "os/signals.h"
#include "scene/scene_reader.h"

namespace {

std::string work_dir;

// The in-memory console, but with subdivision answers of one digit.
class FuzzConsole : public platform::Console {
 public:
  FuzzConsole(std::string input, bool terminal) : Console(terminal), input_(std::move(input)) {}
  const std::string& output() const { return output_; }

 protected:
  void put(const char* bytes, size_t length) override { output_.append(bytes, length); }
  int get_byte() override {
    if (pos_ >= input_.size()) return -1;
    const char c = input_[pos_++];
    if (output_.size() != seen_output_) {  // a new question
      seen_output_ = output_.size();
      digits_ = 0;
    }
    const bool subdivisions =
        output_.size() >= 4 && output_.compare(output_.size() - 4, 4, "] ? ") == 0;
    if (subdivisions && c >= '0' && c <= '9' && ++digits_ > 1) return ' ';
    return static_cast<unsigned char>(c);
  }

 private:
  std::string input_;
  size_t pos_ = 0;
  std::string output_;
  size_t seen_output_ = 0;
  int digits_ = 0;
};

void remove_work_dir() {
  if (work_dir.empty()) return;
  if (DIR* d = opendir(work_dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        unlink((work_dir + "/" + e->d_name).c_str());
      }
    }
    closedir(d);
  }
  rmdir(work_dir.c_str());
}

// Names of the entries of the work directory.
std::vector<std::string> entries() {
  std::vector<std::string> names;
  DIR* d = opendir(work_dir.c_str());
  if (d == nullptr) std::abort();
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.push_back(work_dir + "/" + e->d_name);
    }
  }
  closedir(d);
  return names;
}

// A file weftgen announced must load with the scene loader, with two path steps per
// point as the generator writes them.
void check_scene_file(const std::string& name) {
  Scene scene;
  if (!load_scene(scene, name.c_str(), platform::open_case_blind).ok()) std::abort();
  if (scene.point_count == 0 || scene.path_count != 2 * scene.point_count) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/dialogue_fuzz_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  work_dir = pattern;
  std::atexit(remove_work_dir);
  // libFuzzer's timer for -timeout is SIGALRM: while weftgen writes, its
  // cleanup on signals would otherwise take the timer for a signal that ends
  // the program.
  platform::leave_fatal_signal_alone(SIGALRM);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t line_end = bytes.find('\n');
  const std::string command = bytes.substr(0, line_end);
  const std::string answers = line_end == std::string::npos ? "" : bytes.substr(line_end + 1);

  // argv[0], then the words of the first line (a NUL ends a word's text, as
  // it would in a real argument).
  std::vector<std::string> words{"weftgen"};
  if (!command.empty()) {
    std::string word;
    for (char c : command) {
      if (c == ' ') {
        words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    words.push_back(word);
  }
  if (words.size() > 1 && !words[1].empty() && words[1] != "-h" && words[1] != "--help") {
    for (char& c : words[1]) {
      if (c == '/' || c == '\\') c = '_';
    }
    words[1] = work_dir + "/" + words[1];
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  FuzzConsole console(answers, (size % 2) == 1);
  const int status = run_weftgen(static_cast<int>(words.size()), argv.data(), console);

  const std::vector<std::string> left = entries();
  const bool announced = console.output().find("successfully created") != std::string::npos;
  switch (status) {
    case kWeftgenCreated:
      // Help, or exactly one file written in full and announced.
      if (left.size() > 1 || announced != (left.size() == 1)) std::abort();
      if (announced) check_scene_file(left[0]);
      break;
    case kWeftgenUsage:
    case kWeftgenRejected:
    case kWeftgenCannotOpen:
    case kWeftgenWriteFailed:
      if (!left.empty() || announced) std::abort();
      break;
    default: std::abort();
  }
  for (const std::string& n : left) unlink(n.c_str());
  return 0;
}
