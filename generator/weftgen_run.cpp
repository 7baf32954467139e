// One run of weftgen: the dialogue, a surface from the command line, or a
// batch of them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "generator/weftgen_run.h"

#include "generator/command_line.h"
#include "generator/dialogue.h"
#include "generator/surface_file.h"
#include "generator/weftgen_status.h"
#include "os/files.h"

#ifndef WEFT_VERSION
#error "WEFT_VERSION comes from the top CMakeLists.txt"
#endif

namespace {

// The refusal of a command line or a batch line: each line of `error` after
// "weftgen: " and `where` (the text and caret lines indented under it).
void tell_refusal(platform::Console& console, const std::string& where, const std::string& error) {
  console.flush();
  std::fprintf(stderr, "weftgen: %s%s", where.c_str(), error.c_str());
}

// The surface of a command line with options: banner (unless quiet), then
// the file.
int run_surface(const WeftgenCommand& command, platform::Console& console) {
  if (!command.quiet) write_weftgen_banner(console, command.plan.var1, command.plan.var2);
  SurfaceFileVoice voice;
  voice.quiet = command.quiet;
  return write_surface_file(command.plan, console, voice);
}

// The longest batch line read: three expressions of 299 characters with
// their options, a file name and two variable names fit many times over. A
// longer line (a file that is no list, /dev/zero) ends the reading.
constexpr size_t kMaxBatchLine = 8192;

// How read_batch_line() found a line.
enum class BatchLine { kLine, kEnd, kTooLong };

// One line of the list, without its LF (nor a CR before it). `has_nul`
// tells whether it held a NUL byte, which the line keeps.
BatchLine read_batch_line(std::FILE* list, std::string& line, bool& has_nul) {
  line.clear();
  has_nul = false;
  int c;
  while ((c = std::getc(list)) != EOF && c != '\n') {
    if (line.size() == kMaxBatchLine) return BatchLine::kTooLong;
    if (c == '\0') has_nul = true;
    line += static_cast<char>(c);
  }
  if (c == EOF && line.empty()) return BatchLine::kEnd;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return BatchLine::kLine;
}

// The list: "-" is standard input; a device (/dev/null, a terminal) is
// read as it is, where a scene or settings file may not be one.
std::FILE* open_batch_list(const std::string& name) {
  if (name == "-") return stdin;
  std::FILE* list = platform::open_case_blind(name.c_str(), "rb");
  if (list == nullptr && errno == ENODEV) {
    list = std::fopen(platform::resolve_case_blind(name.c_str()).c_str(), "rb");
  }
  return list;
}

// Each line of the batch file: "[options] file_name [var1 [var2]]", as on
// the command line; empty lines and lines starting with '#' are skipped. A
// refused line is told with its number and the others are still written;
// one line "LIST:N: NAME written" per surface on the console unless quiet.
// The status is the first failure's, or kWeftgenCreated.
int run_batch(const WeftgenCommand& command, platform::Console& console) {
  std::FILE* list = open_batch_list(command.batch_file);
  if (list == nullptr) {
    const int error = errno;
    tell_refusal(console, "",
                 "--batch: cannot read " + command.batch_file + ": " + std::strerror(error) + "\n");
    return kWeftgenUsage;
  }
  int status = kWeftgenCreated;
  std::string line;
  int number = 0;
  for (;;) {
    bool has_nul = false;
    const BatchLine read = read_batch_line(list, line, has_nul);
    if (read == BatchLine::kEnd) break;
    ++number;
    const std::string where = command.batch_file + ":" + std::to_string(number) + ": ";
    if (read == BatchLine::kTooLong) {
      tell_refusal(console, where,
                   "longer than " + std::to_string(kMaxBatchLine) +
                       " bytes; the list is not read further\n");
      if (status == kWeftgenCreated) status = kWeftgenUsage;
      break;
    }
    // Editors may start a text file with a UTF-8 byte-order mark.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    // A comment is skipped before it is split: its text may hold a lone
    // quote ("# Boy's surface").
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '#') continue;
    // A NUL byte would cut a word short and lose the rest of the line.
    if (has_nul) {
      tell_refusal(console, where, "the line holds a NUL byte; it is passed over\n");
      if (status == kWeftgenCreated) status = kWeftgenUsage;
      continue;
    }

    std::vector<std::string> words;
    std::string error;
    if (!split_batch_line(line, words, error)) {
      tell_refusal(console, where, error);
      if (status == kWeftgenCreated) status = kWeftgenUsage;
      continue;
    }
    if (words.empty() || words[0][0] == '#') continue;

    std::vector<const char*> argv{"weftgen"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    WeftgenCommand surface;
    int refused = kWeftgenUsage;
    if (!weftgen_has_options(static_cast<int>(argv.size()), argv.data())) {
      error = words[0] + ": no -1, -2 or -3 on this line; a batch asks nothing\n";
    } else if (parse_weftgen_command(static_cast<int>(argv.size()), argv.data(), surface, error,
                                     refused, true)) {
      SurfaceFileVoice voice;
      voice.quiet = true;
      voice.where = where;
      const int written = write_surface_file(surface.plan, console, voice);
      if (written == kWeftgenCreated) {
        if (!command.quiet) console.print("%s%s written\n", where.c_str(), surface.plan.file_name);
        continue;
      }
      if (status == kWeftgenCreated) status = written;
      continue;
    }
    tell_refusal(console, where, error);
    if (status == kWeftgenCreated) status = refused;
  }
  const bool read_error = std::ferror(list) != 0;
  if (list != stdin) std::fclose(list);
  if (read_error) {
    tell_refusal(console, "", "--batch: cannot read " + command.batch_file + " to its end\n");
    if (status == kWeftgenCreated) status = kWeftgenUsage;
  }
  return status;
}

}  // namespace

int run_weftgen(int argc, const char* const* argv, platform::Console& console,
                platform::Console& messages) {
  // Without options, and for -h first, the dialogue.
  const bool dialogue = !weftgen_has_options(argc, argv) || std::strcmp(argv[1], "-h") == 0;
  if (dialogue) {
    platform::Console& asking = argc >= 2 && std::strcmp(argv[1], "-") == 0 ? messages : console;
    SurfacePlan plan;
    int status = kWeftgenCreated;
    if (!ask_surface_plan(argc, argv, asking, plan, status)) return status;
    // 12-15. The file, and the outcome.
    return write_surface_file(plan, asking);
  }

  WeftgenCommand command;
  std::string error;
  int status = kWeftgenUsage;
  if (!parse_weftgen_command(argc, argv, command, error, status)) {
    tell_refusal(console, "", error);
    return status;
  }
  switch (command.request) {
    case WeftgenRequest::kUsage: write_weftgen_usage(console); return kWeftgenHelpShown;
    case WeftgenRequest::kHelp:
      write_weftgen_usage(console);
      write_weftgen_options_help(console);
      return kWeftgenHelpShown;
    case WeftgenRequest::kVersion: console.write("weftgen " WEFT_VERSION "\n"); return 0;
    case WeftgenRequest::kBatch: return run_batch(command, console);
    case WeftgenRequest::kSurface:
      return run_surface(command,
                         std::strcmp(command.plan.file_name, "-") == 0 ? messages : console);
  }
  return kWeftgenUsage;  // every request returns above
}

int run_weftgen(int argc, const char* const* argv, platform::Console& console) {
  return run_weftgen(argc, argv, console, console);
}
