/*
 * Tests expr_evaluate against fixed expected values, against the plain reference reading and
 * against the compiled form, comparing values bit for bit and comparing the error code. run copies
 * a text, clears expr_error and evaluates the copy; check_table passes each Case through all three
 * paths. Tables cover precedence, signs, brackets, negative powers, the division limit,
 * factorials, functions, number reading, non-finite values, messages and long texts. A random
 * generator and random byte strings then compare the fast path with the reference over many texts.
 */
#include "generator/expression_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "generator/expression_compiled.h"
#include "generator/expression_reference.h"
#include "generator/expression_text.h"

namespace {

struct Outcome {
  double value;
  int16_t code;
};

// Evaluates a copy of `text` with the given evaluator, starting from code 0.
Outcome run(double (*evaluate)(char*), const std::string& text) {
  // The evaluator rewrites its text in place, so each run gets its own zero-terminated copy and
  // the caller's string stays intact for the next evaluator.
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  // The evaluator never resets expr_error, so clearing it here makes the returned code the result
  // of this evaluation alone.
  expr_error = 0;
  const double v = evaluate(buf.data());
  return {v, expr_error};
}

bool same_bits(double a, double b) {
  // Any two NaNs count as equal whatever their sign or payload; all other values must match in
  // every bit, so 0.0 and -0.0 differ, which the "-" rows rely on.
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Case {
  const char* text;
  double value;
  int16_t code;
};

// Every row is checked through both the fast evaluator and the plain
// reference reading, value bit for bit and code.
void check_table(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case& k = cases[i];
    const Outcome fast = run(expr_evaluate, k.text);
    const Outcome ref = run(expr_evaluate_reference, k.text);
    EXPECT_TRUE(same_bits(fast.value, k.value))
        << k.text << ": got " << fast.value << ", expected " << k.value;
    EXPECT_EQ(fast.code, k.code) << k.text;
    EXPECT_TRUE(same_bits(ref.value, k.value))
        << k.text << " (reference): got " << ref.value << ", expected " << k.value;
    EXPECT_EQ(ref.code, k.code) << k.text << " (reference)";
    // The compiled form, whose parts without variables are worked out once,
    // must leave the same value and code at every evaluation.
    const CompiledExpression compiled = expr_compile(k.text, "U", "V");
    // Evaluating twice checks that anything worked out once is reproduced with the same code on a
    // later call, after expr_error has been cleared again.
    for (int round = 0; round < 2; ++round) {
      expr_error = 0;
      const double c = compiled.evaluate(0.5f, -2.0f);
      EXPECT_TRUE(same_bits(c, k.value)) << k.text << " (compiled): got " << c;
      EXPECT_EQ(expr_error, k.code) << k.text << " (compiled)";
    }
  }
}

// The float 1e-8f widened to double, which is not exactly 1e-8, so the expected quotients use the
// same divisor the evaluator sees.
const double kMinDivisor = static_cast<double>(1e-8f);

// 34!, the largest factorial below the single-precision limit, with the
// product rounded to single precision at each step (float arithmetic here).
float factorial34() {
  float r = 1.0f;
  // Multiplying in float rounds the product at every step, as expr_factorial does with to_float32;
  // one more factor, 35, goes past FLT_MAX.
  for (int n = 34; n >= 2; --n) r = r * static_cast<float>(n);
  return r;
}

TEST(ExprEvaluate, PrecedenceAndGrouping) {
  // The split position decides grouping: "2^3^2" splits at the first "^" and reads 2^(3^2) = 512,
  // while "2-3-4" splits at the last "-" and gives (2-3)-4 = -5.
  const Case cases[] = {
      {"2+3*4", 14, 0},
      {"2*3+4", 10, 0},
      {"2-3-4", -5, 0},
      {"2+3-4", 1, 0},
      {"2-3+4", 3, 0},
      {"8/2/2", 2, 0},
      {"8/2*2", 8, 0},
      {"2*3/4", 1.5, 0},
      {"2^3^2", 512, 0},
      {"2*3^2", 18, 0},
      {"2^3*2", 16, 0},
      {"(2+3)*4", 20, 0},
      {"((2))", 2, 0},
      {"((2+3))", 5, 0},
      {"(1)+(2)", 3, 0},
      {"(2)*(3)+(4)", 10, 0},
      {"10-(2-3)", 11, 0},
      {"2*(3+4)*5", 70, 0},
      {"1-2*3-4", -9, 0},
      {"12/4^2", 0.75, 0},
      {"0.1+0.2", static_cast<double>(0.1f) + static_cast<double>(0.2f), 0},
  };
  check_table(cases, std::size(cases));
}

TEST(ExprEvaluate, SignsAndLeadingOperators) {
  // A leading sign is split off at position 0, so "-2^2" is -(2^2) = -4. A lone "-" negates an
  // empty operand and gives -0.0.
  const Case cases[] = {
      {"-2^2", -4, 0},
      {"-2*3", -6, 0},
      {"-2-3", -5, 0},
      {"-2+3", 1, 0},
      {"+2-3", -1, 0},
      {"+2+3", 5, 0},
      {"-(0.500000)", -0.5, 0},
      {"(-0.500000)^2", 0.25, 0},
      {"2*(-3)", -6, 0},
      {"2^(-1)", 0.5, 0},
      {"-(-(3))", 3, 0},
      {"-", -0.0, 0},
      {"+", 0, 0},
      {"2-", 2, 0},
      // The checker refuses an operator directly before a sign, because the
      // last "-" is taken: 2*-3 is (2*) - 3 and 2^-1 is (2^) - 1.
      {"2*-3", -3, 0},
      {"2^-1", 0, 0},
      {"(-2)^-1", 0, 0},
      {"*3", 0, 0},  // an operator at the start that is no sign: no number
  };
  check_table(cases, std::size(cases));
}

TEST(ExprEvaluate, BracketsAndEmptyTexts) {
  // Texts with nothing to read give 0 without a code. "3(4)" gives 3, while "(3)(4)" gives 0.
  const Case cases[] = {
      {"", 0, 0},      {"()", 0, 0},     {"(())", 0, 0},
      {"2*()", 0, 0},  {"(1+2", 0, 0},  // no partner: read as a number, none there
      {"X)+(Y", 0, 0}, {"(3)(4)", 0, 0}, {"3(4)", 3, 0},
  };
  check_table(cases, std::size(cases));
}

TEST(ExprEvaluate, PowersOfNegativeBases) {
  // "(-2)^(-1)" has a whole, odd exponent, so pow(2,-1) = 0.5 is negated to -0.5. "(-8)^(1/3)" has
  // a fractional exponent and gives 0 with code 2.
  const Case cases[] = {
      {"(-2)^3", -8, 0},      {"(-2)^2", 4, 0},       {"(-2)^(-1)", -0.5, 0},
      {"(-2)^(-2)", 0.25, 0}, {"(-8)^(1/3)", 0, 2},   {"(-2)^0.5", 0, 2},
      {"0^2", 0, 0},          {"0^0", 1, 0},          {"2^0.5", std::sqrt(2.0), 0},
      {"(-2)^0", 1, 0},       {"(-8)^(1/3)+5", 5, 2},  // the 0 goes on into the sum
  };
  check_table(cases, std::size(cases));
}

TEST(ExprEvaluate, DivisionLimitsAroundMinDivisor) {
  // The divisor is rounded to single precision before the check. 0.00000001 rounds to min_divisor
  // itself and divides; 0.000000009 becomes a float below it and fails with code 1.
  const Case cases[] = {
      {"1/0", 0, 1},
      {"1/0+5", 5, 1},
      {"1/0.00000001", 1.0 / kMinDivisor, 0},  // rounds to exactly min_divisor
      {"1/(-0.00000001)", -1.0 / kMinDivisor, 0},
      {"1/0.000000009", 0, 1},
      {"1/(-0.000000009)", 0, 1},
      // Halfway between min_divisor and the next float below it lies
      // 9.99999949513608e-09: the operand is rounded to single first.
      {"1/0.0000000099999995", 1.0 / kMinDivisor, 0},
      {"1/0.0000000099999994", 0, 1},
      {"0/2", 0, 0},
      {"7/2", 3.5, 0},
  };
  check_table(cases, std::size(cases));
}

TEST(ExprEvaluate, Factorials) {
  // SQR(2)!! is (4!)! = 24!, its product rounded to single precision at each step.
  float r = 1.0f;
  for (int n = 24; n >= 2; --n) r = static_cast<float>(static_cast<double>(n) * r);
  // Only the integer part counts: "3.7!" is 3! = 6, and "(-3)!" has n below 2, so it gives 1. In
  // "-3!" the sign is split first, giving -(3!) = -6. A bare "!" is the factorial of an empty 0,
  // which is 1.
  const Case cases[] = {
      {"3!", 6, 0},
      {"3.7!", 6, 0},
      {"0!", 1, 0},
      {"1!", 1, 0},
      {"(-3)!", 1, 0},
      {"-3!", -6, 0},
      {"2^3!", 64, 0},
      {"3!!", 720, 0},
      {"(1+2)!", 6, 0},
      {"10!", 3628800, 0},
      {"13!", static_cast<double>(6227020800.0f), 0},
      {"!", 1, 0},
      {"SIN(0)!", 1, 0},
      {"COS(0)!", 1, 0},
      {"SQR(3)!", 362880, 0},
      {"SQR(2)!!", static_cast<double>(r), 0},
  };
  check_table(cases, std::size(cases));
}

TEST(ExprEvaluate, FunctionsAndTheirRoundings) {
  // INT rounds toward minus infinity and ROUND sends halves upward: INT(-2.5) is -3 and
  // ROUND(-2.5) is -2. SIGN gives 1 for 0 and for -0.
  const Case cases[] = {
      {"INT(-2.5)", -3, 0},
      {"INT(2.5)", 2, 0},
      {"INT(-3)", -3, 0},
      {"ROUND(2.5)", 3, 0},
      {"ROUND(-2.5)", -2, 0},
      {"ROUND(-2.6)", -3, 0},
      {"ROUND(2.4)", 2, 0},
      {"ROUND(0.49999999)", 1, 0},  // 0.5 once in single precision
      {"SIGN(0)", 1, 0},
      {"SIGN(-0.1)", -1, 0},
      {"SIGN(5)", 1, 0},
      {"SIGN(-0.00000000000000000000000000000000000000000000001)", 1, 0},  // rounds to -0
      {"SQR(3)", 9, 0},
      {"SQR((3))", 9, 0},
      {"SQR(1+2)", 9, 0},
      {"SQR(0.1)", static_cast<double>(0.1f) * static_cast<double>(0.1f), 0},
      {"SQRT(16)", 4, 0},
      {"LOG(1)", 0, 0},
      {"EXP(1)", std::exp(1.0), 0},
      {"SIN(0.5)", std::sin(0.5), 0},
      {"COS(0.5)", std::cos(0.5), 0},
      {"TAN(0.5)", std::tan(0.5), 0},
      {"ARCSIN(0.5)", std::asin(0.5), 0},
      {"ARCCOS(0.5)", std::acos(0.5), 0},
      {"ARCTAN(0.5)", std::atan(0.5), 0},
      {"SINH(0.5)", std::sinh(0.5), 0},
      {"COSH(0.5)", std::cosh(0.5), 0},
      {"TANH(0.5)", std::tanh(0.5), 0},
      {"FABS(-2.5)", 2.5, 0},
      {"SIN(0.1)", std::sin(0.1), 0},  // the argument is not rounded to single
      {"SIN((0.500000))*COS((1.250000))",
       static_cast<double>(static_cast<float>(std::sin(0.5))) *
           static_cast<double>(static_cast<float>(std::cos(1.25))),
       0},
      {"SIN(1)+7", static_cast<double>(static_cast<float>(std::sin(1.0))) + 7.0, 0},
      {"SIN(0)3", 0, 0},  // what follows the call's bracket is not read
      {"SIN(", 0, 0},     // no partner: the argument is the empty text
      {"COS(", 1, 0},
      {"SINH(0)", 0, 0},   // SINH( is not taken for SIN(
      {"SQRT(4)", 2, 0},   // nor SQRT( for SQR(
      {"sin(0.5)", 0, 0},  // names are upper case here; lower case is no name
      {"LOG10(1)", 0, 0},
  };
  check_table(cases, std::size(cases));
}

TEST(ExprEvaluate, EmptyArgumentGivesZeroWithCode9) {
  // Code 9 comes from an empty argument, and its 0 still takes part in what follows: "SIN()+2"
  // gives 2 and "-SIN()" gives -0.0.
  const Case cases[] = {
      {"SIN()", 0, 9}, {"SQRT()", 0, 9}, {"SIN()+2", 2, 9}, {"2*COS()", 0, 9}, {"-SIN()", -0.0, 9},
  };
  check_table(cases, std::size(cases));
}

TEST(ExprEvaluate, NumbersAreDecimalOnly) {
  // Only decimal digits, a point and an exponent are read. Letters, hexadecimal, INF and NAN give
  // 0, and "2.5.3" stops reading at the second point.
  const Case cases[] = {
      {"2.5", 2.5, 0},
      {".5", 0.5, 0},
      {"5.", 5, 0},
      {"007", 7, 0},
      {"Z", 0, 0},
      {"X2", 0, 0},
      {"0X1P3", 0, 0},
      {"INF", 0, 0},
      {"NAN", 0, 0},
      {"2.5.3", 2.5, 0},
      {"1E3", 1000, 0},
      {"1E", 1, 0},
      {"2E+3", 5, 0},  // the "+" splits first: "2E" is 2, "3" is 3
      {"3.14159265358979323846", 3.14159265358979323846, 0},
      {"0.500000", 0.5, 0},
      {"123456789012345678901234567890", 123456789012345678901234567890.0, 0},
      {"0.00000000000000000000000000001", 1e-29, 0},
  };
  check_table(cases, std::size(cases));
}

TEST(ExprEvaluate, CodeIsOverwrittenByEachFailureAndNeverReset) {
  // Both operands fail: 1/0 sets code 1, then (-2)^0.5 overwrites it with 2, and the sum of their
  // zeros is 0.
  char a[] = "1/0+(-2)^0.5";
  expr_error = 0;
  EXPECT_EQ(expr_evaluate(a), 0.0);
  EXPECT_EQ(expr_error, 2);  // the right operand fails last
  char b[] = "2+3";
  EXPECT_EQ(expr_evaluate(b), 5.0);
  EXPECT_EQ(expr_error, 2);  // a success leaves it alone
}

// Values beyond single precision, and operations without a defined value.
// 10^30*10^30 is 1e60: fine as a result, an infinity once used as an operand.
TEST(ExprEvaluateNonFinite, FollowIeeeArithmetic) {
  const double inf = INFINITY;
  // 1e60 is kept in double as a final result, but rounding it to single as an operand of "+" makes
  // it infinite, so "10^30*10^30+1" gives inf.
  const Case cases[] = {
      {"10^30*10^30", static_cast<double>(1e30f) * static_cast<double>(1e30f), 0},
      {"10^30*10^30+1", inf, 0},
      {"-10^30*10^30", -static_cast<double>(1e30f) * static_cast<double>(1e30f), 0},
      {"1-10^30*10^30", -inf, 0},
      {"1/(10^30*10^30)", 0, 0},
      {"(10^30*10^30)^0", 1, 0},
      {"(-2)^(10^30*10^30)", inf, 0},  // an infinite exponent counts as even
      {"(-0.5)^(10^30*10^30)", 0, 0},
      {"SQR(10^20)", static_cast<double>(1e20f) * static_cast<double>(1e20f), 0},
      {"SQR(10^20)+1", inf, 0},
      {"SQR(10^30*10^30)", inf, 0},
      {"ROUND(10^30*10^30)", inf, 0},
      {"ROUND(-10^30*10^30)", -inf, 0},
      {"INT(10^30*10^30)", static_cast<double>(1e30f) * static_cast<double>(1e30f), 0},
      {"SIGN(-10^30*10^30)", -1, 0},
      {"34!", static_cast<double>(factorial34()), 0},
      {"35!", inf, 0},
      {"32767!", inf, 0},
      {"40000!", inf, 0},  // integer part beyond 16 bits
      {"(-40000)!", 1, 0},
      {"(10^30*10^30)!", inf, 0},
      {"(-10^30*10^30)!", 1, 0},
      {"1"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000000000000000000000000000000",
       inf, 0},  // 1e319 read as a double overflows
      {"LOG(0)", -inf, 0},
      {"0^(-1)", inf, 0},
  };
  check_table(cases, std::size(cases));

  // Not-a-number results carry no code.
  const char* nan_cases[] = {
      "10^30*10^30-10^30*10^30+0",           // inf - inf
      "(10^30*10^30)/(10^30*10^30)",         // inf / inf
      "1/(10^30*10^30-10^30*10^30)",         // NaN divisor: no "division by zero"
      "(-2)^((10^30*10^30-10^30*10^30)+0)",  // NaN exponent of a negative base
      "(10^30*10^30-10^30*10^30+0)!",       "SQRT(-1)", "ARCSIN(2)",
      "ROUND(10^30*10^30-10^30*10^30+0)",
  };
  // Each of these must give NaN with code 0 in the fast path, and the reference must agree, also
  // with code 0.
  for (const char* text : nan_cases) {
    const Outcome fast = run(expr_evaluate, text);
    const Outcome ref = run(expr_evaluate_reference, text);
    EXPECT_TRUE(std::isnan(fast.value)) << text << " gave " << fast.value;
    EXPECT_EQ(fast.code, 0) << text;
    EXPECT_TRUE(same_bits(fast.value, ref.value)) << text;
    EXPECT_EQ(ref.code, 0) << text;
  }
  // SIGN has no NaN: only a value below 0 gives -1.
  EXPECT_EQ(run(expr_evaluate, "SIGN(10^30*10^30-10^30*10^30+0)").value, 1.0);
}

TEST(ExprFactorial, SinglePrecisionAndBeyond16Bits) {
  // At 35 the product already overflows, so every larger argument up to 32767.9 gives infinity.
  // Below -32768 the integer part is under 2, which gives 1.
  struct Row {
    float x;
    float result;
  } rows[] = {
      {3.7f, 6.0f},      {0.0f, 1.0f},         {1.0f, 1.0f},         {-3.0f, 1.0f},
      {-0.5f, 1.0f},     {2.0f, 2.0f},         {5.999f, 120.0f},     {34.0f, factorial34()},
      {35.0f, INFINITY}, {32767.0f, INFINITY}, {32767.9f, INFINITY}, {32768.0f, INFINITY},
      {1e30f, INFINITY}, {INFINITY, INFINITY}, {-32768.5f, 1.0f},    {-1e30f, 1.0f},
      {-INFINITY, 1.0f},
  };
  for (const Row& r : rows) EXPECT_EQ(expr_factorial(r.x), r.result) << r.x;
  EXPECT_TRUE(std::isnan(expr_factorial(NAN)));
}

TEST(ExprSplitPosition, ChoosesOneOperatorAtDepthZero) {
  // "(1+2)*3" splits at 5, the "*" after the bracket. "(1+2)" and "SIN(X+1)" have no operator at
  // depth 0 and give 0. An unpaired ")" in "X)+(Y*2" moves the split to 5.
  struct Row {
    const char* text;
    int16_t position;
  } rows[] = {
      {"2+3-4", 1},   {"2-3-4", 3}, {"2*3/4", 1},   {"8/2/2", 3},   {"2^3^2", 1},    {"-2^2", 0},
      {"-2-3", 2},    {"+2+3", 0},  {"(1+2)*3", 5}, {"(1+2)", 0},   {"SIN(X+1)", 0}, {"X)+(Y", 0},
      {"X)+(Y*2", 5}, {"", 0},      {"2", 0},       {"2*3+4*5", 3}, {"2/3*4", 3},
  };
  for (const Row& r : rows) {
    expr_error = 0;
    EXPECT_EQ(expr_split_position(r.text), r.position) << r.text;
    EXPECT_EQ(expr_error, 0);
  }
}

TEST(ExprErrorMessage, AllCodes) {
  const char* expected[] = {
      "No error found",
      "Division by zero",
      "Exponential with negative basis",
      "+, -, *, / , ^, ( or ) expected",
      "Bad begun expression",
      "Invalid character",
      "Number of \"(\" and \")\" differents",
      "Unknown function in expression",
      "Out of memory",
      "Evaluation error",
      "An operator is followed by another operator",
      "Bad finished expression",
      "Expression too long",
  };
  // Every code from 0 to 12 has its message; -1 and 13 fall outside the range and give "".
  for (int16_t code = 0; code <= 12; ++code) {
    EXPECT_STREQ(expr_error_message(code), expected[code]) << code;
  }
  EXPECT_STREQ(expr_error_message(-1), "");
  EXPECT_STREQ(expr_error_message(13), "");
}

TEST(ExprEvaluate, LongTexts) {
  // Beyond the small-text fast path: 2000 terms "1+1+...".
  std::string sum = "1";
  for (int i = 1; i < 2000; ++i) sum += "+1";
  EXPECT_EQ(run(expr_evaluate, sum).value, 2000.0);
  EXPECT_EQ(run(expr_evaluate_reference, sum).value, 2000.0);

  // Deep brackets.
  std::string deep = std::string(3000, '(') + "7" + std::string(3000, ')');
  // 6001 characters is past the 1024-character stack tables, so the partners come from the vectors
  // in expr_evaluate.
  EXPECT_EQ(run(expr_evaluate, deep).value, 7.0);
  EXPECT_EQ(run(expr_evaluate_reference, deep).value, 7.0);

  // Positions are 16-bit: a text of 32768 characters is refused with code 8.
  std::string huge(32768, '1');
  const Outcome fast = run(expr_evaluate, huge);
  const Outcome ref = run(expr_evaluate_reference, huge);
  EXPECT_EQ(fast.value, 0.0);
  EXPECT_EQ(fast.code, 8);
  EXPECT_EQ(ref.value, 0.0);
  EXPECT_EQ(ref.code, 8);
  // 32767 still works.
  std::string largest = "2" + std::string(32765, '0') + "!";
  const Outcome big = run(expr_evaluate, largest);
  EXPECT_EQ(big.value, INFINITY);
  EXPECT_EQ(big.code, 0);
}

// ---------------------------------------------------------------------------
// The fast evaluator against the plain reading over generated expressions.

class ExpressionGenerator {
 public:
  explicit ExpressionGenerator(uint32_t seed) : rng_(seed) {}

  std::string expression(int depth) {
    // At depth 0 only leaves are picked (cases 0 to 2). Deeper levels add operator chains,
    // brackets, signs, calls and factorials, each one level shallower. One call in twelve gets an
    // empty argument, which reaches code 9.
    switch (pick(depth > 0 ? 9 : 3)) {
      case 0: return number();
      case 1: return substituted();
      case 2: return pick(4) == 0 ? junk() : number();
      case 3: return expression(depth - 1) + op() + expression(depth - 1);
      case 4: return "(" + expression(depth - 1) + ")";
      case 5: return sign() + expression(depth - 1);
      case 6: return function() + "(" + (pick(12) ? expression(depth - 1) : "") + ")";
      case 7: return expression(depth - 1) + "!";
      default:
        return expression(depth - 1) + op() + expression(depth - 1) + op() + expression(depth - 1);
    }
  }

  // Occasionally damaged: a bracket dropped or added, a character changed.
  std::string maybe_damaged(std::string s) {
    // Four texts in five pass unchanged. The rest lose, gain or change one character at a random
    // position, which reaches unpaired brackets and stray operators.
    if (s.empty() || pick(5) != 0) return s;
    const size_t at = static_cast<size_t>(pick(static_cast<int>(s.size())));
    switch (pick(3)) {
      case 0: s.erase(at, 1); break;
      case 1: s.insert(at, 1, "()+-*/^!.E"[pick(10)]); break;
      default: s[at] = "()+-*/^!.1"[pick(10)]; break;
    }
    return s;
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  std::string number() {
    // Values around min_divisor, numbers beyond single precision, "1E400" beyond double, and forms
    // such as "7." and ".25".
    static const char* const kNumbers[] = {
        "0",
        "1",
        "2",
        "3",
        "0.5",
        "2.5",
        "10",
        "30",
        "0.00000001",
        "0.000000009",
        "1E3",
        "3.14159265358979323846",
        "1000000",
        "123456789012345678901",
        "0.1",
        "7.",
        ".25",
        "34",
        "35",
        "0.0000000000000000000000000000000000000000000001",
        "65536",
        "1E400",
        "99999999999999999999999999999999999999999",
    };
    return kNumbers[pick(static_cast<int>(std::size(kNumbers)))];
  }
  std::string substituted() {
    // Texts in the "(%f)" form that a substituted variable value takes, including a negative
    // zero-free value and one near the float limit.
    static const char* const kValues[] = {
        "(0.500000)",
        "(-1.250000)",
        "(3.000000)",
        "(-3.000000)",
        "(0.000000)",
        "(-0.600000)",
        "(100000000000000000000000000000000000000.000000)",
    };
    return kValues[pick(static_cast<int>(std::size(kValues)))];
  }
  std::string junk() {
    static const char* const kJunk[] = {"X", "", "INF", "NAN", "E", ".", "(", ")", "SIN", "2E"};
    return kJunk[pick(static_cast<int>(std::size(kJunk)))];
  }
  std::string op() { return std::string(1, "+-*/^"[pick(5)]); }
  std::string sign() { return pick(3) ? "-" : "+"; }
  std::string function() {
    static const char* const kNames[] = {"SQRT", "EXP",    "LOG",    "SQR",    "SIN",  "COS",
                                         "TAN",  "ARCSIN", "ARCCOS", "ARCTAN", "SINH", "COSH",
                                         "TANH", "FABS",   "INT",    "ROUND",  "SIGN"};
    return kNames[pick(17)];
  }

  std::mt19937 rng_;
};

TEST(ExprEvaluate, FastPathMatchesPlainReadingOnGeneratedExpressions) {
  ExpressionGenerator gen(20261212);
  int nonzero_codes = 0, non_finite = 0;
  for (int i = 0; i < 40000; ++i) {
    // Depths cycle from 1 to 5, so both shallow and nested texts are generated throughout the run.
    const std::string text = gen.maybe_damaged(gen.expression(1 + i % 5));
    const Outcome fast = run(expr_evaluate, text);
    const Outcome ref = run(expr_evaluate_reference, text);
    ASSERT_TRUE(same_bits(fast.value, ref.value))
        << text << ": fast " << fast.value << ", reference " << ref.value;
    ASSERT_EQ(fast.code, ref.code) << text;
    nonzero_codes += fast.code != 0;
    non_finite += !std::isfinite(fast.value);
  }
  // The generator must reach the failure paths and the non-finite values.
  EXPECT_GT(nonzero_codes, 100);
  EXPECT_GT(non_finite, 100);
}

TEST(ExprEvaluate, FastPathMatchesPlainReadingOnRandomBytes) {
  std::mt19937 rng(7);
  // Digits, operators, the letters of the function names, spaces and a tab; sizeof minus 1 keeps
  // the terminating zero out of the choices.
  const char alphabet[] = "0123456789.()+-*/^!ESINCOQRTXGLPAFBUDH  \t";
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    const int len = static_cast<int>(rng() % 24);
    // Lengths of 0 to 23 characters, so the empty text is also compared.
    for (int j = 0; j < len; ++j) text += alphabet[rng() % (sizeof alphabet - 1)];
    const Outcome fast = run(expr_evaluate, text);
    const Outcome ref = run(expr_evaluate_reference, text);
    ASSERT_TRUE(same_bits(fast.value, ref.value))
        << "\"" << text << "\": fast " << fast.value << ", reference " << ref.value;
    ASSERT_EQ(fast.code, ref.code) << text;
  }
}

}  // namespace
