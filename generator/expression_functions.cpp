/*
 * Holds the expression function table and two readers of it. The table's order is the order in
 * which the evaluators try the names. expr_function_named finds a row by exact name.
 * expr_function_help_list orders its output by each row's help_place, not by table order. SQR,
 * ROUND and SIGN round their argument to float first, while the others pass it to the standard
 * library as a double.
 */
#include "generator/expression_functions.h"

#include <cmath>
#include <cstring>

#include "common/numeric.h"

namespace {

// The argument is rounded to float before squaring, so SQR of a double gives the square of its
// nearest float.
double sqr(double v) {
  const double w = to_float32(v);
  return w * w;  // exact in double: both factors have 24-bit mantissas
}

double round_half_up(double v) {
  // Halves round up: 2.5 -> 3, -2.5 -> -2. An infinity stays itself
  // (w - f is NaN there), NaN stays NaN.
  const float w = to_float32(v);
  const float f = std::floor(w);  // exact: a float's floor is a float
  if (static_cast<double>(w) - static_cast<double>(f) >= 0.5) return static_cast<double>(f) + 1.0;
  return f;
}

double sign(double v) { return to_float32(v) < 0.0f ? -1.0 : 1.0; }  // 0 and NaN give 1

double sqrt_of(double v) { return std::sqrt(v); }
double exp_of(double v) { return std::exp(v); }
double log_of(double v) { return std::log(v); }
double sin_of(double v) { return std::sin(v); }
double cos_of(double v) { return std::cos(v); }
double tan_of(double v) { return std::tan(v); }
double asin_of(double v) { return std::asin(v); }
double acos_of(double v) { return std::acos(v); }
double atan_of(double v) { return std::atan(v); }
double sinh_of(double v) { return std::sinh(v); }
double cosh_of(double v) { return std::cosh(v); }
double tanh_of(double v) { return std::tanh(v); }
double fabs_of(double v) { return std::fabs(v); }
double floor_of(double v) { return std::floor(v); }

}  // namespace

// Columns: name, alias, help name, place in the help, blanks after its comma, and the function.
const ExprFunction expr_functions[expr_function_count] = {
    {"SQRT", nullptr, "SQRT", 13, 2, sqrt_of},
    {"EXP", nullptr, "EXP", 7, 2, exp_of},
    {"LOG", "ln", "LN", 6, 2, log_of},
    {"SQR", "quad", "SQR", 14, 2, sqr},
    {"SIN", "sen", "SIN", 0, 2, sin_of},
    {"COS", nullptr, "COS", 1, 2, cos_of},
    {"TAN", "tg", "TG", 2, 2, tan_of},
    {"ARCSIN", "arcsen", "ARCSIN", 3, 2, asin_of},
    {"ARCCOS", nullptr, "ARCCOS", 4, 2, acos_of},
    {"ARCTAN", "arctg", "ARCTG", 5, 2, atan_of},
    {"SINH", "senh", "SINH", 8, 2, sinh_of},
    {"COSH", nullptr, "COSH", 9, 2, cosh_of},
    {"TANH", "tgh", "TGH", 10, 3, tanh_of},
    {"FABS", "abs", "ABS", 15, 2, fabs_of},
    {"INT", nullptr, "INT", 11, 2, floor_of},
    {"ROUND", nullptr, "ROUND", 12, 2, round_half_up},
    {"SIGN", "sinal", "SIGN", 16, 2, sign},
};

const ExprFunction* expr_function_named(const char* name, size_t length) {
  for (const ExprFunction& f : expr_functions) {
    // Comparing lengths first keeps memcmp inside the name and rejects prefixes, so "SIN" with
    // length 4 finds nothing.
    if (std::strlen(f.name) == length && std::memcmp(f.name, name, length) == 0) return &f;
  }
  return nullptr;
}

std::string expr_function_help_list(const char* indent) {
  constexpr size_t kPerLine = 7;
  std::string list;
  for (size_t place = 0; place < expr_function_count; ++place) {
    const ExprFunction* f = nullptr;
    // Scans the whole table for each place; if two rows shared a place, the later row would win.
    for (const ExprFunction& g : expr_functions) {
      if (g.help_place >= 0 && static_cast<size_t>(g.help_place) == place) f = &g;
    }
    if (f == nullptr) continue;  // every place is taken (a test sees to it)
    list += f->help_name;
    if (place + 1 == expr_function_count) break;
    list += ',';
    // After every seventh name a line break and the indent replace the blanks; for example, place
    // 6 (LN) ends the first line.
    if ((place + 1) % kPerLine == 0) {
      list += '\n';
      list += indent;
    } else {
      list.append(static_cast<size_t>(f->help_blanks), ' ');
    }
  }
  return list;
}
