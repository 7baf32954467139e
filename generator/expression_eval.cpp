/*
 * Evaluates an expression text by handing it to the window walker of expression_windows together
 * with a set of value actions, and keeps the shared error code with its messages. expr_evaluate
 * measures the text and refuses anything longer than kExprMaxTextLength with code 8. Otherwise it
 * builds the bracket-partner table, on the stack for short texts or in vectors for long ones, and
 * walks the whole range. ValueActions decides what each node yields: operators go through
 * expr_operator on operands rounded to single precision, factorials through expr_factorial, and
 * calls through ExprFunction::apply.
 */
#include "generator/expression_eval.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/ascii.h"
#include "common/decimal.h"
#include "common/numeric.h"
#include "generator/expression_functions.h"
#include "generator/expression_windows.h"

int16_t expr_error = 0;

namespace {

const char* const kMessages[] = {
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

}  // namespace

double expr_operator(char op, double a, double b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/':
      // A NaN divisor fails this comparison, so it goes on to the division and gives NaN without
      // code 1.
      if (std::fabs(b) < static_cast<double>(min_divisor)) {
        expr_error = kExprDivisionByZero;
        return 0.0;
      }
      return a / b;
    default: {  // '^'
      // A non-negative base, a NaN base or a NaN exponent goes straight to pow; only a negative
      // base with a number exponent reaches the sign handling below.
      if (!(a < 0.0) || std::isnan(b)) return std::pow(a, b);
      if (std::floor(b) != b) {
        expr_error = kExprNegativeBase;
        return 0.0;
      }
      const double r = std::pow(-a, b);
      // For a whole exponent, |a|^b is negated when |b| is odd: (-2)^3 gives -(2^3) = -8, while
      // (-2)^(-2) gives 0.25. fmod of an infinite exponent is NaN, never 1.0, so an infinite
      // exponent counts as even.
      return std::fmod(std::fabs(b), 2.0) == 1.0 ? -r : r;
    }
  }
}

namespace {

double factorial_of(double v) { return expr_factorial(to_float32(v)); }

// The evaluation itself: values computed as the walk goes.
struct ValueActions {
  using Value = double;
  // This path knows no variables, so it never claims a position as one.
  bool variable(int16_t, int16_t, double*) const { return false; }
  double binary(char op, double x, double y) const {
    // Both operands are rounded to single precision before the operator, so a double result such
    // as 1e60 becomes infinity once it is used again as an operand.
    return expr_operator(op, to_float32(x), to_float32(y));
  }
  double negate(double v) const { return -v; }
  double factorial(double v) const { return factorial_of(v); }
  double call(const ExprFunction& f, double v) const { return f.apply(v); }
  double call_without_partner(const ExprFunction& f) const { return f.apply(0.0); }
  double empty_argument() const {
    // Its 0 still takes part in the enclosing expression; only the code records the failure.
    expr_error = kExprEvaluationError;  // SIN()
    return 0.0;
  }
  double number(double v) const { return v; }
};

constexpr size_t kSmallText = 1024;

}  // namespace

const char* expr_error_message(int16_t code) {
  if (code < 0 || code > kExprTooLong) return "";
  return kMessages[code];
}

float expr_factorial(float x) {
  if (std::isnan(x)) return x;
  if (x >= 32768.0f) return INFINITY;  // the integer part is beyond 16 bits
  int16_t n = trunc_to_int16_clamped(x);
  float r = 1.0f;
  // Once the product has overflowed to infinity it stays there.
  while (n >= 2 && r != INFINITY) {
    r = to_float32(static_cast<double>(n) * static_cast<double>(r));
    --n;
  }
  return r;
}

double expr_evaluate(char* text) {
  const size_t length = std::strlen(text);
  if (length > kExprMaxTextLength) {
    expr_error = kExprOutOfMemory;
    return 0.0;
  }
  const int16_t n = static_cast<int16_t>(length);
  ValueActions act;
  // Up to 1024 characters the partner and stack tables, one entry per character, live on the
  // stack; longer texts take vectors of the same size.
  if (length <= kSmallText) {
    int16_t partner[kSmallText];
    int16_t stack[kSmallText];
    expression_windows::ExpressionWindows w(text, partner);
    w.find_partners(n, stack);
    return expression_windows::walk(w, act, 0, n);
  }
  std::vector<int16_t> partner(length), stack(length);
  expression_windows::ExpressionWindows w(text, partner.data());
  w.find_partners(n, stack.data());
  return expression_windows::walk(w, act, 0, n);
}
