/*
 * Tests for weftgen's dialogue and the whole run. Each test feeds a command line and scripted
 * keyboard input to run_weftgen through a MemoryConsole, then compares the captured transcript
 * byte for byte with text built from the constants below and inspects the files left in a scratch
 * folder. asked_plan runs ask_surface_plan alone on the same input so that the resulting
 * SurfacePlan fields can be checked directly. Tests that need a file size limit fork a child, so
 * that the limit stays out of the test process. The checker's error code lives in the global
 * expr_error, which the rejection test reads after each run.
 */
#include "generator/dialogue.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "generator/expression_eval.h"
#include "generator/generator_test_support.h"
#include "generator/surface.h"
#include "generator/weftgen_run.h"

namespace {

using weft_test::entries;
using weft_test::expect_scene_loads;
using weft_test::file_exists;
using weft_test::read_file;
using weft_test::ScratchDir;

// What one run gives back: the status returned by run_weftgen and everything written to the
// console.
struct Outcome {
  int status;
  std::string output;
};

// A command line: the program's name, then `args`.
struct CommandLine {
  // Prepends "weftgen" so that argv[0] is the program's name, as ask_surface_plan expects; argv is
  // filled only after the insert, because inserting could move the strings and leave earlier c_str
  // pointers dangling; the trailing nullptr matches a real argv.
  explicit CommandLine(const std::vector<std::string>& args) : words(args) {
    words.insert(words.begin(), "weftgen");
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
  }
  CommandLine(const CommandLine&) = delete;  // argv points into words
  CommandLine& operator=(const CommandLine&) = delete;
  // Counts the words and not the nullptr, e.g. {"surf1", "u", "v"} gives 4.
  int argc() const { return static_cast<int>(words.size()); }
  std::vector<std::string> words;
  std::vector<const char*> argv;
};

// terminal makes the console behave as a terminal (escape sequences and the transient
// "Thinking..."); plain additionally suppresses the escapes, as the two terminal tests show.
Outcome run(const std::vector<std::string>& args, const std::string& input, bool terminal = false,
            bool plain = false) {
  const CommandLine line(args);
  platform::MemoryConsole console(input, terminal, plain);
  const int status = run_weftgen(line.argc(), line.argv.data(), console);
  return {status, console.output()};
}

// The plan that the dialogue alone makes of the same command line and input.
SurfacePlan asked_plan(const std::vector<std::string>& args, const std::string& input) {
  const CommandLine line(args);
  platform::MemoryConsole console(input, false);
  SurfacePlan plan;
  int status = -1;
  // A non-terminal console; status starts at -1 because ask_surface_plan writes it only when it
  // returns false.
  EXPECT_TRUE(ask_surface_plan(line.argc(), line.argv.data(), console, plan, status));
  EXPECT_EQ(status, -1);  // untouched: the run goes on to the file
  return plan;
}

bool ends_with(const std::string& text, const std::string& end) {
  // The size test comes first so that text.size() - end.size() cannot wrap around for a short
  // text.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Works in a scratch folder, so that file names can be given as a user types
// them; the previous folder comes back at the end.
using weft_test::InScratchDir;

// Must equal write_weftgen_usage's text exactly, since the usage tests compare the whole output
// with it.
const char kUsage[] =
    "\nWEFTGEN - Creates a QMZ file with points of a given parametrized surface"
    "\nPart of the weft tools: show the file with SPINVUE"
    "\n\nUsage: WEFTGEN file_name [var1] [var2]\n"
    "\n       where var1 and var2 are the names of the variables"
    "\n\n Examples: C:\\> WEFGEN test.qmz x y"
    "\n           C:\\> WEFGEN c:\\temp\\orvelka\\surf1 u v\n";

// The bytes written by write_cp437 appear in the captured output as these Unicode box characters;
// the three rows of double lines add up to 44 (14 + 15 + 15), the box's inner width.
const char kBoxTop[] =
    "\n\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
    "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
    "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
    "\u2557\n\u2551 DRAWING A SURFACE GIVEN IN PARAMETRIC FORM \u2551";
const char kBoxBottom[] =
    "\n\u255A\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
    "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
    "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
    "\u255D\r\n";
// The continuation rows are indented by 19 spaces, the width of the square, a space and "Valid
// functions: ", so that the names line up under the first one.
const char kHelp[] =
    "\n\u25A0 Valid operations:  +  -  *  /  ^\r\n"
    "\n\u25A0 Valid functions: SIN,  COS,  TG,  ARCSIN,  ARCCOS,  ARCTG,  LN,"
    "\n                   EXP,  SINH,  COSH,  TGH,   INT,  ROUND,  SQRT,"
    "\n                   SQR,  ABS,  SIGN\r\n";

// In prompt order: var names are not asked, so f1 = u, f2 = v, f3 = sin(u)*cos(v), then min/max of
// u and v, the two subdivision counts and the two colours.
const char kTypicalAnswers[] = "u\nv\nsin(u)*cos(v)\n-3\n3\n-3\n3\n25\n25\n4\n8\n";

// The pairs around each limit show that a file name of 195 characters passes and 196 fails, and
// that a variable name of 49 passes and 50 fails; -h wins even when variable names follow.
TEST(WeftgenUsage, NoArgumentHelpAndOverLongArguments) {
  const std::string name195(195, 'n'), name196(196, 'n');
  const std::string var49(49, 'v'), var50(50, 'v');
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, kWeftgenUsage},
      {{"-h"}, kWeftgenHelpShown},
      {{"-h", "u", "v"}, kWeftgenHelpShown},
      {{""}, kWeftgenUsage},
      {{name196}, kWeftgenUsage},
      {{"f", var50}, kWeftgenUsage},
      {{"f", "u", var50}, kWeftgenUsage},
  };
  for (const auto& c : cases) {
    // The input is never read, because the run stops at the usage text.
    const Outcome r = run(c.args, "ignored\n");
    EXPECT_EQ(r.status, c.status) << c.args.size();
    EXPECT_EQ(r.output, kUsage);
  }
  // At the limits the dialogue starts.
  InScratchDir here;
  // With empty input every expression stays "0" and every answer keeps its initial value, so the
  // run still writes a file.
  for (const auto& args : {std::vector<std::string>{name195}, {"f", var49, var49}}) {
    const Outcome r = run(args, "");
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(r.output.rfind(kBoxTop, 0), 0u);
    EXPECT_EQ(r.status, kWeftgenCreated);
  }
  EXPECT_TRUE(file_exists(here / (name195 + ".qmz")));

  // --help: the usage text, then the options.
  const Outcome help = run({"--help", "u", "v"}, "ignored\n");
  EXPECT_EQ(help.status, kWeftgenHelpShown);
  EXPECT_EQ(help.output.rfind(kUsage, 0), 0u);
  // ask_surface_plan writes only the usage text, but the full run also lists the options after it.
  EXPECT_NE(help.output.find("--subdivisions N1[xN2]"), std::string::npos);
}

// A name whose last part is empty names a folder: refused before any
// question, nothing written in the folder.
TEST(WeftgenUsage, NameEndingWithASeparatorIsRefusedBeforeAnyQuestion) {
  InScratchDir here;
  ASSERT_EQ(0, ::mkdir((here / "dir").c_str(), 0755));
  // Both separators are refused, the backslash too; the output is empty because the message goes
  // to standard error, not to the console.
  for (const char* name : {"dir/", "dir\\"}) {
    const Outcome r = run({name, "u", "v"}, kTypicalAnswers);
    EXPECT_EQ(r.status, kWeftgenUsage) << name;
    EXPECT_EQ(r.output, "") << name;
  }
  EXPECT_EQ(entries(here / "dir"), std::vector<std::string>{});
  // On this platform a backslash is an ordinary character, so this would be a file in the scratch
  // folder itself.
  EXPECT_FALSE(file_exists(here / "dir\\.qmz"));
}

// The dialogue writes scenes only: a mesh's name is refused before any
// question, nothing written; a name ending in .qmz is a scene.
TEST(WeftgenUsage, MeshNameIsRefusedBeforeAnyQuestion) {
  InScratchDir here;
  // The mesh extensions are recognised regardless of case, as S.PLY shows.
  for (const char* name : {"s.stl", "s.obj", "S.PLY"}) {
    const Outcome r = run({name, "u", "v"}, kTypicalAnswers);
    EXPECT_EQ(r.status, kWeftgenUsage) << name;
    EXPECT_EQ(r.output, "") << name;
  }
  EXPECT_EQ(entries(here.path()), std::vector<std::string>{});
  EXPECT_EQ(run({"s.qmz", "u", "v"}, kTypicalAnswers).status, kWeftgenCreated);
  EXPECT_EQ(entries(here.path()), std::vector<std::string>{"s.qmz"});
}

// The typed answers do not appear in the transcript, so each prompt runs straight into the next.
TEST(WeftgenDialogue, TypicalRoadTranscriptAndFile) {
  InScratchDir here;
  const Outcome r = run({"surf1", "u", "v"}, kTypicalAnswers);
  EXPECT_EQ(r.status, kWeftgenCreated);
  const std::string expected = std::string(kBoxTop) +
                               "\n\u2551  F(u, v) = (f1(u, v), f2(u, v), f3(u, v))  \u2551" +
                               kBoxBottom + kHelp +
                               "\nf1(u, v) = f2(u, v) = f3(u, v) = "
                               "\nMinimum u = Maximum u = Minimum v = Maximum v = "
                               "\nHow many subdivisions of the 1st. interval [-3.00,  3.00] ? "
                               "How many subdivisions of the 2nd. interval [-3.00,  3.00] ? "
                               "\nSelect two numbers from the following list of colors:\n\n      "
                               "  1  2  3  4  5  6  7  8  9  10  11  12  13  14  15"
                               "\n\nColor 1 = Color 2 = "
                               "\n\u25A0 File SURF1.QMZ successfully created!\n";
  EXPECT_EQ(r.output, expected);
  const std::string bytes = read_file(here / "surf1.qmz");
  // 676 = 26 x 26 points from 25 subdivisions per side; the first point is u = v = -3, and
  // sin(-3)*cos(-3) is about 0.1397, written as 0.140.
  EXPECT_EQ(bytes.substr(0, 27), "676\r\n-3.000 -3.000  0.140\r\n");
  EXPECT_NE(bytes.find("\r\n1352\r\n1 0\r\n2 4\r\n"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "676 8\r\n");
  expect_scene_loads(here / "surf1.qmz", 26, 26, 4, 8);
}

// The numbers 1 to 15 map to ANSI foreground colours; ESC 7 saves the cursor, ESC 8 restores it
// and ESC [K erases, so "Thinking..." disappears before the final message is written.
TEST(WeftgenDialogue, OnATerminalColoursAndThinking) {
  InScratchDir here;
  const Outcome r = run({"surf1", "u", "v"}, kTypicalAnswers, true);
  EXPECT_EQ(r.status, kWeftgenCreated);
  EXPECT_NE(r.output.find("colors:\n\n      \033[34m  1\033[32m  2\033[36m  3\033[31m  4\033[35m  5"
                          "\033[33m  6\033[37m  7\033[90m  8\033[94m  9\033[92m  10\033[96m  11"
                          "\033[91m  12\033[95m  13\033[93m  14\033[97m  15\033[0m\n\nColor 1 = "),
            std::string::npos)
      << r.output;
  const std::string ending =
      "Color 2 = \n\0337Thinking...\0338\033[K\u25A0 File SURF1.QMZ successfully created!\n";
  EXPECT_EQ(r.output.substr(r.output.size() - ending.size()), ending);
  expect_scene_loads(here / "surf1.qmz", 26, 26, 4, 8);
}

TEST(WeftgenDialogue, OnAPlainTerminalNoEscapesAndThinkingStays) {
  // TERM=dumb or NO_COLOR: the list in plain numbers, "Thinking..." left on
  // its line and the final message on the next.
  InScratchDir here;
  const Outcome r = run({"surf1", "u", "v"}, kTypicalAnswers, true, true);
  EXPECT_EQ(r.status, kWeftgenCreated);
  EXPECT_EQ(r.output.find('\033'), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("colors:\n\n        1  2  3  4  5  6  7  8  9  10  11  12  13  14  15"
                          "\n\nColor 1 = "),
            std::string::npos)
      << r.output;
  const std::string ending =
      "Color 2 = \nThinking...\n\u25A0 File SURF1.QMZ successfully created!\n";
  EXPECT_TRUE(ends_with(r.output, ending)) << r.output;
  expect_scene_loads(here / "surf1.qmz", 26, 26, 4, 8);
}

// Unnamed variables default to x and y; the F line appears only when both names are one character
// long, so "theta phi" and "s tt" get none and "s" alone pairs with y.
TEST(WeftgenDialogue, BannerAndPromptsFollowTheVariableNames) {
  InScratchDir here;
  const struct {
    std::vector<std::string> args;
    const char* f_line;  // "" when the box has no such line
    const char* prompts;
  } cases[] = {
      {{"a"},
       "\n\u2551  F(x, y) = (f1(x, y), f2(x, y), f3(x, y))  \u2551",
       "\nf1(x, y) = f2(x, y) = f3(x, y) = \nMinimum x = Maximum x = Minimum y = Maximum y = "},
      {{"b", "theta", "phi"},
       "",
       "\nf1(theta, phi) = f2(theta, phi) = f3(theta, phi) = "
       "\nMinimum theta = Maximum theta = Minimum phi = Maximum phi = "},
      {{"c", "s"}, "\n\u2551  F(s, y) = (f1(s, y), f2(s, y), f3(s, y))  \u2551", "\nf1(s, y) = "},
      {{"d", "s", "tt"}, "", "\nf1(s, tt) = "},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args, "");
    EXPECT_EQ(r.output.rfind(std::string(kBoxTop) + c.f_line + kBoxBottom + kHelp, 0), 0u)
        << c.args[0];
    EXPECT_NE(r.output.find(c.prompts), std::string::npos) << c.args[0];
  }
}

// Each input fails at a different prompt, so the ERROR line must follow that prompt directly, and
// the answers after it (like -3) are never read.
TEST(WeftgenDialogue, RejectedExpressionEndsWithErrorAndNoFile) {
  InScratchDir here;
  // One character more than the 299 that fit in the expression field.
  const std::string too_long(300, '1');
  const struct {
    std::string input;
    const char* last_prompt;
    int16_t code;  // 0: any checker code
  } cases[] = {
      {"sin(u\n", "f1(u, v) = ", 0},
      {"u\nv)\n", "f2(u, v) = ", 0},
      {"u\nv\nfoo(u)\n-3\n", "f3(u, v) = ", 0},
      {"u\n" + too_long + "\n", "f2(u, v) = ", kExprTooLong},
      {"u\nv\n" + too_long + "1234\r\n", "f3(u, v) = ", kExprTooLong},
  };
  for (const auto& c : cases) {
    const Outcome r = run({"surf1", "u", "v"}, c.input);
    EXPECT_EQ(r.status, kWeftgenRejected) << c.input;
    // expr_error is global, so it still holds the code of the run that has just ended.
    const std::string message = expr_error_message(expr_error);
    if (c.code != 0) {
      EXPECT_EQ(expr_error, c.code);
    }
    EXPECT_NE(message, "");
    const std::string ending = std::string(c.last_prompt) + "\n\nERROR: " + message + "\n\n";
    ASSERT_GE(r.output.size(), ending.size());
    EXPECT_EQ(r.output.substr(r.output.size() - ending.size()), ending) << c.input;
    EXPECT_FALSE(file_exists(here / "surf1.qmz"));
  }
  EXPECT_STREQ(expr_error_message(kExprTooLong), "Expression too long");
}

TEST(WeftgenDialogue, LongestExpressionLinePasses) {
  InScratchDir here;
  // "u" plus 149 times "+u" gives exactly 299 characters and 150 terms.
  std::string sum = "u";
  while (sum.size() < 299) sum += "+u";
  ASSERT_EQ(sum.size(), 299u);
  // The \r\n line end is accepted; then f2 = v, f3 = 0, u from 1 to 1, v from 0 to 1, 5 x 5
  // subdivisions (36 points), colours left at their initial values.
  const Outcome r = run({"long", "u", "v"}, sum + "\r\nv\n0\n1\n1\n0\n1\n5\n5\n");
  EXPECT_EQ(r.status, kWeftgenCreated);
  const std::string bytes = read_file(here / "long.qmz");
  EXPECT_EQ(bytes.substr(0, 27), "36\r\n150.000  0.000  0.000\r\n");  // 150 times u = 1
}

// An answer outside its range takes ask_count's fallback (30 subdivisions, colours 4 and 1), while
// an unreadable answer leaves the initial value of the plan (25, 25, 4, 8) and stops every later
// read; 500 x 500 would give 501 x 501 = 251001 points, so the second count drops to 64 and 501 x
// 65 = 32565 stays within 32767.
TEST(WeftgenDialogue, AnswersOutOfRangeOrNotNumbers) {
  InScratchDir here;
  const struct {
    const char* numbers;  // after the three expressions u, v, 0
    float min1, max1;
    int16_t subdiv1, subdiv2, color1, color2;
  } cases[] = {
      {"-1 1 -1 1 4 501 0 16", -1, 1, 30, 30, 4, 1},
      {"-1 1 -1 1 5 500 15 1", -1, 1, 5, 500, 15, 1},
      {"-1 1 -1 1 3 5 -4 99999", -1, 1, 30, 5, 4, 1},
      {"-1 1 -1 1 500 500 2 3", -1, 1, 500, 64, 2, 3},  // the grid limit
      {"-1 1 -1 1 abc 7 1 2", -1, 1, 25, 25, 4, 8},     // abc blocks every later answer
      {"0.5 x 7 8 9 10 11 12", 0.5f, 3, 25, 25, 4, 8},
      {"5 -5 2 2 6 6 9 10", 5, -5, 6, 6, 9, 10},  // reversed and equal ranges
      {"", -3, 3, 25, 25, 4, 8},                  // end of input
  };
  for (const auto& c : cases) {
    const std::string input = std::string("u\nv\n0\n") + c.numbers;
    const Outcome r = run({"ans", "u", "v"}, input);
    EXPECT_EQ(r.status, kWeftgenCreated) << c.numbers;
    const SurfacePlan s = asked_plan({"ans", "u", "v"}, input);
    EXPECT_EQ(s.min1, c.min1) << c.numbers;
    EXPECT_EQ(s.max1, c.max1) << c.numbers;
    EXPECT_EQ(s.subdiv1, c.subdiv1) << c.numbers;
    EXPECT_EQ(s.subdiv2, c.subdiv2) << c.numbers;
    EXPECT_EQ(s.color1, c.color1) << c.numbers;
    EXPECT_EQ(s.color2, c.color2) << c.numbers;
    // A side has one point more than its subdivisions.
    expect_scene_loads(here / "ans.qmz", c.subdiv1 + 1, c.subdiv2 + 1, c.color1, c.color2);
  }
}

TEST(WeftgenDialogue, EndOfInputBeforeAnExpressionKeepsZero) {
  InScratchDir here;
  // The unterminated "u*2" still becomes f1; f2 and f3 keep "0", and the first point, u = -3,
  // gives -6.
  const Outcome r = run({"eof", "u", "v"}, "u*2");  // f1 without its line end, then nothing
  EXPECT_EQ(r.status, kWeftgenCreated);
  const SurfacePlan plan = asked_plan({"eof", "u", "v"}, "u*2");
  EXPECT_STREQ(plan.f2, "0");
  EXPECT_STREQ(plan.f3, "0");
  const std::string bytes = read_file(here / "eof.qmz");
  EXPECT_EQ(bytes.substr(0, 27), "676\r\n-6.000  0.000  0.000\r\n");
  expect_scene_loads(here / "eof.qmz", 26, 26, 4, 8);
}

// Without variable names the prompts use x and y; an existing file or folder whose name differs
// only in case is reused, and the final message shows the name in upper case.
TEST(WeftgenFiles, ExtensionAndCaseBlindNames) {
  InScratchDir here;
  ASSERT_EQ(mkdir("temp.d", 0755), 0);
  ASSERT_EQ(mkdir("Out", 0755), 0);
  {
    std::FILE* f = std::fopen("Out/SURF2.QMZ", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("old", f);
    std::fclose(f);
  }
  const struct {
    const char* name;
    const char* file;     // the file that must hold the scene
    const char* message;  // the name in the final message
  } cases[] = {
      {"temp.d/surf1", "temp.d/surf1", "TEMP.D/SURF1"},  // a dot in the folder: no extension
      {"plain", "plain.qmz", "PLAIN.QMZ"},
      {"dots.v2.txt", "dots.v2.txt", "DOTS.V2.TXT"},
      {"out/surf2", "Out/SURF2.QMZ", "OUT/SURF2.QMZ"},  // an existing file in another case
  };
  for (const auto& c : cases) {
    const Outcome r = run({c.name}, "x\ny\n0\n");
    EXPECT_EQ(r.status, kWeftgenCreated) << c.name;
    EXPECT_NE(r.output.find(std::string(" File ") + c.message + " successfully created!\n"),
              std::string::npos)
        << c.name;
    expect_scene_loads(here / c.file, 26, 26, 4, 8);
  }
  EXPECT_FALSE(file_exists(here / "temp.d/surf1.qmz"));
  EXPECT_FALSE(file_exists(here / "out"));
  EXPECT_FALSE(file_exists(here / "Out/surf2.qmz"));
  // The differently-cased file was replaced in place: nothing else is left.
  EXPECT_EQ(entries(here / "Out"), std::vector<std::string>{"SURF2.QMZ"});
}

TEST(WeftgenFiles, FileThatCannotBeCreated) {
  InScratchDir here;
  ASSERT_EQ(mkdir("folder.qmz", 0755), 0);
  // "missing/surf1" lies in a folder that does not exist; "folder" becomes folder.qmz, which is a
  // directory.
  for (const char* name : {"missing/surf1", "folder"}) {
    const Outcome r = run({name}, "x\ny\n0\n");
    EXPECT_EQ(r.status, kWeftgenCannotOpen) << name;
    // Ends right after the last question: no "Thinking...", no final message.
    EXPECT_TRUE(ends_with(r.output, "\n\nColor 1 = Color 2 = ")) << name;
  }
  EXPECT_FALSE(file_exists(here / "missing"));
}

TEST(WeftgenFiles, WriteFailureIsNeverReportedAsSuccess) {
  // Every write to /dev/full fails as if the disk were full.
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  InScratchDir here;
  // The name "full" gets the .qmz extension and so writes through this link.
  ASSERT_EQ(symlink("/dev/full", "full.qmz"), 0);
  for (bool terminal : {false, true}) {
    const Outcome r = run({"full"}, "x\ny\n0\n", terminal);
    EXPECT_EQ(r.status, kWeftgenWriteFailed);
    EXPECT_EQ(r.output.find("successfully"), std::string::npos);
    if (terminal) {
      // "Thinking..." is taken away all the same.
      EXPECT_TRUE(ends_with(r.output, "Color 2 = \n\0337Thinking...\0338\033[K")) << r.output;
    }
  }
  // A device is never removed, nor the link to it.
  EXPECT_TRUE(file_exists("/dev/full"));
  EXPECT_TRUE(file_exists(here / "full.qmz"));
}

// Runs the dialogue in a child process whose files may not grow beyond
// `limit` bytes (SIGXFSZ ignored, as weftgen does), its standard error going
// to `err_path`. Returns the child's exit status, or -1.
int run_with_file_size_limit(const std::vector<std::string>& args, const std::string& input,
                             rlim_t limit, const std::string& err_path) {
  // The child gets the limit and the redirected standard error; the parent is left unchanged.
  const pid_t child = ::fork();
  if (child == 0) {
    std::FILE* err = std::freopen(err_path.c_str(), "w", stderr);
    // 100 marks a failure to redirect, distinct from the weftgen status codes.
    if (err == nullptr) ::_exit(100);
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are the same, so the child cannot raise the limit again.
    const struct rlimit size_limit = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size_limit);
    const int status = run(args, input).status;
    std::fflush(stderr);
    ::_exit(status);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WeftgenFiles, AnExistingSceneSurvivesAFailedWrite) {
  InScratchDir here;
  ASSERT_EQ(mkdir("scenes", 0755), 0);
  ASSERT_EQ(run({"scenes/Surf.qmz"}, "x\ny\nx*y\n").status, kWeftgenCreated);
  // An unusual mode, so that the replacement can be shown to keep it.
  ASSERT_EQ(chmod((here / "scenes/Surf.qmz").c_str(), 0640), 0);
  const std::string old_scene = read_file(here / "scenes/Surf.qmz");
  // A 101 x 101 grid, about 230 kB, against a limit of 8 kB.
  const char big[] = "x\ny\nsin(x)*cos(y)\n-3\n3\n-3\n3\n100\n100\n4\n8\n";
  // "SURF.QMZ" finds the existing "Surf.qmz"; a new name must leave nothing either.
  for (const char* name : {"scenes/SURF.QMZ", "scenes/new.qmz"}) {
    // 8192 bytes are far less than the scene needs, so the write fails partway through.
    const int status = run_with_file_size_limit({name}, big, 8192, here / "err.txt");
    EXPECT_EQ(status, kWeftgenWriteFailed) << name;
    EXPECT_EQ(read_file(here / "err.txt"),
              std::string("weftgen: cannot write ") + name +
                  ": File too large; the unfinished file was removed\n");
    // Neither the case-blind match nor the new name may touch the old scene or leave a partial
    // file beside it.
    EXPECT_EQ(read_file(here / "scenes/Surf.qmz"), old_scene) << name;
    EXPECT_EQ(entries(here / "scenes"), std::vector<std::string>{"Surf.qmz"}) << name;
  }
  struct stat st;
  ASSERT_EQ(stat((here / "scenes/Surf.qmz").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // With room to write, the same answers replace it, mode and all.
  EXPECT_EQ(run({"scenes/SURF.QMZ"}, big).status, kWeftgenCreated);
  expect_scene_loads(here / "scenes/Surf.qmz", 101, 101, 4, 8);
  ASSERT_EQ(stat((here / "scenes/Surf.qmz").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(here / "scenes"), std::vector<std::string>{"Surf.qmz"});
}

}  // namespace
