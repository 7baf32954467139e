#include "generator/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "common/text.h"
#include "generator/expression_check.h"
#include "generator/expression_eval.h"
#include "generator/surface_file.h"
#include "generator/surface_mesh.h"
#include "generator/weftgen_status.h"
#include "os/files.h"

namespace {

// getopt_long's values of the options without a short form.
constexpr int kBatchOption = 256;
constexpr int kHelpOption = 257;
constexpr int kVersionOption = 258;
constexpr int kFormatOption = 259;
constexpr int kThicknessOption = 260;

constexpr int kLowestColor = 1, kHighestColor = 15;

// The side of the largest square grid of at most `points` points.
int largest_square_side(int32_t points) {
  int side = 0;
  while (int32_t{side + 1} * (side + 1) <= points) ++side;
  return side;
}

// One option: getopt_long's value (its short name when below 256), its long
// name (nullptr: only the short one), the name of its value (nullptr: none)
// and its lines in --help.
struct WeftgenOption {
  int value;
  const char* long_name;
  const char* argument;
  std::string help;
};

// weftgen's options, in the order --help lists them. getopt_long's arrays
// and the help text are built from this table.
const std::vector<WeftgenOption>& option_table() {
  // What is not given keeps the plan's first values.
  static const SurfacePlan kFirst;
  static const auto range = [](float low, float high) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g:%g)", static_cast<double>(low),
                  static_cast<double>(high));
    return std::string(text);
  };
  static const std::vector<WeftgenOption> kOptions = {
      {'1', "f1", "EXPR", "first coordinate f1(var1, var2) (0)"},
      {'2', "f2", "EXPR", "second coordinate (0)"},
      {'3', "f3", "EXPR", "third coordinate (0)"},
      {'u', "range1", "MIN:MAX",
       "range of var1, MIN below MAX " + range(kFirst.min1, kFirst.max1) +
           "; numbers\nor constant expressions, as in 0:2*pi"},
      {'v', "range2", "MIN:MAX", "range of var2 " + range(kFirst.min2, kFirst.max2)},
      {'n', "subdivisions", "N1[xN2]",
       "subdivisions " + std::to_string(kMinSubdivisions) + ".." +
           std::to_string(kMaxSubdivisions) + "; one number for both (" +
           std::to_string(kFirst.subdiv1) + ")\na scene: at most " +
           std::to_string(largest_square_side(kMaxGridPoints)) + " x " +
           std::to_string(largest_square_side(kMaxGridPoints)) + " points in all"},
      {'c', "colors", "C1[,C2]",
       "colours " + std::to_string(kLowestColor) + ".." + std::to_string(kHighestColor) +
           " of the rows and the columns (" + std::to_string(kFirst.color1) + "," +
           std::to_string(kFirst.color2) + ")"},
      {'q', "quiet", nullptr, "no banner, no message on success"},
      {kFormatOption, "format", "FORMAT",
       "qmz, obj, stl or ply; a name ending in .obj, .stl\nor .ply says it too (qmz)"},
      {kThicknessOption, "thickness", "T", "a mesh as a solid T thick (figure's units), for print"},
      {kBatchOption, "batch", "FILE", "one surface a line: [options] file_name [var1] [var2]"},
      {'h', nullptr, nullptr, "the usage text alone"},
      {kHelpOption, "help", nullptr, "this text"},
      {kVersionOption, "version", nullptr, "the version"},
  };
  return kOptions;
}

// getopt_long's long options, ending with the zero entry.
const option* long_options() {
  static const std::vector<option> kLong = [] {
    std::vector<option> list;
    for (const WeftgenOption& o : option_table()) {
      if (o.long_name == nullptr) continue;
      list.push_back(
          {o.long_name, o.argument != nullptr ? required_argument : no_argument, nullptr, o.value});
    }
    list.push_back({nullptr, 0, nullptr, 0});
    return list;
  }();
  return kLong.data();
}

// getopt_long's short options. A leading ':' tells a missing value (':')
// from an unknown option ('?').
const char* short_options() {
  static const std::string kShort = [] {
    std::string text = ":";
    for (const WeftgenOption& o : option_table()) {
      if (o.value >= 256) continue;
      text += static_cast<char>(o.value);
      if (o.argument != nullptr) text += ':';
    }
    return text;
  }();
  return kShort.c_str();
}

// The name an option is called by in messages: its long name, else its
// short one.
std::string option_name(int value) {
  for (const WeftgenOption& o : option_table()) {
    if (o.value != value) continue;
    if (o.long_name != nullptr) return std::string("--") + o.long_name;
    return std::string("-") + static_cast<char>(value);
  }
  return "-h";
}

// Widest text a refusal shows under its message (with the two blanks before
// it, a line of 78 columns).
constexpr size_t kRefusalWindow = 76;

// Where the part of a text of `length` characters shown around `position`
// starts when the text is wider than kRefusalWindow: the caret near the
// middle of the kRefusalWindow - 6 characters shown, or as far right as the
// end of the text (and the place just after it) allows.
size_t refusal_window_start(size_t length, size_t position) {
  // "..." at a cut end takes three of the columns.
  const size_t inner = kRefusalWindow - 6;
  const size_t start = position > inner / 2 ? position - inner / 2 : 0;
  // The last window ends with the text (or with the place just after it).
  const size_t last = length + 1 > inner ? length + 1 - inner : 0;
  return start < last ? start : last;
}

// A refusal: "OPTION: MESSAGE", then, when the position is known, the text
// and a caret under that position (tabs shown as blanks, so that the caret
// stays under its character). A text wider than kRefusalWindow is shown as
// the part around the caret, "..." where it is cut: a 40 KB argument is
// not echoed whole.
std::string refusal(const char* option, const std::string& message, const char* text = nullptr,
                    int32_t position = -1) {
  std::string error = std::string(option) + ": " + message + "\n";
  if (text != nullptr && position >= 0) {
    std::string shown = text;
    for (char& c : shown) {
      if (c == '\t') c = ' ';
    }
    size_t caret = static_cast<size_t>(position);
    if (shown.size() > kRefusalWindow) {
      const size_t start = refusal_window_start(shown.size(), caret);
      const size_t inner = kRefusalWindow - 6;
      std::string window = shown.substr(start, inner);
      caret -= start;
      if (start > 0) {
        window = "..." + window;
        caret += 3;
      }
      if (start + inner < shown.size()) window += "...";
      shown = window;
    }
    error += "  " + shown + "\n";
    error += "  " + std::string(caret, ' ') + "^\n";
  }
  return error;
}

// One expression option into `field`, tested and rewritten as the dialogue
// does with a typed line.
bool take_expression(int which, const char* text, char (&field)[kExpressionSize],
                     std::string& error) {
  const std::string name = option_name(which);
  const char* option = name.c_str();
  if (std::strlen(text) > kExpressionSize - 1) {
    error = refusal(option, expr_error_message(kExprTooLong), text,
                    static_cast<int32_t>(kExpressionSize - 1));
    return false;
  }
  std::snprintf(field, sizeof field, "%s", text);
  expr_error = 0;
  int32_t position = -1;
  if (check_expression_at(field, &position) == 0) {
    error = refusal(option, expr_error_message(expr_error), text, position);
    return false;
  }
  return true;
}

// The first word of a checked range bound (`text`, as typed) that names
// neither pi nor a function called with "(", as its position in `text`, or
// -1. Words are the runs between "+-*/^()!" once blanks are left out, as the
// checker reads them; a word counts as a name when it holds a letter or '_'.
// In a surface such a name would be a variable or count as 0; a range has
// no variables, so it is refused.
int32_t stray_name_position(const std::string& text) {
  std::string packed;
  std::vector<int32_t> typed_at;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') continue;
    packed += c;
    typed_at.push_back(static_cast<int32_t>(i));
  }
  size_t i = 0;
  while (i < packed.size()) {
    if (std::strchr("+-*/^()!", packed[i]) != nullptr) {
      ++i;
      continue;
    }
    const size_t start = i;
    bool named = false;
    while (i < packed.size() && std::strchr("+-*/^()!", packed[i]) == nullptr) {
      const char c = packed[i];
      if (c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) named = true;
      ++i;
    }
    const bool is_pi = i - start == 2 && (packed[start] == 'p' || packed[start] == 'P') &&
                       (packed[start + 1] == 'i' || packed[start + 1] == 'I');
    const bool is_call = i < packed.size() && packed[i] == '(';
    if (named && !is_pi && !is_call) return typed_at[start];
  }
  return -1;
}

// One bound of a range, text[start, end), into `value`. A plain decimal
// number is read as the dialogue reads it, rounded once to single
// precision. Anything else is a constant expression, checked and worked out
// as the surface's expressions are (aliases, decimal comma, pi); its value is
// then written out with 17 significant digits and read like a typed number,
// so that "2*pi" gives the same bytes as "6.283185307179586".
bool take_bound(const char* option, const char* text, size_t start, size_t end, float& value,
                std::string& error) {
  const std::string piece(text + start, end - start);
  const auto at = [start](int32_t offset) { return static_cast<int32_t>(start) + offset; };
  if (piece.find_first_not_of(" \t\n") == std::string::npos) {
    error = refusal(option, "a number or an expression is expected here", text, at(0));
    return false;
  }
  float v = 0.0f;
  if (decimal_real_span(piece.c_str()) == piece.size()) {
    // Plain decimal text, checked above: nothing else for strtof to take.
    v = std::strtof(piece.c_str(), nullptr);
  } else {
    if (piece.size() > kExpressionSize - 1) {
      error = refusal(option, expr_error_message(kExprTooLong), text,
                      at(static_cast<int32_t>(kExpressionSize - 1)));
      return false;
    }
    char field[kExpressionSize];
    std::snprintf(field, sizeof field, "%s", piece.c_str());
    expr_error = 0;
    int32_t position = -1;
    if (check_expression_at(field, &position) == 0) {
      error =
          refusal(option, expr_error_message(expr_error), text, position >= 0 ? at(position) : -1);
      return false;
    }
    const int32_t stray = stray_name_position(piece);
    if (stray >= 0) {
      error = refusal(option, "a range holds numbers, pi and functions, no other names", text,
                      at(stray));
      return false;
    }
    std::string work = field;  // the evaluator rewrites its text
    expr_error = 0;
    const double exact = expr_evaluate(&work[0]);
    if (expr_error != 0) {
      error = refusal(option, expr_error_message(expr_error), text, at(0));
      return false;
    }
    if (std::isnan(exact)) {
      error = refusal(option, "the value is not a number", text, at(0));
      return false;
    }
    char written[40];
    std::snprintf(written, sizeof written, "%.17g", exact);
    // "%.17g" of a finite double is plain decimal; an infinity is caught below.
    v = std::isfinite(exact) ? std::strtof(written, nullptr) : static_cast<float>(exact);
  }
  if (!std::isfinite(v)) {
    error = refusal(option, "the number is too large", text, at(0));
    return false;
  }
  value = v;
  return true;
}

// "MIN:MAX", the minimum below the maximum; each bound a number or a
// constant expression. An expression holds no ':', so the first one splits.
bool take_range(int which, const char* text, float& min, float& max, std::string& error) {
  const std::string name = option_name(which);
  const char* option = name.c_str();
  const size_t length = std::strlen(text);
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) {
    error = refusal(option, "':' is expected here, as in -3:3", text, static_cast<int32_t>(length));
    return false;
  }
  const size_t high_at = static_cast<size_t>(colon - text) + 1;
  const char* second = std::strchr(colon + 1, ':');
  if (second != nullptr) {
    error = refusal(option, "the range ends here", text, static_cast<int32_t>(second - text));
    return false;
  }
  float low = 0.0f, high = 0.0f;
  if (!take_bound(option, text, 0, high_at - 1, low, error)) return false;
  if (!take_bound(option, text, high_at, length, high, error)) return false;
  if (!(low < high)) {
    error = refusal(option, "the minimum must be below the maximum", text,
                    static_cast<int32_t>(high_at));
    return false;
  }
  min = low;
  max = high;
  return true;
}

// A whole number of digits at text[at] within [low, high].
bool take_count(const char* option, const char* text, size_t& at, int16_t low, int16_t high,
                int16_t& value, std::string& error) {
  const size_t start = at;
  int32_t v = 0;
  while (text[at] >= '0' && text[at] <= '9') {
    v = v * 10 + (text[at] - '0');
    if (v > 100000) v = 100000;  // far beyond every limit; no overflow
    ++at;
  }
  char range[80];
  std::snprintf(range, sizeof range, "a whole number from %d to %d is expected here", low, high);
  if (at == start || v < low || v > high) {
    error = refusal(option, range, text, static_cast<int32_t>(start));
    return false;
  }
  value = static_cast<int16_t>(v);
  return true;
}

// "N1[xN2]": one number gives both counts; the grid must fit a scene
// (`scene`), a mesh has no such limit.
bool take_subdivisions(const char* text, bool scene, int16_t& subdiv1, int16_t& subdiv2,
                       std::string& error) {
  const std::string name = option_name('n');
  const char* option = name.c_str();
  size_t at = 0;
  int16_t n1 = 0, n2 = 0;
  if (!take_count(option, text, at, kMinSubdivisions, kMaxSubdivisions, n1, error)) return false;
  n2 = n1;
  if (text[at] == 'x' || text[at] == 'X') {
    ++at;
    if (!take_count(option, text, at, kMinSubdivisions, kMaxSubdivisions, n2, error)) return false;
  }
  if (text[at] != '\0') {
    error = refusal(option, "'x' or the end is expected here, as in 40x60", text,
                    static_cast<int32_t>(at));
    return false;
  }
  const int32_t points = (int32_t{n1} + 1) * (int32_t{n2} + 1);
  if (scene && points > kMaxGridPoints) {
    char message[120];
    std::snprintf(message, sizeof message,
                  "a grid of %d x %d points is more than the %d points a scene holds (%d x %d)",
                  n1 + 1, n2 + 1, static_cast<int>(kMaxGridPoints),
                  largest_square_side(kMaxGridPoints), largest_square_side(kMaxGridPoints));
    error = refusal(option, message);
    return false;
  }
  subdiv1 = n1;
  subdiv2 = n2;
  return true;
}

// A thickness: a positive decimal number, in the figure's units.
bool take_thickness(const char* text, double& thickness, std::string& error) {
  const size_t length = decimal_real_span(text);
  // Plain decimal text, checked first: nothing else for strtod to take.
  const double value = length > 0 && text[length] == '\0' ? std::strtod(text, nullptr) : 0.0;
  if (!(value > 0.0) || !std::isfinite(value)) {
    error = refusal("--thickness",
                    std::string("'") + text + "' is not a positive decimal number, as in 0.2");
    return false;
  }
  thickness = value;
  return true;
}

// The format: the name's extension when it is one of ours, else --format,
// else QMZ. --format may not contradict the extension.
bool take_format(const char* file, const char* format, SurfaceFormat& chosen, std::string& error) {
  SurfaceFormat named = SurfaceFormat::kQmz;
  const bool name_says = std::strcmp(file, "-") != 0 && surface_format_of_name(file, named);
  chosen = named;
  if (format == nullptr) return true;
  SurfaceFormat asked = SurfaceFormat::kQmz;
  if (!surface_format_named(format, asked)) {
    error =
        refusal("--format", std::string("unknown format '") + format + "' (obj, stl, ply or qmz)");
    return false;
  }
  if (name_says && asked != named) {
    error = refusal("--format", std::string(format) + " does not match the name " + file);
    return false;
  }
  chosen = asked;
  return true;
}

// "C1[,C2]": one number gives the first colour only.
bool take_colors(const char* text, int16_t& color1, int16_t& color2, std::string& error) {
  const std::string name = option_name('c');
  const char* option = name.c_str();
  size_t at = 0;
  int16_t c1 = 0, c2 = color2;
  if (!take_count(option, text, at, kLowestColor, kHighestColor, c1, error)) return false;
  if (text[at] == ',') {
    ++at;
    if (!take_count(option, text, at, kLowestColor, kHighestColor, c2, error)) return false;
  }
  if (text[at] != '\0') {
    error = refusal(option, "',' or the end is expected here, as in 4,8", text,
                    static_cast<int32_t>(at));
    return false;
  }
  color1 = c1;
  color2 = c2;
  return true;
}

}  // namespace

bool weftgen_has_options(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && argv[i][1] != '\0') return true;
  }
  return false;
}

bool parse_weftgen_command(int argc, const char* const* argv, WeftgenCommand& command,
                           std::string& error, int& status, bool in_batch) {
  command = WeftgenCommand{};
  status = kWeftgenUsage;
  error.clear();

  // getopt_long reorders its array, so it works on a copy of the words.
  std::vector<std::string> words(argv, argv + argc);
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(&w[0]);
  args.push_back(nullptr);

  const char* expressions[3] = {nullptr, nullptr, nullptr};
  const char* range1 = nullptr;
  const char* range2 = nullptr;
  const char* subdivisions = nullptr;
  const char* colors = nullptr;
  const char* batch = nullptr;
  const char* format = nullptr;
  const char* thickness = nullptr;
  bool usage = false, help = false, version = false;
  const char* refused_in_batch = nullptr;

  optind = 0;  // a fresh start, also when run more than once in a process
  opterr = 0;  // the messages are ours
  for (;;) {
    const int c = getopt_long(argc, args.data(), short_options(), long_options(), nullptr);
    if (c == -1) break;
    switch (c) {
      case '1':
      case '2':
      case '3': expressions[c - '1'] = optarg; break;
      case 'u': range1 = optarg; break;
      case 'v': range2 = optarg; break;
      case 'n': subdivisions = optarg; break;
      case 'c': colors = optarg; break;
      case 'q': command.quiet = true; break;
      case kFormatOption: format = optarg; break;
      case kThicknessOption: thickness = optarg; break;
      case 'h':
        usage = true;
        refused_in_batch = "-h";
        break;
      case kHelpOption:
        help = true;
        refused_in_batch = "--help";
        break;
      case kVersionOption:
        version = true;
        refused_in_batch = "--version";
        break;
      case kBatchOption:
        batch = optarg;
        refused_in_batch = "--batch";
        break;
      case ':':
        error = refusal(option_name(optopt).c_str(), "a value is expected after it");
        return false;
      default: {
        // An unknown option, an ambiguous abbreviation, or a value given to
        // an option that takes none.
        const char* word = args[optind - 1];
        char shown[8];
        if (optopt != 0 && std::strchr(short_options() + 1, optopt) == nullptr) {
          std::snprintf(shown, sizeof shown, "-%c", static_cast<char>(optopt));
          word = shown;
        }
        error = refusal(word, "unknown option (weftgen --help lists them)");
        return false;
      }
    }
  }
  if (in_batch && refused_in_batch != nullptr) {
    error = refusal(refused_in_batch, "not allowed in a batch line");
    return false;
  }
  if (help || usage || version) {
    command.request = help    ? WeftgenRequest::kHelp
                      : usage ? WeftgenRequest::kUsage
                              : WeftgenRequest::kVersion;
    return true;
  }

  const int operands = argc - optind;
  if (batch != nullptr) {
    const bool alone = operands == 0 && expressions[0] == nullptr && expressions[1] == nullptr &&
                       expressions[2] == nullptr && range1 == nullptr && range2 == nullptr &&
                       subdivisions == nullptr && colors == nullptr && format == nullptr &&
                       thickness == nullptr;
    if (!alone) {
      error = refusal("--batch", "takes no other option than -q, and no file name");
      return false;
    }
    command.request = WeftgenRequest::kBatch;
    command.batch_file = batch;
    return true;
  }

  // The operands: FILE [VAR1 [VAR2]].
  if (operands == 0) {
    // No option to name: the line is the message alone, after "weftgen: "
    // or the batch line's place.
    error = "a file name is expected (- for standard output)\n";
    return false;
  }
  if (operands > 3) {
    error = refusal(args[optind + 3], "one argument too many: FILE [VAR1 [VAR2]]");
    return false;
  }
  const char* file = args[optind];
  if (file[0] == '\0' || std::strlen(file) > kMaxFileNameArgument) {
    error = refusal("file name", file[0] == '\0' ? "empty" : "longer than 195 characters");
    return false;
  }
  if (name_ends_with_separator(file)) {
    error = refusal(file, "names a folder, not a file");
    return false;
  }
  if (in_batch && std::strcmp(file, "-") == 0) {
    error = refusal("-", "standard output is not available to a batch line");
    return false;
  }
  for (int k = 1; k < operands; ++k) {
    if (std::strlen(args[optind + k]) >= kVariableNameSize) {
      error = refusal(args[optind + k], "a variable name has at most 49 characters");
      return false;
    }
  }
  if (expressions[0] == nullptr && expressions[1] == nullptr && expressions[2] == nullptr) {
    const char* given = range1          ? "--range1"
                        : range2        ? "--range2"
                        : subdivisions  ? "--subdivisions"
                        : colors        ? "--colors"
                        : format        ? "--format"
                        : thickness     ? "--thickness"
                        : command.quiet ? "--quiet"
                                        : "options";
    error = refusal(given, "needs at least one of -1, -2, -3 (without options weftgen asks)");
    return false;
  }

  SurfacePlan& plan = command.plan;
  std::snprintf(plan.file_name, sizeof plan.file_name, "%s", file);
  if (operands >= 2) std::snprintf(plan.var1, sizeof plan.var1, "%s", args[optind + 1]);
  if (operands >= 3) std::snprintf(plan.var2, sizeof plan.var2, "%s", args[optind + 2]);

  // The values, in the dialogue's order.
  for (int k = 0; k < 3; ++k) {
    char(&field)[kExpressionSize] = k == 0 ? plan.f1 : k == 1 ? plan.f2 : plan.f3;
    if (expressions[k] != nullptr && !take_expression('1' + k, expressions[k], field, error)) {
      status = kWeftgenRejected;
      return false;
    }
  }
  if (!take_format(file, format, plan.format, error)) return false;
  if (thickness != nullptr) {
    if (plan.format == SurfaceFormat::kQmz) {
      error =
          refusal("--thickness", "a QMZ scene has no thickness; name an .obj, .stl or .ply file");
      return false;
    }
    if (!take_thickness(thickness, plan.thickness, error)) return false;
  }
  if (range1 != nullptr && !take_range('u', range1, plan.min1, plan.max1, error)) return false;
  if (range2 != nullptr && !take_range('v', range2, plan.min2, plan.max2, error)) return false;
  if (subdivisions != nullptr &&
      !take_subdivisions(subdivisions, plan.format == SurfaceFormat::kQmz, plan.subdiv1,
                         plan.subdiv2, error)) {
    return false;
  }
  if (colors != nullptr && !take_colors(colors, plan.color1, plan.color2, error)) return false;

  // The extension, as the dialogue adds it (or that of the format asked for).
  add_scene_extension(plan.file_name, surface_format_word(plan.format));
  command.request = WeftgenRequest::kSurface;
  return true;
}

bool split_batch_line(const std::string& line, std::vector<std::string>& words,
                      std::string& error) {
  words.clear();
  size_t i = 0;
  const size_t n = line.size();
  for (;;) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) return true;
    std::string word;
    while (i < n && line[i] != ' ' && line[i] != '\t') {
      const char c = line[i];
      if (c == '\'' || c == '"') {
        const size_t close = line.find(c, i + 1);
        if (close == std::string::npos) {
          error = refusal("quote", std::string("the ") + c + " opened here is not closed",
                          line.c_str(), static_cast<int32_t>(i));
          return false;
        }
        word.append(line, i + 1, close - i - 1);
        i = close + 1;
      } else {
        word += c;
        ++i;
      }
    }
    words.push_back(word);
  }
}

void write_weftgen_options_help(platform::Console& console) {
  console.write(
      "\nUsage: weftgen [options] file_name [var1] [var2]\n"
      "       weftgen [-q] --batch list_file\n"
      "\nWith -1, -2 or -3 nothing is asked; what is not given keeps the dialogue's\n"
      "first value. A wrong value is refused and no file is written.\n");
  // One line an option (a second line of its help under the first), the
  // help in column 31.
  for (const WeftgenOption& o : option_table()) {
    std::string names = o.value < 256 ? std::string("  -") + static_cast<char>(o.value) : "    ";
    if (o.long_name != nullptr) {
      names += o.value < 256 ? ", --" : "  --";
      names += o.long_name;
    }
    if (o.argument != nullptr) names = names + " " + o.argument;
    names.resize(std::max<size_t>(names.size() + 2, 30), ' ');
    std::string help = o.help;
    for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      help.insert(at + 1, std::string(30, ' '));
    }
    console.write(("\n" + names + help).c_str());
  }
  console.write(
      "\n\n  file_name - writes the scene to standard output; messages go to standard error."
      "\n\n Example: weftgen -1 u -2 v -3 \"sin(u)*cos(v)\" - u v | spinvue -\n");
}
