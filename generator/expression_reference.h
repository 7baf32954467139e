// The plain reading of an expression, kept with the tests as the reference
// that the evaluators are checked against (the unit tests, the fuzz targets
// and the benchmarks include it; the programs do not). Each step works on the
// text itself, operands are copied to the heap and the split's work table is
// taken from the heap, as the rules are written.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/decimal.h"
#include "common/numeric.h"
#include "generator/expression_eval.h"
#include "generator/expression_functions.h"
#include "generator/expression_text.h"

/// Index of the operator at which `text` splits (first "+", last "-", first
/// "*", last "/", first "^" at depth 0), 0 when there is none, -1 with
/// expr_error = 8 when its work table cannot be had.
inline int16_t expr_split_position(const char* text) {
  // Positions are 16-bit: a longer text cannot be recorded in the table.
  if (std::strlen(text) > kExprMaxTextLength) {
    expr_error = kExprOutOfMemory;
    return -1;
  }
  const char ops[] = "+-*/^";
  int total = 0;
  for (const char* op = ops; *op != '\0'; ++op) total += str_count_char(text, *op);
  if (total == 0) return 0;

  struct Entry {
    int16_t index;
    char op;
  };
  Entry* table = static_cast<Entry*>(std::malloc(sizeof(Entry) * static_cast<size_t>(total)));
  if (table == nullptr) {
    expr_error = kExprOutOfMemory;
    return -1;
  }
  int n = 0;
  int depth = 0;
  for (int16_t i = 0; text[i] != '\0'; ++i) {
    const char c = text[i];
    if (depth == 0 && n < total && std::strchr(ops, c) != nullptr) table[n++] = Entry{i, c};
    if (c == '(') ++depth;
    else if (c == ')') --depth;
  }
  int16_t chosen = 0;
  bool found = false;
  for (int k = 0; k < n && !found; ++k) {
    if (table[k].op == '+') chosen = table[k].index, found = true;
  }
  for (int k = n - 1; k >= 0 && !found; --k) {
    if (table[k].op == '-') chosen = table[k].index, found = true;
  }
  for (int k = 0; k < n && !found; ++k) {
    if (table[k].op == '*') chosen = table[k].index, found = true;
  }
  for (int k = n - 1; k >= 0 && !found; --k) {
    if (table[k].op == '/') chosen = table[k].index, found = true;
  }
  for (int k = 0; k < n && !found; ++k) {
    if (table[k].op == '^') chosen = table[k].index, found = true;
  }
  std::free(table);
  return chosen;
}

namespace expression_reference_detail {

inline double reference_eval(char* text) {
  // Enclosing brackets; an empty pair leaves the empty text.
  while (text[0] == '(' &&
         str_match_bracket(text, 0) == static_cast<int16_t>(std::strlen(text) - 1)) {
    if (str_bracket_inner(text, 0) == nullptr) text[0] = '\0';
  }

  const int16_t p = expr_split_position(text);
  if (p == -1) return 0.0;
  if (p != 0) {
    const size_t len = std::strlen(text);
    const size_t plen = static_cast<size_t>(p);
    char* left = static_cast<char*>(std::malloc(plen + 1));
    char* right = static_cast<char*>(std::malloc(len - plen));
    if (left == nullptr || right == nullptr) {
      std::free(left);
      std::free(right);
      expr_error = kExprOutOfMemory;
      return 0.0;
    }
    std::memcpy(left, text, plen);
    left[plen] = '\0';
    std::memcpy(right, text + plen + 1, len - plen);  // with the terminator
    const double a = to_float32(reference_eval(left));
    std::free(left);
    const double b = to_float32(reference_eval(right));
    std::free(right);
    return expr_operator(text[p], a, b);
  }

  const size_t len = std::strlen(text);
  if (text[0] == '-') {
    std::memmove(text, text + 1, len);
    return -reference_eval(text);
  }
  if (text[0] == '+') {
    std::memmove(text, text + 1, len);
    return reference_eval(text);
  }
  // The factorial mark is taken before a function call, so that in SIN(X)!
  // it applies to the call's value.
  if (len > 0 && text[len - 1] == '!') {
    text[len - 1] = '\0';
    return expr_factorial(to_float32(reference_eval(text)));
  }
  for (const ExprFunction& f : expr_functions) {
    const int16_t n = static_cast<int16_t>(std::strlen(f.name));
    if (str_prefix_cmp(text, f.name, n) != -1 || text[n] != '(') continue;
    if (str_bracket_inner(text, n) == nullptr) {
      expr_error = kExprEvaluationError;  // empty argument, SIN()
      return 0.0;
    }
    return f.apply(reference_eval(text));
  }
  return decimal_real(text);
}

}  // namespace expression_reference_detail

/// The value and code that expr_evaluate must give for `text`, worked out
/// the plain way (slower). The text is rewritten in place.
inline double expr_evaluate_reference(char* text) {
  if (std::strlen(text) > kExprMaxTextLength) {
    expr_error = kExprOutOfMemory;
    return 0.0;
  }
  return expression_reference_detail::reference_eval(text);
}
