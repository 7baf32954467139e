#include "viewer/options.h"

#include <cstring>

#include "common/ascii.h"

namespace {

// A whole decimal number from 0 to `max`, digits only: no sign, no blanks,
// no hex.
bool read_count(const char* text, uint32_t max, uint32_t& value) {
  if (*text == '\0') return false;
  uint64_t n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!is_ascii_digit(*p)) return false;
    n = n * 10 + static_cast<uint64_t>(*p - '0');
    if (n > max) return false;
  }
  value = static_cast<uint32_t>(n);
  return true;
}

// "WxH" (or "WXH"), each side 1..kMaxSide.
constexpr uint32_t kMaxSide = 8192;
bool read_size(const char* text, int32_t& width, int32_t& height) {
  const char* x = std::strpbrk(text, "xX");
  if (x == nullptr) return false;
  const std::string w(text, static_cast<size_t>(x - text));
  uint32_t a = 0, b = 0;
  if (!read_count(w.c_str(), kMaxSide, a) || !read_count(x + 1, kMaxSide, b)) return false;
  if (a == 0 || b == 0) return false;
  width = static_cast<int32_t>(a);
  height = static_cast<int32_t>(b);
  return true;
}

bool is_painter_name(const char* text) {
  static const char* const kNames[] = {"auto", "kitty", "sixel", "braille", "blocks"};
  for (const char* name : kNames) {
    if (std::strcmp(text, name) == 0) return true;
  }
  return false;
}

constexpr uint32_t kMaxFrames = 100000;

}  // namespace

bool parse_viewer_options(int argc, const char* const* argv, ViewerOptions& options,
                          std::string& error) {
  options = ViewerOptions{};
  options.classic.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "spinvue");
  bool options_ended = false;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const char* arg = argv[i];
    if (options_ended || arg[0] != '-' || arg[1] == '\0') {
      options.classic.push_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      options_ended = true;
      continue;
    }
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      options.help = true;
      continue;
    }
    if (std::strcmp(arg, "-q") == 0) {
      options.quiet = true;
      continue;
    }
    // A long option, with its value after '=' or in the next argument.
    std::string name = arg;
    const char* value = nullptr;
    const size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = arg + equals + 1;
      name.resize(equals);
    }
    struct Flag {
      const char* name;
      bool* target;
    };
    const Flag flags[] = {{"--version", &options.version},
                          {"--quiet", &options.quiet},
                          {"--steer", &options.steer},
                          {"--depth-cue", &options.depth_cue}};
    bool known = false;
    for (const Flag& flag : flags) {
      if (name == flag.name) {
        if (value != nullptr) {
          error = "option " + name + " takes no value";
          return false;
        }
        *flag.target = true;
        known = true;
      }
    }
    if (known) continue;
    static const char* const kValued[] = {"--seed",  "--png",    "--gif",  "--svg",     "--html",
                                          "--frame", "--frames", "--size", "--terminal"};
    for (const char* valued : kValued) known = known || name == valued;
    if (!known) {
      // Not one of ours: an argument as on the classic command line.
      options.classic.push_back(arg);
      continue;
    }
    if (value == nullptr) {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    uint32_t n = 0;
    if (name == "--seed") {
      if (!read_count(value, UINT32_MAX, n)) {
        error = "option --seed: '" + std::string(value) + "' is not a number from 0 to 4294967295";
        return false;
      }
      options.have_seed = true;
      options.seed = n;
    } else if (name == "--frame") {
      if (!read_count(value, kMaxFrames, n)) {
        error = "option --frame: '" + std::string(value) + "' is not a frame number from 0 to " +
                std::to_string(kMaxFrames);
        return false;
      }
      options.frame = static_cast<int32_t>(n);
      options.have_frame = true;
    } else if (name == "--frames") {
      if (!read_count(value, kMaxFrames, n) || n == 0) {
        error = "option --frames: '" + std::string(value) + "' is not a count from 1 to " +
                std::to_string(kMaxFrames);
        return false;
      }
      options.frames = static_cast<int32_t>(n);
    } else if (name == "--size") {
      if (!read_size(value, options.width, options.height)) {
        error = "option --size: '" + std::string(value) +
                "' is not WIDTHxHEIGHT with each side from 1 to 8192";
        return false;
      }
      options.have_size = true;
    } else if (name == "--terminal") {
      if (!is_painter_name(value)) {
        error = "option --terminal: '" + std::string(value) +
                "' is not one of auto, kitty, sixel, braille, blocks";
        return false;
      }
      options.terminal = value;
    } else {
      if (*value == '\0') {
        error = "option " + name + " needs a file name";
        return false;
      }
      std::string& target = name == "--png"   ? options.png
                            : name == "--gif" ? options.gif
                            : name == "--svg" ? options.svg
                                              : options.html;
      target = value;
    }
  }
  // Options that only mean something together.
  if (!options.gif.empty() && options.frames == 0) {
    error = "option --gif needs --frames N, the number of frames";
    return false;
  }
  if (options.frames != 0 && options.gif.empty()) {
    error = "option --frames goes with --gif FILE";
    return false;
  }
  int to_standard_output = 0;
  for (const std::string* file : {&options.png, &options.gif, &options.svg, &options.html}) {
    if (*file == "-") ++to_standard_output;
  }
  if (to_standard_output > 1) {
    error = "only one of --png, --gif, --svg and --html can write to standard output ('-')";
    return false;
  }
  if ((options.have_frame || options.have_size) && !options.exporting_pictures()) {
    error = std::string("option ") + (options.have_frame ? "--frame" : "--size") +
            " goes with --png, --gif or --svg";
    return false;
  }
  return true;
}
