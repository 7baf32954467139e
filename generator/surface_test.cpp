#include "generator/surface.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/numeric.h"
#include "generator/expression_check.h"
#include "generator/expression_eval.h"
#include "generator/generator_test_support.h"

namespace {

using weft_test::expect_scene_loads;
using weft_test::read_file;
using weft_test::ScratchDir;

// The plan the tests below write: set_up() makes it afresh.
SurfacePlan plan;

// A fresh plan with the three expressions given as typed (then checked),
// the variables named as given and the subdivision counts set.
void set_up(const char* var1, const char* var2, const char* f1, const char* f2, const char* f3,
            int16_t subdiv1 = 25, int16_t subdiv2 = 25) {
  plan = SurfacePlan{};
  SurfacePlan& s = plan;
  std::snprintf(s.var1, sizeof s.var1, "%s", var1);
  std::snprintf(s.var2, sizeof s.var2, "%s", var2);
  std::snprintf(s.f1, sizeof s.f1, "%s", f1);
  std::snprintf(s.f2, sizeof s.f2, "%s", f2);
  std::snprintf(s.f3, sizeof s.f3, "%s", f3);
  ASSERT_EQ(check_expression(s.f1), 1) << f1;
  ASSERT_EQ(check_expression(s.f2), 1) << f2;
  ASSERT_EQ(check_expression(s.f3), 1) << f3;
  s.subdiv1 = subdiv1;
  s.subdiv2 = subdiv2;
}

// Runs write_surface into `path` and gives the file's bytes.
std::string write_to(const std::string& path, float min1, float max1, float min2, float max2,
                     int16_t color1, int16_t color2) {
  plan.min1 = min1;
  plan.max1 = max1;
  plan.min2 = min2;
  plan.max2 = max2;
  plan.color1 = color1;
  plan.color2 = color2;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return "";
  EXPECT_TRUE(write_surface(plan, out));
  EXPECT_EQ(std::fclose(out), 0);
  return read_file(path);
}

// The file's lines, each without its CR LF; fails when a line lacks it.
std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at byte " << start;
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

TEST(WriteSurface, WorkedExampleExactBytes) {
  set_up("x", "y", "x", "y", "0", 5, 5);
  ScratchDir dir;
  const std::string bytes = write_to(dir / "example.qmz", -3, 3, -3, 3, 4, 8);

  // The values -3, -1.8, -0.6, 0.6, 1.8, 3 within single-precision rounding.
  const char* value[6] = {"-3.000", "-1.800", "-0.600", " 0.600", " 1.800", " 3.000"};
  std::string expected = "36\r\n";
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 6; ++i) {
      expected += std::string(value[i]) + " " + value[j] + "  0.000\r\n";
    }
  }
  expected += "72\r\n";
  for (int i = 1; i <= 36; ++i) {
    expected += std::to_string(i) + (i % 6 == 1 ? " 0\r\n" : " 4\r\n");
  }
  for (int i = 1; i <= 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      expected += std::to_string(i + 6 * j) + (j == 0 ? " 0\r\n" : " 8\r\n");
    }
  }
  EXPECT_EQ(bytes, expected);

  // The path as it is told in words.
  EXPECT_NE(bytes.find("72\r\n1 0\r\n2 4\r\n3 4\r\n4 4\r\n5 4\r\n6 4\r\n7 0\r\n8 4\r\n"),
            std::string::npos);
  EXPECT_NE(bytes.find("36 4\r\n1 0\r\n7 8\r\n13 8\r\n19 8\r\n25 8\r\n31 8\r\n2 0\r\n8 8\r\n"),
            std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "36 8\r\n");
  expect_scene_loads(dir / "example.qmz", 6, 6, 4, 8);
}

TEST(WriteSurface, TypicalRoad) {
  set_up("u", "v", "u", "v", "sin(u)*cos(v)", 25, 25);
  ScratchDir dir;
  const std::vector<std::string> lines =
      crlf_lines(write_to(dir / "surf1.qmz", -3, 3, -3, 3, 4, 8));
  ASSERT_EQ(lines.size(), 1u + 676 + 1 + 1352);
  EXPECT_EQ(lines[0], "676");
  EXPECT_EQ(lines[677], "1352");
  // First point: (-3, -3, sin(-3) cos(-3)); the step is 0.24.
  EXPECT_EQ(lines[1], "-3.000 -3.000  0.140");
  EXPECT_EQ(lines[2], "-2.760 -3.000  0.369");
  // Row 12, column 12: u = v = -0.12.
  EXPECT_EQ(lines[1 + 12 + 12 * 26], "-0.120 -0.120 -0.119");
  EXPECT_EQ(lines[676], " 3.000  3.000 -0.140");
  expect_scene_loads(dir / "surf1.qmz", 26, 26, 4, 8);
}

TEST(WriteSurface, EveryLoopRunsSubdivPlusOneTimes) {
  struct Case {
    float min1, max1;
    std::vector<std::string> first_row;  // f1 = u along the first row
  };
  const Case cases[] = {
      // Reversed: from the typed minimum down to the typed maximum.
      {3, -3, {" 3.000", " 1.800", " 0.600", "-0.600", "-1.800", "-3.000"}},
      // Equal bounds: a flat row of equal values.
      {2, 2, {" 2.000", " 2.000", " 2.000", " 2.000", " 2.000", " 2.000"}},
      // A step below single-precision resolution: the value cannot move, and
      // the loop still ends.
      {1e7f, 1e7f + 1, std::vector<std::string>(6, "10000000.000")},
  };
  for (const Case& c : cases) {
    set_up("u", "v", "u", "v", "0", 5, 5);
    ScratchDir dir;
    const std::vector<std::string> lines =
        crlf_lines(write_to(dir / "grid.qmz", c.min1, c.max1, -1, 1, 2, 3));
    ASSERT_EQ(lines.size(), 1u + 36 + 1 + 72) << c.min1;
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(lines[1 + i].substr(0, c.first_row[i].size()), c.first_row[i]) << c.min1;
    }
    expect_scene_loads(dir / "grid.qmz", 6, 6, 2, 3);
  }
}

TEST(SettleSubdivisions, RangeAndGridLimits) {
  const struct {
    int16_t in1, in2, out1, out2;
  } cases[] = {
      {5, 5, 5, 5},
      {500, 5, 500, 5},
      {4, 501, 30, 30},
      {-1, 0, 30, 30},
      {180, 180, 180, 180},  // 181 x 181 = 32761 points, the largest square
                             // grid
      {180, 181, 180, 180},  // one beyond it: 181 x 182 = 32942
      {181, 180, 181, 179},  // 182 x 180 = 32760
      {500, 500, 500, 64},   // 501 x 65 = 32565
      {5, 500, 5, 500},      // 6 x 501 = 3006
  };
  for (const auto& c : cases) {
    int16_t s1 = c.in1, s2 = c.in2;
    settle_subdivisions(s1, s2);
    EXPECT_EQ(s1, c.out1) << c.in1 << " x " << c.in2;
    EXPECT_EQ(s2, c.out2) << c.in1 << " x " << c.in2;
    EXPECT_LE((s1 + 1) * (s2 + 1), kMaxGridPoints);
  }
}

TEST(WriteSurface, LargestGridAndOneBeyond) {
  for (int16_t subdiv2 : {180, 181}) {
    set_up("u", "v", "u", "v", "u*v", 180, subdiv2);
    ScratchDir dir;
    const std::vector<std::string> lines =
        crlf_lines(write_to(dir / "big.qmz", -1, 1, -1, 1, 9, 12));
    ASSERT_EQ(lines.size(), 1u + 32761 + 1 + 65522) << subdiv2;
    EXPECT_EQ(lines[0], "32761");
    EXPECT_EQ(lines[32762], "65522");
    EXPECT_EQ(lines.back(), "32761 12");
    expect_scene_loads(dir / "big.qmz", 181, 181, 9, 12);
  }
}

TEST(WriteSurface, ValuesThatAreNotFiniteFloatsAreWrittenAsZero) {
  const struct {
    const char* expression;
    const char* written;
  } cases[] = {
      {"exp(1000)", " 0.000"},   // +infinity
      {"-exp(1000)", " 0.000"},  // -infinity
      {"10^39", " 0.000"},       // finite double, beyond single precision
      {"ln(0)", " 0.000"},       // -infinity from the library
      {"3*10^38", "299999990408570773951968782307519627264.000"},  // still a float
      {"1/0", " 0.000"},                                           // a failed evaluation gives 0
  };
  for (const auto& c : cases) {
    set_up("u", "v", c.expression, "u", "v", 5, 5);
    ScratchDir dir;
    const std::vector<std::string> lines =
        crlf_lines(write_to(dir / "odd.qmz", -1, 1, -1, 1, 4, 8));
    ASSERT_EQ(lines.size(), 110u) << c.expression;
    EXPECT_EQ(lines[1].substr(0, lines[1].find(' ', 1)), c.written) << c.expression;
    expect_scene_loads(dir / "odd.qmz", 6, 6, 4, 8);
  }
}

TEST(Eval, ValuesEnterTheExpressionWithSixDecimals) {
  set_up("u", "v", "u*1000000", "v*1000000", "u-v", 5, 5);
  EXPECT_NEAR(eval_f1(plan, 0.1234567f, 0), 123457.0, 0.01);  // (0.123457)
  EXPECT_DOUBLE_EQ(eval_f2(plan, 0, -2.5f), -2500000.0);      // (-2.500000)
  EXPECT_NEAR(eval_f3(plan, 1.5f, -2.0f), 3.5, 1e-12);
  // The expressions themselves are left as they were.
  EXPECT_STREQ(plan.f1, "U*1000000");
}

TEST(Eval, VariablesAreWholeWordsAndTheCopyGrowsPastThreeHundred) {
  // Over 100 occurrences: the working copy grows to over 1100 characters.
  std::string sum = "t";
  for (int i = 0; i < 140; ++i) sum += "+t";
  set_up("t", "tt", sum.c_str(), "tt*2+t", "sin(t)", 5, 5);
  EXPECT_NEAR(eval_f1(plan, 0.5f, 7), 141 * 0.5, 1e-9);
  EXPECT_NEAR(eval_f2(plan, 0.5f, 7), 14.5, 1e-9);
  EXPECT_NEAR(eval_f3(plan, 1, 7), std::sin(1.0), 1e-6);
}

TEST(Eval, VariableNamedLikeAConstantIsTheConstant) {
  set_up("pi", "y", "pi", "y", "0", 5, 5);
  EXPECT_NEAR(eval_f1(plan, 7, 0), 3.14159265358979, 1e-6);
  EXPECT_NEAR(eval_f2(plan, 7, 2), 2.0, 1e-9);
}

TEST(WriteSurface, WriteFailureIsReported) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  set_up("u", "v", "u", "v", "0", 180, 180);
  plan.min1 = plan.min2 = -1;
  plan.max1 = plan.max2 = 1;
  // The buffer fills long before 32761 points have been written.
  EXPECT_FALSE(write_surface(plan, full));
  std::fclose(full);
}

}  // namespace

namespace {

// The file as the text path makes it: every value by substituting the
// variables into the text and evaluating it (eval_f1..3, in that order, so
// that expr_error carries over as it does in write_surface), every line by
// snprintf. write_surface must give these bytes exactly.
std::string text_path_file() {
  int16_t subdiv1 = plan.subdiv1, subdiv2 = plan.subdiv2;
  settle_subdivisions(subdiv1, subdiv2);
  const float du = to_float32((static_cast<double>(plan.max1) - plan.min1) / subdiv1);
  const float dv = to_float32((static_cast<double>(plan.max2) - plan.min2) / subdiv2);
  const int columns = subdiv1 + 1, rows = subdiv2 + 1, points = columns * rows;
  auto writable = [](double value) { return fits_float32(value) ? value : 0.0; };
  std::string bytes;
  char line[200];
  bytes += std::to_string(points) + "\r\n";
  float v = plan.min2;
  for (int j = 0; j < rows; ++j) {
    float u = plan.min1;
    for (int i = 0; i < columns; ++i) {
      const double x = eval_f1(plan, u, v);
      const double y = eval_f2(plan, u, v);
      const double z = eval_f3(plan, u, v);
      std::snprintf(line, sizeof line, "%6.3f %6.3f %6.3f\r\n", writable(x), writable(y),
                    writable(z));
      bytes += line;
      u = to_float32(static_cast<double>(u) + du);
    }
    v = to_float32(static_cast<double>(v) + dv);
  }
  bytes += std::to_string(2 * points) + "\r\n";
  for (int i = 1; i <= points; ++i) {
    bytes += std::to_string(i) + " " + std::to_string(i % columns == 1 ? 0 : plan.color1) + "\r\n";
  }
  for (int i = 1; i <= columns; ++i) {
    for (int j = 0; j < rows; ++j) {
      bytes +=
          std::to_string(i + j * columns) + " " + std::to_string(j == 0 ? 0 : plan.color2) + "\r\n";
    }
  }
  return bytes;
}

TEST(WriteSurface, FileIsThatOfTheTextPath) {
  // The compiled expressions against substituting and evaluating text, over
  // whole files: failures (division by zero, a negative base, a function
  // beyond its domain), factorials, huge and tiny values written with every
  // digit or as -0.000, values of 2^23 and beyond that are read as text,
  // and a working copy that passes 299 characters at some points only.
  struct Case {
    const char* var1;
    const char* var2;
    const char* f1;
    const char* f2;
    const char* f3;
    float min1, max1, min2, max2;
    int16_t subdiv;
  };
  const std::string long_sum = "x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x+x";
  const Case cases[] = {
      {"x", "y", "(2+cos(y))*cos(x)", "(2+cos(y))*sin(x)", "sin(x)*cos(y)", -3, 3, -3, 3, 180},
      {"u", "v", "1/u", "u^v", "sqrt(v)*ln(u)", -2, 2, -1.5f, 1.5f, 20},
      {"u", "v", "u!", "-u/1000000", "exp(v*40)", -3, 7, -30, 3, 24},
      {"x", "y", "x*x*x*x*x*x", "y/1000000000000", "x^y", -8388610, 8388610, -1e9f, 1e9f, 12},
      {"x", "y", long_sum.c_str(), "x-y", "y", -1e30f, 0.5f, 0, 1, 10},
      {"a", "b", "A*B-b", "tan(a)", "arcsin(b)", -1.2f, 1.2f, 1, -1, 30},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.f1) + " | " + c.f2 + " | " + c.f3);
    set_up(c.var1, c.var2, c.f1, c.f2, c.f3, c.subdiv, c.subdiv);
    plan.min1 = c.min1;
    plan.max1 = c.max1;
    plan.min2 = c.min2;
    plan.max2 = c.max2;
    expr_error = 0;
    const std::string want = text_path_file();
    const int16_t text_error = expr_error;
    expr_error = 0;
    const std::string got = write_to(dir / "s.qmz", c.min1, c.max1, c.min2, c.max2, 4, 8);
    EXPECT_EQ(expr_error, text_error);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the file differs from the text path's";
  }
}

}  // namespace
