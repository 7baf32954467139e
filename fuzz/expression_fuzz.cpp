// Arbitrary typed text through the expression checker, then, when it passes,
// the variables X and Y substituted as the sampler does it and the result
// evaluated. The unchecked text is evaluated too, since the evaluator must
// cope with anything. Both evaluators run on every text and must agree to
// the bit, code included; any difference aborts.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "generator/expression_check.h"
#include "generator/expression_eval.h"
#include "generator/expression_reference.h"
#include "generator/expression_text.h"

namespace {

bool same_bits(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void evaluate_both(const std::string& text) {
  std::vector<char> a(text.begin(), text.end()), b(text.begin(), text.end());
  a.push_back('\0');
  b.push_back('\0');
  expr_error = 0;
  const double fast = expr_evaluate(a.data());
  const int16_t fast_code = expr_error;
  expr_error = 0;
  const double plain = expr_evaluate_reference(b.data());
  const int16_t plain_code = expr_error;
  if (!same_bits(fast, plain) || fast_code != plain_code) std::abort();
  if (fast_code < 0 || fast_code > 12 || expr_error_message(fast_code)[0] == '\0') std::abort();
}

// Values as the sampler writes them, "(%f)", short and long.
const char* const kValues[][2] = {
    {"(0.500000)", "(-1.250000)"},
    {"(-3.000000)", "(0.000000)"},
    {"(340282346638528859811704183484516925440.000000)", "(-0.000001)"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The dialogue's buffer: at most 299 characters and the terminator.
  char text[kExpressionSize];
  const size_t n = size < kExpressionSize - 1 ? size : kExpressionSize - 1;
  std::memcpy(text, data, n);
  text[n] = '\0';

  evaluate_both(text);

  expr_error = 0;
  if (check_expression(text) == 0) {
    if (expr_error < 3 || expr_error > 12 || expr_error == 8 || expr_error == 9) std::abort();
    return 0;
  }
  if (std::strlen(text) > kExpressionSize - 1) std::abort();

  const auto& values = kValues[size % 3];
  std::string work = text;
  str_replace_word(work, "X", values[0], word_delimiters);
  str_replace_word(work, "Y", values[1], word_delimiters);
  evaluate_both(work);

  // The fixed-buffer form either fits the result or leaves the text alone.
  char fixed[kExpressionSize];
  std::memcpy(fixed, text, std::strlen(text) + 1);
  if (str_replace_word(fixed, sizeof fixed, "x", values[0], word_delimiters) == nullptr) {
    if (std::strcmp(fixed, text) != 0) std::abort();
  } else {
    std::string grown = text;
    str_replace_word(grown, "x", values[0], word_delimiters);
    if (grown != fixed) std::abort();
  }
  return 0;
}
