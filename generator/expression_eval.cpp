#include "generator/expression_eval.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/ascii.h"
#include "common/decimal.h"
#include "common/numeric.h"
#include "generator/expression_text.h"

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

// Texts are indexed by 16-bit positions; a longer one cannot be taken apart.
constexpr size_t kMaxTextLength = INT16_MAX;

// The function table, in the order in which prefixes are tried. Every prefix
// ends with "(" and none is the start of another, so at most one matches.
struct Function {
  const char* prefix;
  int16_t length;
};
const Function kFunctions[17] = {
    {"SQRT(", 5},  {"EXP(", 4},    {"LOG(", 4},    {"SQR(", 4},    {"SIN(", 4},   {"COS(", 4},
    {"TAN(", 4},   {"ARCSIN(", 7}, {"ARCCOS(", 7}, {"ARCTAN(", 7}, {"SINH(", 5},  {"COSH(", 5},
    {"TANH(", 5},  {"FABS(", 5},   {"INT(", 4},    {"ROUND(", 6},  {"SIGN(", 5},
};

// The value of function `f` (index into kFunctions) for the argument v.
double apply_function(int f, double v) {
  switch (f) {
    case 0: return std::sqrt(v);
    case 1: return std::exp(v);
    case 2: return std::log(v);
    case 3: {
      const double w = to_float32(v);
      return w * w;  // exact in double: both factors have 24-bit mantissas
    }
    case 4: return std::sin(v);
    case 5: return std::cos(v);
    case 6: return std::tan(v);
    case 7: return std::asin(v);
    case 8: return std::acos(v);
    case 9: return std::atan(v);
    case 10: return std::sinh(v);
    case 11: return std::cosh(v);
    case 12: return std::tanh(v);
    case 13: return std::fabs(v);
    case 14: return std::floor(v);
    case 15: {
      // Halves round up: 2.5 -> 3, -2.5 -> -2. An infinity stays itself
      // (w - f is NaN there), NaN stays NaN.
      const float w = to_float32(v);
      const float f = std::floor(w);  // exact: a float's floor is a float
      if (static_cast<double>(w) - static_cast<double>(f) >= 0.5) return static_cast<double>(f) + 1.0;
      return f;
    }
    default: return to_float32(v) < 0.0f ? -1.0 : 1.0;  // SIGN: 0 and NaN give 1
  }
}

// One of the five operators on operands already rounded to single precision,
// worked out in double. Division by less than min_divisor and a negative base
// under a fractional power give 0 and their codes; NaN operands give NaN
// without a code, as IEEE arithmetic does.
double apply_operator(char op, double a, double b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/':
      if (std::fabs(b) < static_cast<double>(min_divisor)) {
        expr_error = kExprDivisionByZero;
        return 0.0;
      }
      return a / b;
    default: {  // '^'
      if (!(a < 0.0) || std::isnan(b)) return std::pow(a, b);
      if (std::floor(b) != b) {
        expr_error = kExprNegativeBase;
        return 0.0;
      }
      const double r = std::pow(-a, b);
      return std::fmod(std::fabs(b), 2.0) == 1.0 ? -r : r;
    }
  }
}

double factorial_of(double v) { return expr_factorial(to_float32(v)); }

// ---------------------------------------------------------------------------
// The plain reading: each step on the text itself, operands copied to the
// heap, the split's work table taken from the heap.

double reference_eval(char* text) {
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
    return apply_operator(text[p], a, b);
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
    return factorial_of(reference_eval(text));
  }
  for (int f = 0; f < 17; ++f) {
    if (str_prefix_cmp(text, kFunctions[f].prefix, kFunctions[f].length) != -1) continue;
    if (str_bracket_inner(text, static_cast<int16_t>(kFunctions[f].length - 1)) == nullptr) {
      expr_error = kExprEvaluationError;  // empty argument, SIN()
      return 0.0;
    }
    return apply_function(f, reference_eval(text));
  }
  return decimal_real(text);
}

// ---------------------------------------------------------------------------
// The same rules on windows [b, e) of the one text. Every text that the plain
// reading makes is such a window of the original (the rules only drop
// characters at the ends, or copy a part), so the window and a table of
// bracket partners computed once stand in for the copies and the repeated
// bracket scans.

constexpr size_t kSmallText = 1024;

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

class Evaluator {
 public:
  Evaluator(char* text, int16_t* partner) : text_(text), partner_(partner) {}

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

  double eval(int16_t b, int16_t e) {
    bool negate = false;
    double v;
    for (;;) {
      while (b < e && text_[b] == '(' && partner_[b] == e - 1) {
        ++b;
        --e;
      }
      const int16_t p = split(b, e);
      if (p > b) {
        const double x = to_float32(eval(b, p));
        const double y = to_float32(eval(static_cast<int16_t>(p + 1), e));
        v = apply_operator(text_[p], x, y);
        break;
      }
      if (b < e && text_[b] == '-') {
        negate = !negate;
        ++b;
        continue;
      }
      if (b < e && text_[b] == '+') {
        ++b;
        continue;
      }
      if (b < e && text_[e - 1] == '!') {
        v = factorial_of(eval(b, static_cast<int16_t>(e - 1)));
        break;
      }
      const int f = function_at(b, e);
      if (f >= 0) {
        const int16_t k = static_cast<int16_t>(b + kFunctions[f].length - 1);
        const int16_t m = partner_[k] < e ? partner_[k] : -1;
        if (m == -1) {
          v = apply_function(f, 0.0);  // no partner: the argument is the empty text
        } else if (m == k + 1) {
          expr_error = kExprEvaluationError;  // empty argument, SIN()
          v = 0.0;
        } else {
          v = apply_function(f, eval(static_cast<int16_t>(k + 1), m));
        }
        break;
      }
      v = number(b, e);
      break;
    }
    return negate ? -v : v;
  }

 private:
  // The operator at which [b, e) splits, as expr_split_position chooses it:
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
          case '*': if (first_star < 0) first_star = i; break;
          case '/': last_slash = i; break;
          case '^': if (first_caret < 0) first_caret = i; break;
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

  // The entry of the function table whose prefix starts [b, e), or -1.
  int function_at(int16_t b, int16_t e) const {
    const char* t = text_ + b;
    const int n = e - b;
    // Every prefix starts with a capital from A to T; numbers never do.
    if (n < 4 || t[0] < 'A' || t[0] > 'T') return -1;
    for (int f = 0; f < 17; ++f) {
      const char* prefix = kFunctions[f].prefix;
      const int len = kFunctions[f].length;
      if (n < len || t[0] != prefix[0]) continue;
      int k = 1;
      while (k < len && t[k] == prefix[k]) ++k;
      if (k == len) return f;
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

  static bool is_space_or_sign(char c) {
    return is_ascii_space(c) || c == '+' || c == '-';
  }

  char* text_;
  int16_t* partner_;
};

}  // namespace

const char* expr_error_message(int16_t code) {
  if (code < 0 || code > kExprTooLong) return "";
  return kMessages[code];
}

int16_t expr_split_position(const char* text) {
  // Positions are 16-bit: a longer text cannot be recorded in the table.
  if (std::strlen(text) > kMaxTextLength) {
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

double expr_evaluate_reference(char* text) {
  if (std::strlen(text) > kMaxTextLength) {
    expr_error = kExprOutOfMemory;
    return 0.0;
  }
  return reference_eval(text);
}

double expr_evaluate(char* text) {
  const size_t length = std::strlen(text);
  if (length > kMaxTextLength) {
    expr_error = kExprOutOfMemory;
    return 0.0;
  }
  const int16_t n = static_cast<int16_t>(length);
  if (length <= kSmallText) {
    int16_t partner[kSmallText];
    int16_t stack[kSmallText];
    Evaluator ev(text, partner);
    ev.find_partners(n, stack);
    return ev.eval(0, n);
  }
  std::vector<int16_t> partner(length), stack(length);
  Evaluator ev(text, partner.data());
  ev.find_partners(n, stack.data());
  return ev.eval(0, n);
}
