#include "generator/dialogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/text.h"
#include "generator/expression_check.h"
#include "generator/expression_eval.h"
#include "generator/expression_text.h"
#include "generator/output_file.h"
#include "generator/surface.h"
#include "platform/files.h"

namespace {

// Code page 437 characters of the banner and the messages.
constexpr unsigned char kBoxTopLeft = 201;
constexpr unsigned char kBoxHorizontal = 205;
constexpr unsigned char kBoxTopRight = 187;
constexpr unsigned char kBoxVertical = 186;
constexpr unsigned char kBoxBottomLeft = 200;
constexpr unsigned char kBoxBottomRight = 188;
constexpr unsigned char kSquare = 254;
constexpr int kBoxInnerWidth = 44;

void write_usage(platform::Console& console) {
  console.write("\nWEFTGEN - Creates a QMZ file with points of a given parametrized surface");
  console.write("\nPart of the weft tools: show the file with SPINVUE");
  console.write("\n\nUsage: WEFTGEN file_name [var1] [var2]\n");
  console.write("\n       where var1 and var2 are the names of the variables");
  console.write("\n\n Examples: C:\\> WEFGEN test.qmz x y");
  console.write("\n           C:\\> WEFGEN c:\\temp\\orvelka\\surf1 u v\n");
}

void write_box_line(platform::Console& console, unsigned char left, unsigned char right) {
  console.write("\n");
  console.write_cp437(left);
  for (int i = 0; i < kBoxInnerWidth; ++i) console.write_cp437(kBoxHorizontal);
  console.write_cp437(right);
}

void write_banner(platform::Console& console, const char* var1, const char* var2) {
  write_box_line(console, kBoxTopLeft, kBoxTopRight);
  console.write("\n");
  console.write_cp437(kBoxVertical);
  console.write(" DRAWING A SURFACE GIVEN IN PARAMETRIC FORM ");
  console.write_cp437(kBoxVertical);
  // With one-character names the line is exactly the box's inner width.
  if (std::strlen(var1) == 1 && std::strlen(var2) == 1) {
    console.write("\n");
    console.write_cp437(kBoxVertical);
    console.print("  F(%s, %s) = (f1(%s, %s), f2(%s, %s), f3(%s, %s))  ", var1, var2, var1, var2,
                  var1, var2, var1, var2);
    console.write_cp437(kBoxVertical);
  }
  write_box_line(console, kBoxBottomLeft, kBoxBottomRight);
  console.write("\r\n");
}

void write_help(platform::Console& console) {
  console.write("\n");
  console.write_cp437(kSquare);
  console.write(" Valid operations:  +  -  *  /  ^\r\n");
  console.write("\n");
  console.write_cp437(kSquare);
  console.write(" Valid functions: SIN,  COS,  TG,  ARCSIN,  ARCCOS,  ARCTG,  LN,");
  console.write("\n                   EXP,  SINH,  COSH,  TGH,   INT,  ROUND,  SQRT,");
  console.write("\n                   SQR,  ABS,  SIGN\r\n");
}

// Asks for one expression and tests it. False when it was rejected (the
// ERROR line has then been written). End of input leaves the expression as
// it was ("0").
bool ask_expression(platform::Console& console, const char* prompt, char (&expression)[kExpressionSize]) {
  const GeneratorSettings& s = generator_settings;
  console.print(prompt, s.var1, s.var2);
  bool too_long = false;
  console.read_line(expression, sizeof expression, &too_long);
  if (too_long) {
    expr_error = kExprTooLong;  // the line is longer than its 299-character field
  } else if (check_expression(expression) != 0) {
    return true;
  }
  console.print("\n\nERROR: %s\n\n", expr_error_message(expr_error));
  return false;
}

// Asks for a count and keeps it within [low, high], else `fallback`.
void ask_count(platform::Console& console, int16_t& value, int16_t low, int16_t high,
               int16_t fallback) {
  console.read_int16(value);
  if (value < low || value > high) value = fallback;
}

// One line on standard error, after what the console has shown so far.
void tell_error(platform::Console& console, const char* what, const char* name, int error,
                const char* afterwards = "") {
  console.flush();
  std::fprintf(stderr, "weftgen: %s %s: %s%s\n", what, name, std::strerror(error), afterwards);
}

}  // namespace

int run_weftgen(int argc, const char* const* argv, platform::Console& console) {
  generator_settings = GeneratorSettings{};
  GeneratorSettings& s = generator_settings;
  expr_error = 0;

  // 1. Usage: asked for, no file name, or an argument longer than its field.
  if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    write_usage(console);
    return kWeftgenHelpShown;
  }
  if (argc < 2 || argv[1][0] == '\0' || std::strlen(argv[1]) > kMaxFileNameArgument ||
      (argc >= 3 && std::strlen(argv[2]) >= kVariableNameSize) ||
      (argc >= 4 && std::strlen(argv[3]) >= kVariableNameSize)) {
    write_usage(console);
    return kWeftgenUsage;
  }

  // 2. Arguments; further ones are ignored.
  std::snprintf(s.file_name, sizeof s.file_name, "%s", argv[1]);
  if (argc >= 3) std::snprintf(s.var1, sizeof s.var1, "%s", argv[2]);
  if (argc >= 4) std::snprintf(s.var2, sizeof s.var2, "%s", argv[3]);

  // 3, 4. Banner and help.
  write_banner(console, s.var1, s.var2);
  write_help(console);

  // 5-7. The three expressions, each tested as soon as it is typed.
  if (!ask_expression(console, "\nf1(%s, %s) = ", s.f1) ||
      !ask_expression(console, "f2(%s, %s) = ", s.f2) ||
      !ask_expression(console, "f3(%s, %s) = ", s.f3)) {
    return kWeftgenRejected;
  }

  // 8. Ranges, taken as they come.
  console.print("\nMinimum %s = ", s.var1);
  console.read_real(s.min1);
  console.print("Maximum %s = ", s.var1);
  console.read_real(s.max1);
  console.print("Minimum %s = ", s.var2);
  console.read_real(s.min2);
  console.print("Maximum %s = ", s.var2);
  console.read_real(s.max2);

  // 9. Subdivisions; a grid beyond 32767 points gets fewer rows.
  console.print("\nHow many subdivisions of the 1st. interval [%5.2f, %5.2f] ? ",
                static_cast<double>(s.min1), static_cast<double>(s.max1));
  ask_count(console, s.subdiv1, kMinSubdivisions, kMaxSubdivisions, kDefaultSubdivisions);
  console.print("How many subdivisions of the 2nd. interval [%5.2f, %5.2f] ? ",
                static_cast<double>(s.min2), static_cast<double>(s.max2));
  ask_count(console, s.subdiv2, kMinSubdivisions, kMaxSubdivisions, kDefaultSubdivisions);
  settle_subdivisions(s.subdiv1, s.subdiv2);

  // 10. Colours, each number shown in its own colour.
  console.write("\nSelect two numbers from the following list of colors:\n\n      ");
  for (int color = 1; color <= 15; ++color) {
    console.set_text_color(color);
    console.print("  %d", color);
  }
  console.reset_text_color();
  console.write("\n\nColor 1 = ");
  ask_count(console, s.color1, 1, 15, 4);
  console.write("Color 2 = ");
  ask_count(console, s.color2, 1, 15, 1);

  // 11. The extension, when the name has no dot anywhere.
  if (str_find_char('.', s.file_name) == -1) {
    std::strcat(s.file_name, ".qmz");  // fits: at most 195 + 4 characters
  }

  // 12. The file, found case-blind: an existing file whose name differs only
  // in case is the one written. Lines end with CR LF, written explicitly.
  // An older scene of that name is replaced only by a complete new one.
  const std::string path = platform::resolve_case_blind(s.file_name);
  OutputFile output;
  s.out_file = output.open(path);
  if (s.out_file == nullptr && output.refused()) {
    // An existing scene that cannot be replaced safely is left as it was.
    console.flush();
    std::fprintf(stderr, "weftgen: cannot replace %s: %s; it was left as it was\n", s.file_name,
                 output.refusal().c_str());
    return kWeftgenWriteFailed;
  }
  if (s.out_file == nullptr) {
    tell_error(console, "cannot create", s.file_name, errno);
    return kWeftgenCannotOpen;
  }

  // 13. Room for the final message, and a word while the surface is sampled.
  console.write("\n");
  if (console.is_terminal()) {
    console.note_cursor();
    console.write("Thinking...");
  }

  // 14. The surface; every write and the close are checked.
  errno = 0;
  bool written = write_surface(s.min1, s.max1, s.min2, s.max2, s.color1, s.color2);
  int error = errno;
  if (written && std::ferror(s.out_file)) written = false;
  if (written && !output.commit()) {
    written = false;
    error = errno;
  }
  s.out_file = nullptr;

  // 15. "Thinking..." goes, then the outcome.
  if (console.is_terminal()) {
    console.return_to_noted_cursor();
    console.clear_to_end_of_line();
  }
  if (!written) {
    // Removes what was written, never a device or a link, nor an older
    // scene that a complete file would have replaced.
    const bool removed = output.discard();
    tell_error(console, "cannot write", s.file_name, error != 0 ? error : EIO,
               removed ? "; the unfinished file was removed" : "");
    return kWeftgenWriteFailed;
  }
  str_upper(s.file_name);
  console.write_cp437(kSquare);
  console.print(" File %s successfully created!\n", s.file_name);
  return kWeftgenCreated;
}
