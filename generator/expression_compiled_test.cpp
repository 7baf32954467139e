#include "generator/expression_compiled.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "generator/expression_check.h"
#include "generator/expression_eval.h"
#include "generator/expression_text.h"

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Points where the six-decimal text is awkward: signs of zero, values that
// print as zero, ties of the sixth decimal, the end of exact fractions
// (2^23), whole numbers of 39 digits, infinities and NaN of both signs, the
// smallest divisor.
std::vector<float> awkward_values() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  return {0.0f,        -0.0f,      0.5f,       -1.25f,      3.0f,       -3.0f,       1e-7f,
          -1e-7f,      4.9e-7f,    5e-7f,      -5e-7f,      1e-8f,      -1e-8f,      1e-40f,
          -1e-40f,     1.0f / 128, 3.0f / 128, -5.0f / 128, 2.5f,       -2.5f,       0.1f,
          3.14159265f, 1234.5678f, 8388607.5f, -8388607.5f, 8388608.0f, -8388609.0f, 1e10f,
          -3e15f,      FLT_MAX,    -FLT_MAX,   inf,         -inf,       nan,         -nan,
          1e-3f,       999999.99f, 0.9999995f, -0.9999995f, 33.0f,      35.0f,       -40000.0f};
}

struct Outcome {
  double value;
  int16_t code;
};

// Both paths from the same code before the call: the code after it is part
// of the result (it is never reset, only overwritten by a failing step).
void expect_same(const CompiledExpression& compiled, const char* text, const char* var1,
                 const char* var2, float u, float v, int16_t before) {
  expr_error = before;
  const double want = CompiledExpression::evaluate_substituted(text, var1, var2, u, v);
  const int16_t want_code = expr_error;
  expr_error = before;
  const double got = compiled.evaluate(u, v);
  const int16_t got_code = expr_error;
  ASSERT_TRUE(same_bits(got, want)) << text << " at " << var1 << "=" << u << ", " << var2 << "="
                                    << v << ": " << got << " instead of " << want;
  ASSERT_EQ(got_code, want_code) << text << " at " << u << ", " << v;
}

void expect_same_everywhere(const char* text, const char* var1, const char* var2,
                            const std::vector<float>& values) {
  const CompiledExpression compiled = expr_compile(text, var1, var2);
  int16_t before = 0;
  for (const float u : values) {
    for (const float v : values) {
      expect_same(compiled, text, var1, var2, u, v, before);
      before = static_cast<int16_t>((before + 5) % 13);
    }
  }
}

// Expressions as the dialogue hands them over (checked and normalised), and
// a few the checker would refuse, which the compiled form must read alike.
const char* const kExpressions[] = {
    "SIN(X)*COS(Y)",
    "(3+COS(Y))*COS(X)",
    "2*SIN(X)*SIN(Y)",
    "SQRT(X^2+Y^2)*EXP(-(X^2+Y^2)/4)",
    "X",
    "-X",
    "--X",
    "+X",
    "X-Y-1",
    "X/Y/2",
    "X^Y",
    "X^2^Y",
    "-X^2",
    "X^0.5",
    "X^(-1)",
    "1/X",
    "1/(X-Y)",
    "X/0",
    "2^0.5/0+X",
    "SIN()+X",
    "X*SIN()",
    "SIN(X)!",
    "X!",
    "Y!!",
    "(X)!+2!",
    "2(X)",
    "2.5(X)+Y",
    "X(2)",
    "SQR(X)",
    "ROUND(X)+INT(Y)+SIGN(X*Y)",
    "FABS(X)-LOG(Y)",
    "ARCSIN(X)+ARCCOS(Y)+ARCTAN(X/Y)",
    "SINH(X)*COSH(Y)/TANH(X)",
    "TAN(X)",
    "3.14159265358979323846*X",
    "X+0.0000001",
    "X*1000000-Y",
    "((((X))))",
    "SIN(COS(SIN(X)))",
    "X.5",
    "XX+X2+X",
    "SIN(X",
    "COS(",
    "x*y",
    "X^Y^X",
    "(X-Y)^(1/3)",
    "0*X/0",
    "1/SIGN(X)-1",
    "Y/(X-X)",
    "",
    "+",
    "-",
    "X-",
    "SIN(1)*2+X/3-4^Y",
    "1e5+X",
    "1E+Y",
    " X",
    "X )",
    "12345678901234567890*X",
    "2E(X)",
    "(X)2",
    "2.(X)",
    "0.5 X",
    "X^X^X",
    "-(X)!",
};

TEST(CompiledExpression, SameAsTheTextPathOnTheTable) {
  const std::vector<float> values = awkward_values();
  for (const char* text : kExpressions) {
    expect_same_everywhere(text, "X", "Y", values);
    expect_same_everywhere(text, "Y", "X", values);
  }
}

TEST(CompiledExpression, VariableNamesAsTheCommandLineGivesThem) {
  const std::vector<float> values = {0.5f,  -0.0f, -2.0f,
                                     1e-8f, 3e9f,  std::numeric_limits<float>::infinity()};
  struct Names {
    const char* var1;
    const char* var2;
  };
  const Names names[] = {{"x", "y"},     {"X", "X"}, {"X", ""},   {"", "Y"},    {"", ""},
                         {"SIN", "COS"}, {"u", "v"}, {"X", "1"},  {"X", "inf"}, {"X", "0.5"},
                         {"X", "-"},     {"X", "("}, {"X", "X)"}, {"A1", "B_2"}};
  const char* const texts[] = {"SIN(X)*COS(Y)+X/Y", "U^V-u",   "1+1",    "SIN(X)+COS(X)",
                               "A1*B_2-X",          "X*1+0.5", "X*(Y-1)"};
  for (const Names& n : names) {
    for (const char* text : texts) expect_same_everywhere(text, n.var1, n.var2, values);
  }
  // Null names are unused names.
  expect_same_everywhere("X+Y", nullptr, nullptr, values);
}

// Where the shape of the tree would depend on the values, the text is
// substituted and evaluated at each point instead.
TEST(CompiledExpression, FallsBackToTextWhereTheShapeDependsOnTheValues) {
  struct Row {
    const char* text;
    const char* var1;
    const char* var2;
    bool uses_text;
  } rows[] = {
      {"SIN(X)*COS(Y)", "X", "Y", false},
      {"X)+(Y", "X", "Y", true},  // brackets that do not pair
      {"X)-Y", "X", "Y", true},   // here "-" inside Y's value would split
      {"(X", "X", "Y", true},
      {"X+1", "X", "1", true},      // "1" could be found inside X's value
      {"X+INF", "X", "INF", true},  // so could "inf" for an infinite X
      {"Y+1", "X", "1", false},     // no X, so no value for "1" to be found in
      {"X+Y", "X", "Y(", true},
      {"X+\x01", "X", "Y", true},  // the marks the stand-ins use
  };
  const std::vector<float> values = {0.5f,
                                     -0.5f,
                                     -0.0f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     1.0f};
  for (const Row& r : rows) {
    const CompiledExpression c = expr_compile(r.text, r.var1, r.var2);
    EXPECT_EQ(c.uses_text(), r.uses_text) << r.text;
    expect_same_everywhere(r.text, r.var1, r.var2, values);
  }
  // The case that makes the fallback needed: inside a negative value the
  // "-" meets the operator search at depth 0 and splits there.
  expr_error = 0;
  EXPECT_EQ(CompiledExpression::evaluate_substituted("X)-Y", "X", "Y", 1.0f, 2.0f), 0.0);
  EXPECT_EQ(CompiledExpression::evaluate_substituted("X)-Y", "X", "Y", 1.0f, -2.0f), -2.0);
}

// A substituted text beyond 32767 characters fails with code 8 and 0 in the
// text path, and so in the compiled form, at exactly the same points.
TEST(CompiledExpression, OverlongSubstitutedTextFailsAtTheSamePoints) {
  std::string text = "X";
  for (int i = 0; i < 700; ++i) text += "+X";  // 701 values, 700 "+"
  // 700 + 701 * length: beyond 32767 once a value text passes 45 characters.
  const CompiledExpression c = expr_compile(text.c_str(), "X", "Y");
  ASSERT_FALSE(c.uses_text());
  const float values[] = {1.0f,   -1.0f, 1e34f,  -1e34f, 1e35f,  -1e35f,  1e36f,
                          -1e36f, 1e37f, -1e37f, 1e38f,  -1e38f, FLT_MAX, -FLT_MAX};
  for (const float u : values) {
    char value_text[64];
    const size_t length =
        700 + 701 * static_cast<size_t>(std::snprintf(value_text, sizeof value_text, "(%f)",
                                                      static_cast<double>(u)));
    expr_error = 0;
    const double got = c.evaluate(u, 0.0f);
    if (length > 32767) {
      EXPECT_EQ(expr_error, kExprOutOfMemory) << u;
      EXPECT_TRUE(same_bits(got, 0.0)) << u;
    } else {
      EXPECT_EQ(expr_error, 0) << u;
    }
    expect_same(c, text.c_str(), "X", "Y", u, 0.0f, 3);
  }
}

// The six-decimal reading of a float, over many bit patterns of all sizes.
TEST(CompiledExpression, ValueReadsAsItsSixDecimalText) {
  std::mt19937 rng(20261213);
  std::vector<float> values = awkward_values();
  for (int i = 0; i < 200000; ++i) {
    uint32_t bits = static_cast<uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    values.push_back(f);
    // Mostly the range sampled in practice.
    values.push_back(static_cast<float>(
        std::ldexp(static_cast<double>(rng() % 2000000) - 1e6, -static_cast<int>(rng() % 30))));
  }
  for (const float f : values) {
    char text[64];
    std::snprintf(text, sizeof text, "(%f)", static_cast<double>(f));
    const double want = expr_evaluate(text);
    const double got = CompiledExpression::value_as_read(f);
    ASSERT_TRUE(same_bits(got, want)) << f << ": " << got << " instead of " << want;
  }
}

// Random expressions of the grammar, with both variables, at random and
// awkward points.
TEST(CompiledExpression, SameAsTheTextPathOnRandomExpressions) {
  std::mt19937 rng(15);
  const char* const atoms[] = {"X", "Y", "2", "0.5", "0", "1e3", "3.25", "X", "Y", "(X)"};
  const char* const functions[] = {"SIN(", "SQRT(", "LOG(", "ROUND(", "SIGN(", "EXP(", "SQR("};
  const char ops[] = "+-*/^";
  std::vector<float> values = awkward_values();
  for (int i = 0; i < 600; ++i) {
    std::string text;
    const int terms = 1 + static_cast<int>(rng() % 6);
    for (int t = 0; t < terms; ++t) {
      if (t > 0) text += ops[rng() % 5];
      if (rng() % 4 == 0) text += '-';
      const bool call = rng() % 3 == 0;
      if (call) text += functions[rng() % 7];
      text += atoms[rng() % 10];
      if (rng() % 3 == 0) {
        text += ops[rng() % 5];
        text += atoms[rng() % 10];
      }
      if (call) text += ')';
      if (rng() % 8 == 0) text += '!';
    }
    const CompiledExpression c = expr_compile(text.c_str(), "X", "Y");
    ASSERT_FALSE(c.uses_text()) << text;
    for (int k = 0; k < 40; ++k) {
      const float u = values[rng() % values.size()];
      const float v = values[rng() % values.size()];
      expect_same(c, text.c_str(), "X", "Y", u, v, static_cast<int16_t>(rng() % 13));
    }
  }
}

// What the dialogue accepts is compiled without the text path.
TEST(CompiledExpression, CheckedExpressionsNeedNoText) {
  const char* const typed[] = {"sen(x)*cos(y)", "sqrt(x^2+y^2)",    "abs(x)^0,5 - pi",
                               "tg(x)!",        "sinal(x)*quad(y)", "ln(x+y)/arctg(y)"};
  for (const char* t : typed) {
    char text[kExpressionSize];
    std::snprintf(text, sizeof text, "%s", t);
    ASSERT_EQ(check_expression(text), 1) << t;
    EXPECT_FALSE(expr_compile(text, "x", "y").uses_text()) << t;
    expect_same_everywhere(text, "x", "y", awkward_values());
  }
}

}  // namespace
