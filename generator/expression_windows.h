// The evaluation rules as a walk over windows of one expression text: the
// shape (which operator splits a window, where a function's argument lies,
// what is a number) is decided here once, and what is done at each step is
// left to the caller. The evaluator computes values as it walks; the
// compiled form builds a tree of the same shape.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "common/ascii.h"
#include "common/decimal.h"
#include "generator/expression_functions.h"

namespace expression_windows {

// The rules on windows [b, e) of the one text. Every text that the plain
// reading (the reference kept with the tests) makes is such a window of the
// original (the rules only drop characters at the ends, or copy a part), so
// the window and a table of bracket partners computed once stand in for the
// copies and the repeated bracket scans.

// The characters that matter to the split: the five operators and brackets.
struct SplitChars {
  bool table[256] = {};
  constexpr SplitChars() {
    const char chars[] = "+-*/^()";
    for (const char* c = chars; *c != '\0'; ++c) table[static_cast<unsigned char>(*c)] = true;
  }
  bool has(char c) const { return table[static_cast<unsigned char>(c)]; }
};
constexpr SplitChars kSplitChars;

class ExpressionWindows {
 public:
  ExpressionWindows(char* text, int16_t* partner) : text_(text), partner_(partner) {}

  // Forward partners of every "(" (as str_match_bracket finds them), -1 for
  // one without a partner. In a window, a partner at or after the window's
  // end means none.
  void find_partners(int16_t length, int16_t* stack) {
    int16_t top = 0;
    for (int16_t i = 0; i < length; ++i) {
      partner_[i] = -1;
      if (text_[i] == '(') {
        stack[top++] = i;
      } else if (text_[i] == ')' && top > 0) {
        partner_[stack[--top]] = i;
      }
    }
  }

  // The operator at which [b, e) splits, as the plain reading chooses it:
  // first "+", last "-", first "*", last "/", first "^" at depth 0. -1 when
  // there is none; b itself (a leading sign) also means none to the caller.
  int16_t split(int16_t b, int16_t e) const {
    int16_t last_minus = -1, first_star = -1, last_slash = -1, first_caret = -1;
    int depth = 0;
    for (int16_t i = b; i < e; ++i) {
      const char c = text_[i];
      if (!kSplitChars.has(c)) continue;  // digits and letters, the bulk of a text
      if (depth == 0) {
        switch (c) {
          case '+': return i;  // the first "+" wins over everything
          case '-': last_minus = i; break;
          case '*':
            if (first_star < 0) first_star = i;
            break;
          case '/': last_slash = i; break;
          case '^':
            if (first_caret < 0) first_caret = i;
            break;
          case '(':
            // Skip the bracketed part; without a partner inside the window
            // the depth never comes back to 0.
            if (partner_[i] < 0 || partner_[i] >= e) i = e;
            else i = partner_[i];
            break;
          case ')': depth = -1; break;
          default: break;
        }
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      }
    }
    if (last_minus >= 0) return last_minus;
    if (first_star >= 0) return first_star;
    if (last_slash >= 0) return last_slash;
    return first_caret;
  }

  // The entry of the function table whose name and "(" start [b, e), or -1.
  int function_at(int16_t b, int16_t e) const {
    const char* t = text_ + b;
    const int n = e - b;
    // Every name is capital letters; numbers never start with one.
    if (n < 4 || t[0] < 'A' || t[0] > 'Z') return -1;
    for (size_t f = 0; f < expr_function_count; ++f) {
      const char* name = expr_functions[f].name;
      if (t[0] != name[0]) continue;
      int k = 1;
      while (k < n && name[k] != '\0' && t[k] == name[k]) ++k;
      if (name[k] == '\0' && k < n && t[k] == '(') return static_cast<int>(f);
    }
    return -1;
  }

  // The longest leading decimal number of [b, e), 0 when there is none.
  double number(int16_t b, int16_t e) {
    // Plain digits with an optional fraction, at most 15 significant-ish
    // digits and 22 decimals: the digits make an exact integer below 2^53
    // and 10^k is exact, so one division gives the correctly rounded value.
    static const double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t kExactLimit = uint64_t{1} << 53;
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool exact = true;
    int16_t i = b;
    for (; i < e && text_[i] >= '0' && text_[i] <= '9'; ++i, ++digits) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(text_[i] - '0');
      if (mantissa >= kExactLimit / 10) exact = false;
    }
    if (i < e && text_[i] == '.') {
      for (++i; i < e && text_[i] >= '0' && text_[i] <= '9'; ++i, ++digits, ++decimals) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(text_[i] - '0');
        if (mantissa >= kExactLimit / 10) exact = false;
      }
    }
    // Anything that may still belong to the number (an exponent) or that
    // the short way does not cover goes to the full decimal reader.
    const bool may_continue = i < e && (text_[i] == 'e' || text_[i] == 'E');
    if (digits > 0 && exact && decimals <= 22 && !may_continue) {
      return static_cast<double>(mantissa) / kPow10[decimals];
    }
    if (digits == 0 && !(b < e && is_space_or_sign(text_[b]))) return 0.0;
    // The full reader needs the window's end marked; the mark is undone.
    const char saved = text_[e];
    text_[e] = '\0';
    const double v = decimal_real(text_ + b);
    text_[e] = saved;
    return v;
  }

  static bool is_space_or_sign(char c) { return is_ascii_space(c) || c == '+' || c == '-'; }

  char at(int16_t i) const { return text_[i]; }
  int16_t partner(int16_t i) const { return partner_[i]; }

 private:
  char* text_;
  int16_t* partner_;
};

/// Walks [b, e) of `w` as the evaluator reads it and returns what `act`
/// makes of it. `act` provides a Value type and:
///   bool variable(b, e, Value*)   a window that stands for a variable's value
///   Value binary(op, Value left, Value right)   (left walked first)
///   Value negate(Value), Value factorial(Value)
///   Value call(const ExprFunction&, Value argument)
///   Value call_without_partner(const ExprFunction&)   "SIN(" with no ")"
///   Value empty_argument()                            "SIN()"
///   Value number(double)
template <class Actions>
typename Actions::Value walk(ExpressionWindows& w, Actions& act, int16_t b, int16_t e) {
  using Value = typename Actions::Value;
  bool negate = false;
  Value v;
  for (;;) {
    while (b < e && w.at(b) == '(' && w.partner(b) == e - 1) {
      ++b;
      --e;
    }
    if (act.variable(b, e, &v)) break;
    const int16_t p = w.split(b, e);
    if (p > b) {
      Value x = walk(w, act, b, p);
      Value y = walk(w, act, static_cast<int16_t>(p + 1), e);
      v = act.binary(w.at(p), std::move(x), std::move(y));
      break;
    }
    if (b < e && w.at(b) == '-') {
      negate = !negate;
      ++b;
      continue;
    }
    if (b < e && w.at(b) == '+') {
      ++b;
      continue;
    }
    // The factorial mark is taken before a function call, so that in
    // SIN(X)! it applies to the call's value.
    if (b < e && w.at(static_cast<int16_t>(e - 1)) == '!') {
      v = act.factorial(walk(w, act, b, static_cast<int16_t>(e - 1)));
      break;
    }
    const int f = w.function_at(b, e);
    if (f >= 0) {
      const ExprFunction& fn = expr_functions[f];
      const int16_t k = static_cast<int16_t>(b + static_cast<int16_t>(std::strlen(fn.name)));
      const int16_t m = w.partner(k) < e ? w.partner(k) : -1;
      if (m == -1) {
        v = act.call_without_partner(fn);  // the argument is the empty text
      } else if (m == k + 1) {
        v = act.empty_argument();
      } else {
        v = act.call(fn, walk(w, act, static_cast<int16_t>(k + 1), m));
      }
      break;
    }
    v = act.number(w.number(b, e));
    break;
  }
  return negate ? act.negate(std::move(v)) : v;
}

}  // namespace expression_windows
