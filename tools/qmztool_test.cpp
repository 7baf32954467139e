// qmztool as scripts run it: the real binary, real files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "scene/scene_test_support.h"
#include "tests/support/files.h"

namespace {

using std::string;

// Result of one qmztool run: the exit status (or -1 when the process ended by a signal or could
// not be started) and everything it wrote to standard output.
struct ToolRun {
  int status;
  string output;
};

// Runs qmztool with `arguments` (a shell text) and `input` on standard
// input; gives the exit status and standard output.
ToolRun qmztool(const string& arguments, const string& input = "") {
  // The input goes through a file in the current directory and shell redirection; standard error
  // is discarded, so `output` holds standard output only.
  write_file("input.txt", input);
  const string command = string(QMZTOOL_PATH) + " " + arguments + " <input.txt 2>/dev/null";
  ToolRun run{-1, ""};
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return run;
  }
  char buffer[256];
  // Reads to end of file before pclose, so the whole output is kept and pclose collects the exit
  // status.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

using weft_test::read_file;

class QmztoolTest : public TempDirTest {};

TEST_F(QmztoolTest, WritesWhatItIsGivenAndReadsItBack) {
  const string input =
      "point 0 0 0\npoint 2.0005 -1e-4 3\n\npoint 1e39 0 0.0625\n"
      "step 1 0\nstep 2 14\nstep 3 25\nstep 1 16\n";
  // The expected file: the point count, the points rounded to three decimals (2.0005 becomes
  // 2.001, 0.0625 becomes 0.062), then the step count and steps, each line ended by CR LF. The
  // blank input line is skipped, and the test expects 1e39 written as 0.000.
  const string bytes =
      "3\r\n 0.000  0.000  0.000\r\n 2.001 -0.000  3.000\r\n 0.000  0.000  0.062\r\n"
      "4\r\n1 0\r\n2 14\r\n3 25\r\n1 16\r\n";
  EXPECT_EQ(qmztool("write out.qmz", input).status, 0);
  EXPECT_EQ(read_file("out.qmz"), bytes);
  const ToolRun to_stdout = qmztool("write -", input);
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(to_stdout.output, bytes);

  const ToolRun check = qmztool("check out.qmz");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.output, "3 4\n");
  // 14, 25 % 16 = 9; 16 % 16 = 0 draws nothing of its own.
  const ToolRun colours = qmztool("colours out.qmz");
  EXPECT_EQ(colours.status, 0);
  EXPECT_EQ(colours.output, "9\n14\n");
}

TEST_F(QmztoolTest, RefusalsNameTheirReasonAndLine) {
  const struct {
    const char* bytes;
    const char* output;
  } cases[] = {
      {"2\r\n0 0 0\r\n1 1 1\r\n1\r\n3 4\r\n", "step-point-out-of-range 5\n"},
      {"2\r\n0 0 0\r\n", "line-missing 3\n"},
      {"1\r\n0 1e39 0\r\n0\r\n", "coordinate-out-of-range 2\n"},
      {"2\r\n0 0 0\r\n1 1 1\r\n1\r\n2 4", "line-unended 5\n"},
      {"", "empty 0\n"},
  };
  for (const auto& c : cases) {
    write_file("bad.qmz", c.bytes);
    // check and colours share one loader path, so a refused file prints the same reason and line
    // for both.
    for (const char* command : {"check bad.qmz", "colours bad.qmz"}) {
      const ToolRun run = qmztool(command);
      EXPECT_EQ(run.status, 1) << command << " of " << c.bytes;
      EXPECT_EQ(run.output, c.output) << command << " of " << c.bytes;
    }
  }
  const ToolRun missing = qmztool("check nosuch.qmz");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "not-found 0\n");
}

TEST_F(QmztoolTest, BadInputOrCommandLineWritesNothing) {
  // Each input fails on its first line: too few fields, a step point that is fractional or above
  // 65535, a negative colour, a non-number or an unknown word.
  for (const char* input : {"point 1 2\n", "step 1\n", "step 1.5 2\n", "step 1 -2\n",
                            "step 70000 1\n", "point 1 2 x\n", "line 1 2\n"}) {
    EXPECT_EQ(qmztool("write out.qmz", input).status, 1) << input;
    // write stops before it opens the output file, so no file is left behind.
    EXPECT_FALSE(std::ifstream("out.qmz").good()) << input;
  }
  EXPECT_EQ(qmztool("").status, 2);
  EXPECT_EQ(qmztool("write").status, 2);
  EXPECT_EQ(qmztool("print out.qmz").status, 2);
}

}  // namespace
