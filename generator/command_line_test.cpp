#include "generator/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "generator/dialogue.h"
#include "generator/surface_file.h"
#include "generator/weftgen_status.h"

namespace {

struct Parsed {
  bool ok = false;
  WeftgenCommand command;
  std::string error;
  int status = -1;
};

Parsed parse(const std::vector<std::string>& words, bool in_batch = false) {
  std::vector<const char*> argv{"weftgen"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  Parsed p;
  p.ok = parse_weftgen_command(static_cast<int>(argv.size()), argv.data(), p.command, p.error,
                               p.status, in_batch);
  return p;
}

// The plan the dialogue makes of `args` and the typed `answers`.
SurfacePlan dialogue_plan(const std::vector<std::string>& args, const std::string& answers) {
  std::vector<const char*> argv{"weftgen"};
  for (const std::string& w : args) argv.push_back(w.c_str());
  platform::MemoryConsole console(answers);
  SurfacePlan plan;
  int status = -1;
  EXPECT_TRUE(ask_surface_plan(static_cast<int>(argv.size()), argv.data(), console, plan, status));
  return plan;
}

void expect_same_plan(const SurfacePlan& a, const SurfacePlan& b, const std::string& what) {
  EXPECT_STREQ(a.file_name, b.file_name) << what;
  EXPECT_STREQ(a.var1, b.var1) << what;
  EXPECT_STREQ(a.var2, b.var2) << what;
  EXPECT_STREQ(a.f1, b.f1) << what;
  EXPECT_STREQ(a.f2, b.f2) << what;
  EXPECT_STREQ(a.f3, b.f3) << what;
  // Bit for bit: the same rounding of the same decimal text.
  EXPECT_EQ(0, std::memcmp(&a.min1, &b.min1, sizeof a.min1)) << what;
  EXPECT_EQ(0, std::memcmp(&a.max1, &b.max1, sizeof a.max1)) << what;
  EXPECT_EQ(0, std::memcmp(&a.min2, &b.min2, sizeof a.min2)) << what;
  EXPECT_EQ(0, std::memcmp(&a.max2, &b.max2, sizeof a.max2)) << what;
  EXPECT_EQ(a.subdiv1, b.subdiv1) << what;
  EXPECT_EQ(a.subdiv2, b.subdiv2) << what;
  EXPECT_EQ(a.color1, b.color1) << what;
  EXPECT_EQ(a.color2, b.color2) << what;
}

// The flags and the dialogue's answers for the same surface give the same
// plan, field for field.
TEST(CommandLine, GivesThePlanTheDialogueMakes) {
  struct Case {
    std::vector<std::string> flags;
    std::vector<std::string> args;  // FILE [VAR1 [VAR2]] of both
    std::string answers;
  } cases[] = {
      {{"-1", "u", "-2", "v", "-3", "sin(u)*cos(v)"},
       {"surf1", "u", "v"},
       "u\nv\nsin(u)*cos(v)\n-3\n3\n-3\n3\n25\n25\n4\n8\n"},
      // Not given: the first values, as end of input leaves them in the dialogue.
      {{"--f3", "x*y"}, {"plain"}, "0\n0\nx*y\n"},
      // Aliases, pi, decimal commas, blanks and case.
      {{"--f1=sen(t) * 2,5", "--f2=Tg(s)+pi", "-3", "arcsen(t/4)+senh(s)"},
       {"aliases.qmz", "t", "s"},
       "sen(t) * 2,5\nTg(s)+pi\narcsen(t/4)+senh(s)\n"},
      // Negative ranges, exponents, one subdivision count for both.
      {{"-1", "a", "-u", "-6.5:-0.25", "-v-1e-3:2E2", "-n", "40", "-c", "15,1"},
       {"neg", "a", "b"},
       "a\n0\n0\n-6.5\n-0.25\n-1e-3\n2E2\n40\n40\n15\n1\n"},
      // The largest grid, colour 1 alone.
      {{"-qn180x180", "-1u", "-2v", "-3", "u*v", "-c", "9"},
       {"big.s", "u", "v"},
       "u\nv\nu*v\n-3\n3\n-3\n3\n180\n180\n9\n8\n"},
      // Texts just past a halfway point between two floats: rounded once.
      {{"-1", "x", "-u", "0.100000001490116119384765625:16777217"},
       {"round"},
       "x\n0\n0\n0.100000001490116119384765625\n16777217\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.flags;
    words.insert(words.end(), c.args.begin(), c.args.end());
    const Parsed p = parse(words);
    ASSERT_TRUE(p.ok) << words[0] << ": " << p.error;
    EXPECT_EQ(WeftgenRequest::kSurface, p.command.request);
    expect_same_plan(dialogue_plan(c.args, c.answers), p.command.plan, c.answers);
  }
}

// A range bound may be a constant expression: it gives the bytes of its
// value written out (the evaluator's double, to 17 digits), through the
// expressions' aliases, decimal comma, blanks and pi.
TEST(CommandLine, ReadsRangesAsConstantExpressions) {
  struct Case {
    const char* expression;
    const char* typed;
  } cases[] = {
      {"0:2*pi", "0:6.283185307179586"},
      {"-pi:pi", "-3.141592653589793:3.141592653589793"},
      {"-pi/2:pi/2", "-1.5707963267948966:1.5707963267948966"},
      {"pi/3:4*pi/3", "1.0471975511965976:4.1887902047863905"},
      {"-arctg(1)*4:PI", "-3.141592653589793:3.141592653589793"},
      {"-sen(pi/6):quad(3)", "-0.5:9"},
      {"sqrt(2):exp(1)", "1.4142135623730951:2.718281828459045"},
      {"1,5:2,5", "1.5:2.5"},
      {" 1 : 2 * Pi ", "1:6.283185307179586"},
      {"(-2)^3:3!", "-8:6"},
      // Operands in single precision, as in the surface's expressions.
      {"1-0.9:0.1+0.2", "0.10000002384185791:0.30000000447034836"},
      {"-1e-3:2E2", "-0.001:200"},
  };
  for (const Case& c : cases) {
    const Parsed by_expression = parse({"-1", "u", "-u", c.expression, "-v", c.expression, "s"});
    const Parsed by_number = parse({"-1", "u", "-u", c.typed, "-v", c.typed, "s"});
    ASSERT_TRUE(by_expression.ok) << c.expression << ": " << by_expression.error;
    ASSERT_TRUE(by_number.ok) << c.typed << ": " << by_number.error;
    expect_same_plan(by_number.command.plan, by_expression.command.plan, c.expression);
  }
}

// Options and operands in any order, "--" ending the options, shortened
// long names.
TEST(CommandLine, FollowsGetoptLongConventions) {
  Parsed p = parse({"surf", "-1", "u", "u", "--sub=10x20", "--col", "3,5", "v", "-q"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_STREQ("surf.qmz", p.command.plan.file_name);
  EXPECT_STREQ("u", p.command.plan.var1);
  EXPECT_STREQ("v", p.command.plan.var2);
  EXPECT_EQ(10, p.command.plan.subdiv1);
  EXPECT_EQ(20, p.command.plan.subdiv2);
  EXPECT_EQ(3, p.command.plan.color1);
  EXPECT_EQ(5, p.command.plan.color2);
  EXPECT_TRUE(p.command.quiet);

  p = parse({"-1", "x", "--", "-odd"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_STREQ("-odd.qmz", p.command.plan.file_name);

  p = parse({"-1", "x", "-"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_STREQ("-", p.command.plan.file_name);  // standard output: no extension

  EXPECT_EQ(WeftgenRequest::kVersion, parse({"--version"}).command.request);
  EXPECT_EQ(WeftgenRequest::kHelp, parse({"x", "--help"}).command.request);
  EXPECT_EQ(WeftgenRequest::kUsage, parse({"-q", "-h"}).command.request);
  p = parse({"-q", "--batch", "list.txt"});
  EXPECT_EQ(WeftgenRequest::kBatch, p.command.request);
  EXPECT_EQ("list.txt", p.command.batch_file);
}

// Every refusal: its status, its first line, and the caret's column under
// the text (-1: no caret line).
TEST(CommandLine, RefusesWrongValuesSaying) {
  struct Case {
    std::vector<std::string> words;
    int status;
    const char* first_line;
    int caret;
  } cases[] = {
      {{"-1", "sin(u)*/v", "s"}, kWeftgenRejected, "--f1: ", 7},
      {{"-2", "2 x", "s"}, kWeftgenRejected, "--f2: ", 2},
      {{"-1", "(u", "s"}, kWeftgenRejected, "--f1: ", -1},
      {{"-1", "  foo(u) + sin(u)", "s"}, kWeftgenRejected, "--f1: ", 2},
      {{"-1", "sen(u) + bar(u)", "s"}, kWeftgenRejected, "--f1: ", 9},
      {{"-1", "u$", "s"}, kWeftgenRejected, "--f1: ", 1},
      {{"-1", "*u", "s"}, kWeftgenRejected, "--f1: ", 0},
      {{"-1", "u +", "s"}, kWeftgenRejected, "--f1: ", 2},
      // Too wide to show whole: the caret in the part shown ("..." + 70).
      {{"-1", std::string(300, 'u'), "s"}, kWeftgenRejected, "--f1: ", 71},
      {{"-1", "u", "-u", "3:-3", "s"}, kWeftgenUsage, "--range1: the minimum must be below", 2},
      {{"-1", "u", "-v", "2:2", "s"}, kWeftgenUsage, "--range2: the minimum must be below", 2},
      {{"-1", "u", "-u", "0x10:20", "s"}, kWeftgenUsage, "--range1: +, -, *, / , ^, ( or )", 1},
      {{"-1", "u", "-u", "inf:3", "s"}, kWeftgenUsage, "--range1: a range holds numbers, pi", 0},
      {{"-1", "u", "-u", "1:nan", "s"}, kWeftgenUsage, "--range1: a range holds numbers, pi", 2},
      {{"-1", "u", "-u", "1:1e39", "s"}, kWeftgenUsage, "--range1: the number is too large", 2},
      {{"-1", "u", "-u", "1:2:3", "s"}, kWeftgenUsage, "--range1: the range ends here", 3},
      {{"-1", "u", "-u", "5", "s"}, kWeftgenUsage, "--range1: ':' is expected", 1},
      {{"-1", "u", "-u", ":3", "s"}, kWeftgenUsage, "--range1: a number or an expression", 0},
      {{"-1", "u", "-u", "0: ", "s"}, kWeftgenUsage, "--range1: a number or an expression", 2},
      // Constant expressions: the checker's refusals, placed in the whole text.
      {{"-1", "u", "-u", "0:2*/pi", "s"}, kWeftgenUsage, "--range1: An operator is followed", 4},
      {{"-1", "u", "-v", "-pi:2 pi", "s"}, kWeftgenUsage, "--range2: +, -, *, / , ^, ( or )", 6},
      {{"-1", "u", "-u", "0:(pi", "s"}, kWeftgenUsage, "--range1: Number of \"(\"", -1},
      {{"-1", "u", "-u", "0:log10(2)", "s"}, kWeftgenUsage, "--range1: Unknown function", 2},
      // Too wide to show whole: the caret in the part shown ("..." + 70).
      {{"-1", "u", "-u", "0:1+" + std::string(298, '1'), "s"},
       kWeftgenUsage,
       "--range1: Expression too long",
       71},
      // ... names that would be variables or count as 0, and values that
      // the evaluator could only replace by 0 or leave undefined.
      {{"-1", "u", "-u", "0:2*u", "s"}, kWeftgenUsage, "--range1: a range holds numbers, pi", 4},
      {{"-1", "u", "-u", "0:p i*z", "s"}, kWeftgenUsage, "--range1: a range holds numbers, pi", 6},
      {{"-1", "u", "-u", "1:1/0", "s"}, kWeftgenUsage, "--range1: Division by zero", 2},
      {{"-1", "u", "-u", "(-8)^(1/3):1", "s"}, kWeftgenUsage, "--range1: Exponential with", 0},
      {{"-1", "u", "-u", "0:sin()", "s"}, kWeftgenUsage, "--range1: Evaluation error", 2},
      {{"-1", "u", "-u", "0:sqrt(-1)", "s"}, kWeftgenUsage, "--range1: the value is not a", 2},
      {{"-1", "u", "-u", "0:10^39", "s"}, kWeftgenUsage, "--range1: the number is too large", 2},
      {{"-1", "u", "-u", "-exp(89):0", "s"}, kWeftgenUsage, "--range1: the number is too large", 0},
      {{"-1", "u", "-u", "pi:3", "s"}, kWeftgenUsage, "--range1: the minimum must be below", 3},
      {{"-1", "u", "-n", "4", "s"},
       kWeftgenUsage,
       "--subdivisions: a whole number from 5 to 500",
       0},
      {{"-1", "u", "-n", "30x501", "s"}, kWeftgenUsage, "--subdivisions: a whole number", 3},
      {{"-1", "u", "-n", "99999999999999", "s"}, kWeftgenUsage, "--subdivisions: a whole", 0},
      {{"-1", "u", "-n", "+30", "s"}, kWeftgenUsage, "--subdivisions: a whole number", 0},
      {{"-1", "u", "-n", "30y30", "s"}, kWeftgenUsage, "--subdivisions: 'x' or the end", 2},
      {{"-1", "u", "-n", "181x181", "s"}, kWeftgenUsage, "--subdivisions: a grid of 182 x 182", -1},
      {{"-1", "u", "-c", "0", "s"}, kWeftgenUsage, "--colors: a whole number from 1 to 15", 0},
      {{"-1", "u", "-c", "4,16", "s"}, kWeftgenUsage, "--colors: a whole number from 1 to 15", 2},
      {{"-1", "u", "-c", "4;8", "s"}, kWeftgenUsage, "--colors: ',' or the end", 1},
      {{"-1", "u", "-x", "s"}, kWeftgenUsage, "-x: unknown option", -1},
      {{"-1", "u", "--frobnicate", "s"}, kWeftgenUsage, "--frobnicate: unknown option", -1},
      {{"-1", "u", "--quiet=yes", "s"}, kWeftgenUsage, "--quiet=yes: unknown option", -1},
      {{"s", "-1"}, kWeftgenUsage, "--f1: a value is expected", -1},
      {{"s", "--range2"}, kWeftgenUsage, "--range2: a value is expected", -1},
      // No "weftgen: " of its own: the caller puts that, or the batch line's
      // place, in front.
      {{"-1", "u"}, kWeftgenUsage, "a file name is expected", -1},
      {{"-1", "u", "s", "a", "b", "c"}, kWeftgenUsage, "c: one argument too many", -1},
      {{"-1", "u", "dir/"}, kWeftgenUsage, "dir/: names a folder", -1},
      {{"-1", "u", "s", std::string(50, 'v')}, kWeftgenUsage, "vvvvv", -1},
      {{"-1", "u", std::string(196, 'n')}, kWeftgenUsage, "file name: longer than 195", -1},
      {{"-n", "40", "s"}, kWeftgenUsage, "--subdivisions: needs at least one of -1, -2, -3", -1},
      {{"-q", "s"}, kWeftgenUsage, "--quiet: needs at least one of -1, -2, -3", -1},
      {{"--batch", "l", "-1", "u"}, kWeftgenUsage, "--batch: takes no other option", -1},
      {{"--batch", "l", "s"}, kWeftgenUsage, "--batch: takes no other option", -1},
      {{"--batch", "l", "--format", "stl"}, kWeftgenUsage, "--batch: takes no other", -1},
      {{"--thickness", "1", "s.stl"}, kWeftgenUsage, "--thickness: needs at least one", -1},
      {{"-1", "u", "--format", "xyz", "s"}, kWeftgenUsage, "--format: unknown format 'xyz'", -1},
      {{"-1", "u", "--format", "", "-"}, kWeftgenUsage, "--format: unknown format ''", -1},
      {{"-1", "u", "--format", "stl", "s.obj"}, kWeftgenUsage, "--format: stl does not match", -1},
      {{"-1", "u", "--format", "qmz", "s.PLY"}, kWeftgenUsage, "--format: qmz does not match", -1},
      {{"-1", "u", "--thickness", "0", "s.stl"}, kWeftgenUsage, "--thickness: '0' is not", -1},
      {{"-1", "u", "--thickness", "-0.2", "s.stl"}, kWeftgenUsage, "--thickness: '-0.2'", -1},
      {{"-1", "u", "--thickness", "0.2mm", "s.stl"}, kWeftgenUsage, "--thickness: '0.2mm'", -1},
      {{"-1", "u", "--thickness", "inf", "s.stl"}, kWeftgenUsage, "--thickness: 'inf'", -1},
      {{"-1", "u", "--thickness", "1e999", "s.stl"}, kWeftgenUsage, "--thickness: '1e999'", -1},
      {{"-1", "u", "--thickness", "0x1", "s.stl"}, kWeftgenUsage, "--thickness: '0x1'", -1},
      {{"-1", "u", "--thickness", "1", "s"}, kWeftgenUsage, "--thickness: a QMZ scene", -1},
      {{"-1", "u", "--thickness", "1", "s.qmz"}, kWeftgenUsage, "--thickness: a QMZ scene", -1},
      {{"-1", "u", "--thickness", "1", "-"}, kWeftgenUsage, "--thickness: a QMZ scene", -1},
      {{"-1", "u", "-n", "181x181", "s.qmz"}, kWeftgenUsage, "--subdivisions: a grid of", -1},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.words);
    std::string shown;
    for (const std::string& w : c.words) shown += w + " ";
    ASSERT_FALSE(p.ok) << shown;
    EXPECT_EQ(c.status, p.status) << shown;
    EXPECT_EQ(0u, p.error.rfind(c.first_line, 0)) << shown << "\n" << p.error;
    const size_t first_end = p.error.find('\n');
    ASSERT_NE(std::string::npos, first_end) << shown;
    if (c.caret < 0) {
      EXPECT_EQ(p.error.size(), first_end + 1) << shown << "\n" << p.error;
    } else {
      // "  TEXT\n  <blanks>^\n"
      const size_t caret_line = p.error.find('\n', first_end + 1) + 1;
      EXPECT_EQ(std::string(2 + static_cast<size_t>(c.caret), ' ') + "^\n",
                p.error.substr(caret_line))
          << shown << "\n"
          << p.error;
    }
  }
}

// The format: a known extension, else --format, else QMZ; a name without a
// dot gets the format's extension. A mesh has no 181 x 181 limit.
TEST(CommandLine, TakesTheFormatFromTheNameOrTheOption) {
  struct Case {
    std::vector<std::string> words;
    const char* file_name;
    SurfaceFormat format;
    double thickness;
  } cases[] = {
      {{"-1", "u", "s"}, "s.qmz", SurfaceFormat::kQmz, 0},
      {{"-1", "u", "s.obj"}, "s.obj", SurfaceFormat::kObj, 0},
      {{"-1", "u", "S.STL"}, "S.STL", SurfaceFormat::kStl, 0},
      {{"-1", "u", "d.x/s.ply"}, "d.x/s.ply", SurfaceFormat::kPly, 0},
      {{"-1", "u", "s.dat"}, "s.dat", SurfaceFormat::kQmz, 0},
      {{"-1", "u", "--format", "stl", "s.dat"}, "s.dat", SurfaceFormat::kStl, 0},
      {{"-1", "u", "--format", "PLY", "s"}, "s.ply", SurfaceFormat::kPly, 0},
      {{"-1", "u", "--format=obj", "s.obj"}, "s.obj", SurfaceFormat::kObj, 0},
      {{"-1", "u", "--format", "qmz", "-"}, "-", SurfaceFormat::kQmz, 0},
      {{"-1", "u", "--format", "stl", "-"}, "-", SurfaceFormat::kStl, 0},
      {{"-1", "u", "--thickness", "0.2", "s.stl"}, "s.stl", SurfaceFormat::kStl, 0.2},
      {{"-1", "u", "--thick=1e-3", "--format", "obj", "-"}, "-", SurfaceFormat::kObj, 1e-3},
      {{"-1", "u", "-n", "500", "s.stl"}, "s.stl", SurfaceFormat::kStl, 0},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.words);
    ASSERT_TRUE(p.ok) << c.words.back() << ": " << p.error;
    EXPECT_STREQ(c.file_name, p.command.plan.file_name);
    EXPECT_EQ(c.format, p.command.plan.format) << c.file_name;
    EXPECT_EQ(c.thickness, p.command.plan.thickness) << c.file_name;
  }
}

// A text too wide for one line is shown as the part around the caret, the
// caret under the character it points at, "..." where the text is cut: a
// 40 KB argument is not echoed whole.
TEST(CommandLine, ShowsAWindowOfALongTextAroundTheCaret) {
  struct Case {
    std::string text;
    size_t position;  // of the fault in `text`
    bool cut_before, cut_after;
  };
  const std::string u100(100, 'u');
  const Case cases[] = {
      {std::string(76, 'u') + "*/v", 77, true, false},  // 79 wide: cut before only
      {"u*/" + u100, 2, false, true},                   // at the start
      {u100 + "*/" + u100, 101, true, true},            // in the middle
      {u100 + "*/v", 101, true, false},                 // near the end
      {std::string(40000, 'u'), 299, true, true},       // too long: past the 299th character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const Parsed p = parse({"-1", c.text, "s"});
    ASSERT_FALSE(p.ok);
    const size_t first_end = p.error.find('\n');
    const size_t text_end = p.error.find('\n', first_end + 1);
    ASSERT_NE(std::string::npos, text_end);
    const std::string shown = p.error.substr(first_end + 1, text_end - first_end - 1);
    const std::string caret = p.error.substr(text_end + 1);
    EXPECT_LE(shown.size(), 78u) << shown;
    EXPECT_EQ(c.cut_before, shown.compare(2, 3, "...") == 0) << shown;
    EXPECT_EQ(c.cut_after, shown.size() >= 3 && shown.compare(shown.size() - 3, 3, "...") == 0)
        << shown;
    // The caret line: blanks, '^', line end; under it the faulty character.
    const size_t column = caret.find('^');
    ASSERT_NE(std::string::npos, column) << caret;
    EXPECT_EQ(caret, std::string(column, ' ') + "^\n");
    ASSERT_LT(column, shown.size());
    // What is shown is the text from where the caret's column says.
    const size_t first = c.cut_before ? 5 : 2;  // the text's first column
    ASSERT_LE(first, column);
    ASSERT_LE(column - first, c.position);
    const size_t start = c.position - (column - first);
    const size_t length = shown.size() - first - (c.cut_after ? 3 : 0);
    EXPECT_EQ(c.text.substr(start, length), shown.substr(first, length)) << shown;
    EXPECT_EQ(c.cut_after, start + length < c.text.size()) << shown;
  }
}

// ".qmz" goes onto a name without a dot, but not onto standard output nor
// onto a name that exists as a device or a pipe: /dev/full is written as
// /dev/full, not as a new regular file /dev/full.qmz.
TEST(CommandLine, DevicesAndPipesKeepTheirNames) {
  char dir[] = "/tmp/weftgen_names_XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(dir));
  const std::string fifo = std::string(dir) + "/pipe";
  const std::string plain = std::string(dir) + "/plain";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::FILE* f = std::fopen(plain.c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  const struct {
    std::string given, written;
  } cases[] = {
      {"surf", "surf.qmz"},
      {"a.b", "a.b"},
      {"-", "-"},
      {"/dev/null", "/dev/null"},
      {"/dev/full", "/dev/full"},
      {"/dev/no-such-device", "/dev/no-such-device.qmz"},
      {fifo, fifo},
      {plain, plain + ".qmz"},  // a regular file gets its extension
  };
  for (const auto& c : cases) {
    const Parsed p = parse({"-1", "u", c.given});
    ASSERT_TRUE(p.ok) << c.given;
    EXPECT_EQ(c.written, p.command.plan.file_name);
    char field[kFileNameSize];
    std::snprintf(field, sizeof field, "%s", c.given.c_str());
    add_scene_extension(field);
    EXPECT_EQ(c.written, field);
  }
  ::unlink(fifo.c_str());
  ::unlink(plain.c_str());
  ::rmdir(dir);
}

TEST(CommandLine, RefusesInABatchLineWhatABatchCannotDo) {
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"-1", "u", "-"}, {"--batch", "x"}, {"--help"}, {"-h"}, {"--version"}}) {
    const Parsed p = parse(words, true);
    EXPECT_FALSE(p.ok) << words[0];
    EXPECT_NE(std::string::npos, p.error.find("batch")) << p.error;
  }
}

TEST(CommandLine, SplitsBatchLinesLikeAShellWithoutEscapes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"-1 u  surf", {"-1", "u", "surf"}},
      {"-3 'sin(u) * cos(v)' \"a b\"", {"-3", "sin(u) * cos(v)", "a b"}},
      {"--f1='x y'z c:\\temp\\s", {"--f1=x yz", "c:\\temp\\s"}},
      {"''", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    std::string error;
    ASSERT_TRUE(split_batch_line(c.line, words, error)) << c.line;
    EXPECT_EQ(c.words, words) << c.line;
  }
  std::vector<std::string> words;
  std::string error;
  EXPECT_FALSE(split_batch_line("-1 'sin(u) s", words, error));
  EXPECT_EQ("  -1 'sin(u) s\n     ^\n", error.substr(error.find('\n') + 1)) << error;
}

TEST(CommandLine, TellsOptionsFromNames) {
  auto has = [](std::vector<const char*> argv) {
    argv.insert(argv.begin(), "weftgen");
    return weftgen_has_options(static_cast<int>(argv.size()), argv.data());
  };
  EXPECT_FALSE(has({}));
  EXPECT_FALSE(has({"surf", "u", "v"}));
  EXPECT_FALSE(has({"-", "u", "v"}));  // standard output, with the dialogue
  EXPECT_FALSE(has({"c:\\temp\\a-b", "u"}));
  EXPECT_TRUE(has({"--version"}));
  EXPECT_TRUE(has({"surf", "u", "-1"}));
  EXPECT_TRUE(name_ends_with_separator("dir/"));
  EXPECT_TRUE(name_ends_with_separator("c:\\temp\\"));
  EXPECT_FALSE(name_ends_with_separator("dir/s"));
  EXPECT_FALSE(name_ends_with_separator(""));
}

}  // namespace
