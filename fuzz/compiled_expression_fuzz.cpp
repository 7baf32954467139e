// The compiled form of an expression against the text path (substitute the
// values as "(%f)" text, then evaluate) on arbitrary texts and points: the
// double bit for bit and the code left in expr_error must agree; any
// difference aborts. The first 8 bytes are the two values (any float bits),
// the next one picks the variable names, the rest is the text, taken both as
// it comes and, when the checker accepts it, as the dialogue would hand it on.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "generator/expression_check.h"
#include "generator/expression_compiled.h"
#include "generator/expression_eval.h"

namespace {

struct Names {
  const char* var1;
  const char* var2;
};
const Names kNames[] = {{"X", "Y"}, {"x", "y"},   {"U", "V"},   {"X", "X"}, {"X", ""},
                        {"A", "1"}, {"T", "inf"}, {"SIN", "E"}, {"X", "-"}};

const float kAwkward[] = {0.0f,
                          -0.0f,
                          1e-7f,
                          -5e-7f,
                          3.0f / 128,
                          8388607.5f,
                          -FLT_MAX,
                          1e-8f,
                          -2.0f,
                          0.5f,
                          1e36f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};

void compare(const std::string& text, const Names& names, float u, float v, int16_t before) {
  const CompiledExpression compiled = expr_compile(text.c_str(), names.var1, names.var2);
  expr_error = before;
  const double want =
      CompiledExpression::evaluate_substituted(text.c_str(), names.var1, names.var2, u, v);
  const int16_t want_code = expr_error;
  expr_error = before;
  const double got = compiled.evaluate(u, v);
  if (std::memcmp(&got, &want, sizeof got) != 0 || expr_error != want_code) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  float u, v;
  std::memcpy(&u, data, sizeof u);
  std::memcpy(&v, data + 4, sizeof v);
  const Names& names = kNames[data[8] % (sizeof kNames / sizeof kNames[0])];
  const int16_t before = static_cast<int16_t>(data[8] % 13);
  // Long enough for the substituted text to pass the evaluator's limit
  // (700 values of 47 characters or more).
  const size_t n = size - 9 < 1500 ? size - 9 : 1500;
  const std::string text(reinterpret_cast<const char*>(data + 9), n);
  if (std::strlen(text.c_str()) != text.size()) return 0;  // a NUL ends a text

  // The point given, and two awkward ones picked by the text's length.
  constexpr size_t kCount = sizeof kAwkward / sizeof kAwkward[0];
  const float a = kAwkward[n % kCount], b = kAwkward[(n / kCount) % kCount];
  compare(text, names, u, v, before);
  compare(text, names, a, v, before);
  compare(text, names, u, b, before);

  if (text.size() < kExpressionSize) {
    char checked[kExpressionSize];
    std::memcpy(checked, text.c_str(), text.size() + 1);
    expr_error = 0;
    if (check_expression(checked) == 1) {
      compare(checked, names, u, v, before);
      compare(checked, names, b, a, before);
    }
  }
  return 0;
}
