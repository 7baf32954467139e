#include "viewer/options.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/ascii.h"
#include "common/decimal.h"
#include "common/numeric.h"
#include "scene/mesh_writer.h"
#include "viewer/settings.h"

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

// "WxH" (or "WXH"), each side 1..kMaxExportSide.
bool read_size(const char* text, int32_t& width, int32_t& height) {
  const char* x = std::strpbrk(text, "xX");
  if (x == nullptr) return false;
  const std::string w(text, static_cast<size_t>(x - text));
  uint32_t a = 0, b = 0;
  if (!read_count(w.c_str(), kMaxExportSide, a) || !read_count(x + 1, kMaxExportSide, b)) {
    return false;
  }
  if (a == 0 || b == 0) return false;
  width = static_cast<int32_t>(a);
  height = static_cast<int32_t>(b);
  return true;
}

const std::string kMaxSide = std::to_string(kMaxExportSide);
const std::string kMaxFrame = std::to_string(kMaxExportFrame);
const std::string kMaxSeed = std::to_string(UINT32_MAX);

// What an option's value is read into; false with `error` set when the
// value is refused. `name` is the option as given ("--png").
using TakeValue = bool (*)(const std::string& name, const char* value, ViewerOptions& options,
                           std::string& error);

bool take_seed(const std::string&, const char* value, ViewerOptions& o, std::string& error) {
  if (!read_count(value, UINT32_MAX, o.seed)) {
    error = "option --seed: '" + std::string(value) + "' is not a number from 0 to " + kMaxSeed;
    return false;
  }
  o.have_seed = true;
  return true;
}

bool take_frame(const std::string&, const char* value, ViewerOptions& o, std::string& error) {
  uint32_t n = 0;
  if (!read_count(value, kMaxExportFrame, n)) {
    error =
        "option --frame: '" + std::string(value) + "' is not a frame number from 0 to " + kMaxFrame;
    return false;
  }
  o.frame = static_cast<int32_t>(n);
  o.have_frame = true;
  return true;
}

bool take_frames(const std::string&, const char* value, ViewerOptions& o, std::string& error) {
  uint32_t n = 0;
  if (!read_count(value, kMaxExportFrame, n) || n == 0) {
    error = "option --frames: '" + std::string(value) + "' is not a count from 1 to " + kMaxFrame;
    return false;
  }
  o.frames = static_cast<int32_t>(n);
  return true;
}

bool take_size(const std::string&, const char* value, ViewerOptions& o, std::string& error) {
  if (!read_size(value, o.width, o.height)) {
    error = "option --size: '" + std::string(value) +
            "' is not WIDTHxHEIGHT with each side from 1 to " + kMaxSide;
    return false;
  }
  o.have_size = true;
  return true;
}

// "THETA,PHI,SIGMA": three decimal numbers of degrees (a sign allowed, no
// blanks), each of which in radians fits a 32-bit float.
bool read_view(const char* text, float (&angles)[3]) {
  const char* p = text;
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && *p++ != ',') return false;
    const size_t span = decimal_real_span(p);
    const char* end = p;
    const double degrees = span == 0 || is_ascii_space(*p) ? 0.0 : decimal_real(p, &end);
    if (span == 0 || end != p + span) return false;
    angles[k] = radians_from_degrees(degrees);
    if (!std::isfinite(angles[k])) return false;
    p = end;
  }
  return *p == '\0';
}

bool take_view(const std::string&, const char* value, ViewerOptions& o, std::string& error) {
  if (!read_view(value, o.view)) {
    error = "option --view: '" + std::string(value) +
            "' is not THETA,PHI,SIGMA, three decimal numbers of degrees";
    return false;
  }
  o.have_view = true;
  return true;
}

bool take_mesh(const std::string&, const char* value, ViewerOptions& o, std::string& error) {
  MeshFormat format = MeshFormat::kObj;
  if (!mesh_format_of_name(value, format)) {
    error = "option --mesh: '" + std::string(value) + "' does not end in .obj, .stl or .ply";
    return false;
  }
  o.mesh = value;
  return true;
}

bool take_painter(const std::string&, const char* value, ViewerOptions& o, std::string& error) {
  if (!platform::parse_painter_choice(value, o.painter)) {
    error = "option --terminal: '" + std::string(value) + "' is not one of " +
            platform::painter_choice_names();
    return false;
  }
  return true;
}

// --hidden, and --hidden=faint: the value only after '=' (a value after a
// blank is the data file), `value` nullptr without one.
bool take_hidden(const std::string&, const char* value, ViewerOptions& o, std::string& error) {
  if (value == nullptr) {
    o.hidden = HiddenMode::kRemove;
    return true;
  }
  if (*value == '\0' || !parse_hidden_mode(value, o.hidden)) {
    error =
        "option --hidden: '" + std::string(value) + "' is not faint (--hidden or --hidden=faint)";
    return false;
  }
  return true;
}

// --png, --gif, --svg and --html: a file name into the field `File`.
template <std::string ViewerOptions::*File>
bool take_file(const std::string& name, const char* value, ViewerOptions& o, std::string& error) {
  if (*value == '\0') {
    error = "option " + name + " needs a file name";
    return false;
  }
  o.*File = value;
  return true;
}

// One option of the command line, and its line in --help.
//
// The usage text, --help and --version only answer and end the run. Every
// other option (a switch or an option with a value) is one of those that go
// beyond the classic command line: with one of them on the line, spinvue
// refuses an unknown option instead of taking it for a data file name (the
// classic rule, which shows the usage text and ends with status 0, would
// let a script believe that an export was written). A new option joins
// them by its kind.
struct ViewerOption {
  // kChoice: a switch that may take a value after '=' only (--hidden).
  enum class Kind { kUsage, kHelp, kVersion, kSwitch, kChoice, kValue };
  Kind kind;
  const char* name;                     // as written: "-h", "--png"
  const char* argument;                 // the value's name in --help; nullptr for no value
  std::string help;                     // its line in --help
  bool ViewerOptions::*flag = nullptr;  // kSwitch, kVersion: the field it sets
  TakeValue take = nullptr;             // kValue: how its value is read
  const char* short_name = nullptr;     // another name for it: "-q"

  bool beyond_classic() const {
    return kind == Kind::kSwitch || kind == Kind::kChoice || kind == Kind::kValue;
  }
};

// spinvue's options, in the order --help lists them. A new option is one
// more line here (and a field of ViewerOptions).
const std::vector<ViewerOption>& option_table() {
  using K = ViewerOption::Kind;
  static const std::vector<ViewerOption> kOptions = {
      {K::kUsage, "-h", nullptr, "the usage text alone"},
      {K::kHelp, "--help", nullptr, "the usage text and these options"},
      {K::kVersion, "--version", nullptr, "the version", &ViewerOptions::version},
      {K::kSwitch, "--quiet", nullptr, "no progress line during a long export",
       &ViewerOptions::quiet, nullptr, "-q"},
      {K::kSwitch, "--steer", nullptr, "turn the figure with the keys and the mouse",
       &ViewerOptions::steer},
      {K::kSwitch, "--depth-cue", nullptr, "near lines bright, far lines dark",
       &ViewerOptions::depth_cue},
      {K::kValue, "--view", "T,P,S", "start angles theta, phi, sigma in degrees (0,0,0)", nullptr,
       take_view},
      {K::kChoice, "--hidden", nullptr, "leave out the parts of lines that faces hide", nullptr,
       take_hidden},
      {K::kChoice, "--hidden=faint", nullptr, "draw them dotted in a darker colour instead",
       nullptr, take_hidden},
      {K::kValue, "--terminal", "HOW", "painting: " + platform::painter_choice_names() + " (auto)",
       nullptr, take_painter},
      {K::kValue, "--seed", "N", "seed of the random turns, 0 to " + kMaxSeed + " (the clock)",
       nullptr, take_seed},
      {K::kValue, "--png", "FILE", "write the frame as a PNG picture, without a screen", nullptr,
       take_file<&ViewerOptions::png>},
      {K::kValue, "--svg", "FILE", "write the frame's lines as an SVG drawing", nullptr,
       take_file<&ViewerOptions::svg>},
      {K::kValue, "--gif", "FILE", "write --frames N frames as an animated GIF", nullptr,
       take_file<&ViewerOptions::gif>},
      {K::kValue, "--html", "FILE", "write a page that shows the figure tumbling", nullptr,
       take_file<&ViewerOptions::html>},
      {K::kValue, "--mesh", "FILE", "write the faces as a mesh: .obj, .stl or .ply", nullptr,
       take_mesh},
      {K::kValue, "--frames", "N", "how many frames --gif writes, 1 to " + kMaxFrame, nullptr,
       take_frames},
      {K::kValue, "--frame", "N",
       "frame of --png, --svg; first of --gif, 0 to " + kMaxFrame + " (0)", nullptr, take_frame},
      {K::kValue, "--size", "WxH", "export size, each side 1 to " + kMaxSide + " (640x480)",
       nullptr, take_size},
  };
  return kOptions;
}

const ViewerOption* find_option(const std::string& name) {
  for (const ViewerOption& option : option_table()) {
    if (name == option.name || (option.short_name != nullptr && name == option.short_name)) {
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

bool parse_viewer_options(int argc, const char* const* argv, ViewerOptions& options,
                          std::string& error) {
  options = ViewerOptions{};
  options.classic.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "spinvue");
  bool options_ended = false;
  std::string unknown;  // the first word that looks like an option and is none
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const char* arg = argv[i];
    if (options_ended || arg[0] != '-' || arg[1] == '\0') {
      options.classic.push_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      options_ended = true;
      options.literal_from = options.classic.size();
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
    const ViewerOption* option = find_option(name);
    using K = ViewerOption::Kind;
    // -h and --help only as they stand; not ours: an argument as on the
    // classic command line (which takes any '-' word for the usage text).
    if (option != nullptr && (option->kind == K::kUsage || option->kind == K::kHelp)) {
      if (value != nullptr) option = nullptr;
    }
    if (option == nullptr) {
      if (unknown.empty()) unknown = name;
      options.classic.push_back(arg);
      continue;
    }
    if (option->beyond_classic()) options.strict = true;
    switch (option->kind) {
      case K::kHelp: options.list_options = true; [[fallthrough]];
      case K::kUsage: options.help = true; continue;
      case K::kVersion:
      case K::kSwitch:
        if (value != nullptr) {
          error = "option " + name + " takes no value";
          return false;
        }
        options.*(option->flag) = true;
        continue;
      case K::kChoice:
        if (!option->take(name, value, options, error)) return false;
        continue;
      case K::kValue: break;
    }
    if (value == nullptr) {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (!option->take(name, value, options, error)) return false;
  }
  if (options.strict && !unknown.empty()) {
    error = "unknown option " + unknown + "; spinvue --help lists the options";
    return false;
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

std::string viewer_options_help() {
  std::string text = "\nOptions, anywhere on the line (a value as --name=VALUE or --name VALUE):\n";
  for (const ViewerOption& option : option_table()) {
    std::string left = option.short_name != nullptr ? std::string("  ") + option.short_name + ", "
                       : option.name[1] == '-'      ? "      "
                                                    : "  ";
    left += option.name;
    if (option.argument != nullptr) left = left + " " + option.argument;
    left.resize(std::max<size_t>(left.size() + 2, 24), ' ');
    text += left + option.help + "\n";
  }
  text +=
      "\nWith --png, --svg or --gif nothing is shown: the pictures are written and\n"
      "spinvue ends; frame N is the picture the window shows after N turns.\n";
  return text;
}
