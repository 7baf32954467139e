#include "generator/dialogue.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/text.h"
#include "generator/expression_check.h"
#include "generator/expression_eval.h"
#include "generator/expression_functions.h"
#include "generator/expression_text.h"
#include "generator/surface.h"
#include "generator/surface_file.h"
#include "generator/surface_mesh.h"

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

}  // namespace

void write_weftgen_usage(platform::Console& console) {
  console.write("\nWEFTGEN - Creates a QMZ file with points of a given parametrized surface");
  console.write("\nPart of the weft tools: show the file with SPINVUE");
  console.write("\n\nUsage: WEFTGEN file_name [var1] [var2]\n");
  console.write("\n       where var1 and var2 are the names of the variables");
  console.write("\n\n Examples: C:\\> WEFGEN test.qmz x y");
  console.write("\n           C:\\> WEFGEN c:\\temp\\orvelka\\surf1 u v\n");
}

namespace {

void write_box_line(platform::Console& console, unsigned char left, unsigned char right) {
  console.write("\n");
  console.write_cp437(left);
  for (int i = 0; i < kBoxInnerWidth; ++i) console.write_cp437(kBoxHorizontal);
  console.write_cp437(right);
}

}  // namespace

void write_weftgen_banner(platform::Console& console, const char* var1, const char* var2) {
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

namespace {

void write_help(platform::Console& console) {
  console.write("\n");
  console.write_cp437(kSquare);
  console.write(" Valid operations:  +  -  *  /  ^\r\n");
  console.write("\n");
  console.write_cp437(kSquare);
  console.write(" Valid functions: ");
  console.write(expr_function_help_list("                   ").c_str());
  console.write("\r\n");
}

// Asks for one expression and tests it. False when it was rejected (the
// ERROR line has then been written). End of input leaves the expression as
// it was ("0").
bool ask_expression(platform::Console& console, const SurfacePlan& s, const char* prompt,
                    char (&expression)[kExpressionSize]) {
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

}  // namespace

bool ask_surface_plan(int argc, const char* const* argv, platform::Console& console,
                      SurfacePlan& plan, int& status) {
  plan = SurfacePlan{};
  SurfacePlan& s = plan;
  expr_error = 0;

  // 1. Usage: asked for, no file name, or an argument longer than its field.
  if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    write_weftgen_usage(console);
    status = kWeftgenHelpShown;
    return false;
  }
  if (argc < 2 || argv[1][0] == '\0' || std::strlen(argv[1]) > kMaxFileNameArgument ||
      (argc >= 3 && std::strlen(argv[2]) >= kVariableNameSize) ||
      (argc >= 4 && std::strlen(argv[3]) >= kVariableNameSize)) {
    write_weftgen_usage(console);
    status = kWeftgenUsage;
    return false;
  }

  // A name that ends with a separator names a folder: "dir/" would become
  // "dir/.qmz", a hidden file in it.
  if (name_ends_with_separator(argv[1])) {
    console.flush();
    std::fprintf(stderr, "weftgen: %s: names a folder, not a file\n", argv[1]);
    status = kWeftgenUsage;
    return false;
  }

  // The dialogue writes scenes only; a mesh's name would give a QMZ file that
  // its name misdescribes.
  SurfaceFormat format = SurfaceFormat::kQmz;
  if (surface_format_of_name(argv[1], format) && format != SurfaceFormat::kQmz) {
    console.flush();
    std::fprintf(stderr,
                 "weftgen: %s: the dialogue writes QMZ scenes only; give the surface in one line "
                 "(-1, -2, -3) for a mesh\n",
                 argv[1]);
    status = kWeftgenUsage;
    return false;
  }

  // 2. Arguments; further ones are ignored.
  std::snprintf(s.file_name, sizeof s.file_name, "%s", argv[1]);
  if (argc >= 3) std::snprintf(s.var1, sizeof s.var1, "%s", argv[2]);
  if (argc >= 4) std::snprintf(s.var2, sizeof s.var2, "%s", argv[3]);

  // 3, 4. Banner and help.
  write_weftgen_banner(console, s.var1, s.var2);
  write_help(console);

  // 5-7. The three expressions, each tested as soon as it is typed.
  if (!ask_expression(console, s, "\nf1(%s, %s) = ", s.f1) ||
      !ask_expression(console, s, "f2(%s, %s) = ", s.f2) ||
      !ask_expression(console, s, "f3(%s, %s) = ", s.f3)) {
    status = kWeftgenRejected;
    return false;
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

  // 11. The extension, when the name has no dot anywhere; "-" is standard
  // output, and a device or a pipe is written as it is named.
  add_scene_extension(s.file_name);

  return true;
}
