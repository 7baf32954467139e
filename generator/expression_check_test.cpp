#include "generator/expression_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "generator/expression_eval.h"

namespace {

struct Checked {
  int16_t result;
  int16_t code;
  std::string text;
};

// Runs check_expression on a full-size buffer holding `typed`; expr_error
// starts at 99 so that a pass can be seen to leave it alone.
Checked check(const std::string& typed) {
  char buf[kExpressionSize];
  std::memset(buf, '#', sizeof buf);
  std::memcpy(buf, typed.c_str(), typed.size() + 1);
  expr_error = 99;
  const int16_t r = check_expression(buf);
  const Checked checked{r, expr_error, buf};

  // check_expression_at() is the same test, telling also where a refused
  // text failed: a position within the typed text, or -1.
  char again[kExpressionSize];
  std::memset(again, '#', sizeof again);
  std::memcpy(again, typed.c_str(), typed.size() + 1);
  expr_error = 99;
  int32_t position = -7;
  EXPECT_EQ(r, check_expression_at(again, &position)) << typed;
  EXPECT_EQ(checked.code, expr_error) << typed;
  EXPECT_EQ(checked.text, std::string(again)) << typed;
  if (r == 1) {
    EXPECT_EQ(-7, position) << typed;
  } else {
    EXPECT_GE(position, -1) << typed;
    EXPECT_LT(position, static_cast<int32_t>(typed.size())) << typed;
  }
  expr_error = checked.code;
  return checked;
}

struct Case {
  const char* typed;
  int16_t result;
  int16_t code;      // 99: untouched
  const char* text;  // the rewritten text, or null when not compared
};

void check_table(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case& k = cases[i];
    const Checked c = check(k.typed);
    EXPECT_EQ(c.result, k.result) << "\"" << k.typed << "\"";
    EXPECT_EQ(c.code, k.code) << "\"" << k.typed << "\"";
    if (k.text != nullptr) {
      EXPECT_EQ(c.text, k.text) << "\"" << k.typed << "\"";
    }
  }
}

TEST(CheckExpression, AcceptedAndRewritten) {
  const Case cases[] = {
      {" sen( x ) + 2*pi ", 1, 99, "SIN(X)+2*3.14159265358979323846"},
      {"ln(x)", 1, 99, "LOG(X)"},
      {"tg(x)", 1, 99, "TAN(X)"},
      {"arctg(x)", 1, 99, "ARCTAN(X)"},
      {"abs(x)", 1, 99, "FABS(X)"},
      {"quad(x)", 1, 99, "SQR(X)"},
      {"sinal(x)", 1, 99, "SIGN(X)"},
      {"arcsen(x)", 1, 99, "ARCSIN(X)"},
      {"senh(x)", 1, 99, "SINH(X)"},
      {"tgh(x)", 1, 99, "TANH(X)"},
      {"LOG(X)", 1, 99, "LOG(X)"},
      {"TAN(X)", 1, 99, "TAN(X)"},
      {"1,5*x", 1, 99, "1.5*X"},
      {"", 1, 99, ""},
      {"   ", 1, 99, ""},
      {"\tx\n+ 1", 1, 99, "X+1"},
      {"x^(-1)", 1, 99, "X^(-1)"},
      {"x)+(y", 1, 99, "X)+(Y"},
      {"2(3)", 1, 99, "2(3)"},
      {"sin", 1, 99, "SIN"},
      {"3!", 1, 99, "3!"},
      {"(x)!", 1, 99, "(X)!"},
      {"SIN()", 1, 99, "SIN()"},
      {"sen(x)+senh(x)", 1, 99, "SIN(X)+SINH(X)"},
      {"Pi*PI*pI", 1, 99, "3.14159265358979323846*3.14159265358979323846*3.14159265358979323846"},
      {"spin+pie", 1, 99, "SPIN+PIE"},  // pi only as a whole word
      {"sqrt(x)*exp(y)/cos(x)", 1, 99, "SQRT(X)*EXP(Y)/COS(X)"},
      {"int(x)+round(y)+sign(x)", 1, 99, "INT(X)+ROUND(Y)+SIGN(X)"},
      {"arcsin(x)+arccos(x)+arctan(x)", 1, 99, "ARCSIN(X)+ARCCOS(X)+ARCTAN(X)"},
      {"sinh(x)+cosh(x)+tanh(x)+fabs(x)", 1, 99, "SINH(X)+COSH(X)+TANH(X)+FABS(X)"},
      {"x_1*2", 1, 99, "X_1*2"},
      {"-x", 1, 99, "-X"},
      {"+x", 1, 99, "+X"},
      {"sen(x)!", 1, 99, "SIN(X)!"},
  };
  check_table(cases, std::size(cases));
}

TEST(CheckExpression, RejectedWithTheirCodes) {
  const Case cases[] = {
      {"*x", 0, 4, nullptr},
      {".5", 0, 4, nullptr},
      {"!x", 0, 4, nullptr},
      {",5", 0, 4, nullptr},
      {")x(", 0, 4, nullptr},
      {"^2", 0, 4, nullptr},
      {"/2", 0, 4, nullptr},
      {"x+", 0, 11, nullptr},
      {"5.", 0, 11, nullptr},
      {"5,", 0, 11, nullptr},
      {"x-", 0, 11, nullptr},
      {"x^", 0, 11, nullptr},
      {"sin(", 0, 11, nullptr},
      {"x/", 0, 11, nullptr},
      {"x*", 0, 11, nullptr},
      {"x$y", 0, 5, nullptr},
      {"x=1", 0, 5, nullptr},
      {"x\xe9", 0, 5, nullptr},
      {"x\r", 0, 5, nullptr},
      {"x#", 0, 5, nullptr},
      {"2#", 0, 3, nullptr},  // a digit followed by "#": the pair test at 0 comes first
      {"(x)y", 0, 3, nullptr},
      {"2x", 0, 3, nullptr},
      {"(x)(y)", 0, 3, nullptr},
      {"1.5e3", 0, 3, nullptr},
      {"0x1p3", 0, 3, nullptr},
      {"(x)2", 0, 3, nullptr},
      {"1,5e", 0, 3, nullptr},
      {"x^-1", 0, 10, nullptr},
      {"x*-2", 0, 10, nullptr},
      {"x--1", 0, 10, nullptr},
      {"x+ +1", 0, 10, nullptr},  // blanks go first, then the pair meets
      {"(x", 0, 6, nullptr},
      {"x)", 0, 6, nullptr},
      {"((x)", 0, 6, nullptr},
      {"x(2)", 0, 7, nullptr},
      {"log10(x)", 0, 7, nullptr},
      {"foo(x)", 0, 7, nullptr},
      {"sin(x)*cot(x)", 0, 7, nullptr},
      {"2*_A(1)", 0, 7, nullptr},
  };
  check_table(cases, std::size(cases));
}

// The first failing test decides: first and last character before all the
// others, then the positions from left to right with their four tests in
// order, then the brackets, then the names.
TEST(CheckExpression, OrderOfTheTests) {
  const Case cases[] = {
      {"*x$", 0, 4, nullptr},      // first character before the last
      {"x$+", 0, 11, nullptr},     // last character before invalid characters
      {"$x)y", 0, 5, nullptr},     // position 0 before position 2
      {"x$)y", 0, 5, nullptr},     // "$" at 1 before ")y" at 2
      {"x)$", 0, 3, nullptr},      // ")$" at 1 before "$" itself at 2
      {"(x)y$z", 0, 3, nullptr},   // ")y" at 2 before "$" at 4
      {"2x^-1", 0, 3, nullptr},    // position 0 before position 2
      {"x^-y$", 0, 10, nullptr},   // operator pair at 1 before "$" at 4
      {"x^-(y", 0, 10, nullptr},   // any character test before the brackets
      {"(foo(x)", 0, 6, nullptr},  // brackets before names
      {"foo(x)", 0, 7, nullptr},
  };
  check_table(cases, std::size(cases));
}

TEST(CheckExpression, AFailedCheckLeavesThePartlyRewrittenText) {
  const Checked c = check("ln(x) + foo(1,5)");
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(c.code, 7);
  EXPECT_EQ(c.text, "LOG(X)+FOO(1.5)");
  const Checked d = check("x + $");
  EXPECT_EQ(d.code, 5);
  EXPECT_EQ(d.text, "X+$");
}

TEST(CheckFunctionNames, OnlyNamesDirectlyBeforeABracket) {
  struct Row {
    const char* text;
    int16_t result;
  } rows[] = {
      {"2*SIN(X)", 1},
      {"X(2)", 0},
      {"2(3)", 1},
      {"LOG10(X)", 0},
      {"SIN", 1},
      {"X)+(Y", 1},
      {"", 1},
      {"SINH(COSH(X))", 1},
      {"SIN(X)+Q(1)", 0},
      {"A_B(X)", 0},
      {"A_SIN(X)", 1},
      {"3SIN(X)", 1},
      {"SIN.(X)", 1},
      {"SQRT(2)*SQR(3)", 1},
      {"sin(X)", 1},  // lower case is neither name nor
                      // skipped: never examined
                      // {"((1))", 1},
      {"X!(1)", 1},
      {"=SIN(1)", 1},
      {"ARCSINH(1)", 0},
      {"!", 1},
  };
  for (const Row& r : rows) EXPECT_EQ(check_function_names(r.text), r.result) << r.text;
}

TEST(CheckExpression, Code12ForTextsThatDoNotFit) {
  // 299 characters as typed pass.
  std::string longest = "1";
  while (longest.size() < 299) longest += "+1";
  ASSERT_EQ(longest.size(), 299u);
  EXPECT_EQ(check(longest).result, 1);

  // A buffer filled to the last byte, with no terminator inside it, was cut
  // when read: too long. Nothing beyond the buffer is read.
  char full[kExpressionSize];
  std::memset(full, '1', sizeof full);
  expr_error = 0;
  EXPECT_EQ(check_expression(full), 0);
  EXPECT_EQ(expr_error, 12);

  // Each "pi" grows by 20. 13 of them joined by "+" are 38 characters typed
  // and 298 once rewritten.
  std::string pis = "pi";
  for (int i = 1; i < 13; ++i) pis += "+pi";
  const Checked fits = check("-" + pis);  // 299 once rewritten
  EXPECT_EQ(fits.result, 1);
  EXPECT_EQ(fits.text.size(), 299u);
  const Checked over = check("1+" + pis);  // 300 once rewritten
  EXPECT_EQ(over.result, 0);
  EXPECT_EQ(over.code, 12);

  // Other names grow by one: "ln" -> "LOG".
  std::string logs = "ln(x)";
  while (logs.size() + 6 <= 299) logs += "+ln(x)";
  ASSERT_EQ(logs.size(), 299u);  // 50 calls: 50 characters longer once rewritten
  EXPECT_EQ(check(logs).code, 12);

  // Names that shrink make room again: only the final length counts. With
  // 12 pi (275 characters rewritten) and three "*quad(1)", the text is 300
  // characters long after the pi step and 297 at the end.
  std::string twelve = "pi";
  for (int i = 1; i < 12; ++i) twelve += "+pi";
  const Checked shrunk = check("-" + twelve + "*quad(1)*quad(1)*quad(1)");
  EXPECT_EQ(shrunk.result, 1);
  EXPECT_EQ(shrunk.text.size(), 297u);
  EXPECT_EQ(check("-" + twelve + "*quad(1)*quad(1)*quad(1)*7").result, 1);  // 299 at the end
  EXPECT_EQ(check("-" + twelve + "*quad(1)*quad(1)*quad(1)*77").code, 12);  // 300 at the end

  // A length failure comes after the character and bracket tests, before
  // the names.
  EXPECT_EQ(check("(1+" + pis).code, 6);
  EXPECT_EQ(check("foo(1)+" + pis).code, 12);
}

TEST(CheckExpression, PassedTextsEvaluate) {
  struct Row {
    const char* typed;
    double value;
  } rows[] = {
      {"2 - 3 - 4", -5},   {"1,5 * 2", 3},     {"quad(3)", 9},
      {"sinal(-0,1)", -1}, {"abs(-2,5)", 2.5}, {"ln(1)", 0},
      {"2^3^2", 512},      {"-2^2", -4},       {"", 0},
  };
  for (const Row& r : rows) {
    char buf[kExpressionSize];
    std::snprintf(buf, sizeof buf, "%s", r.typed);
    ASSERT_EQ(check_expression(buf), 1) << r.typed;
    EXPECT_EQ(expr_evaluate(buf), r.value) << r.typed;
  }
}

}  // namespace
