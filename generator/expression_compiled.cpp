#include "generator/expression_compiled.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/numeric.h"
#include "generator/expression_eval.h"
#include "generator/expression_functions.h"
#include "generator/expression_text.h"
#include "generator/expression_windows.h"

namespace {

// The stand-ins written for the variables while the text is taken apart: a
// bracketed group like the values, with one mark inside that says which
// variable it is.
constexpr char kMark1 = '\x01';
constexpr char kMark2 = '\x02';
const char kStandIn1[] = {'(', kMark1, ')', '\0'};
const char kStandIn2[] = {'(', kMark2, ')', '\0'};
constexpr size_t kStandInLength = 3;

bool has_mark(const char* s) {
  return std::strchr(s, kMark1) != nullptr || std::strchr(s, kMark2) != nullptr;
}

// True when a whole-word search for `name` could find it inside a value
// text: the words there are runs of digits and points, "inf" and "nan", and
// the brackets and the sign are delimiters.
bool could_match_a_value(const char* name) {
  if (name[0] == '\0') return false;
  if (std::strpbrk(name, word_delimiters) != nullptr) return true;  // spans a bracket or sign
  bool digits_and_points = true;
  for (const char* c = name; *c != '\0'; ++c) {
    if (!((*c >= '0' && *c <= '9') || *c == '.')) digits_and_points = false;
  }
  if (digits_and_points) return true;
  auto same = [](const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
      const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
      if (x != *b) return false;
    }
    return *a == '\0' && *b == '\0';
  };
  return same(name, "inf") || same(name, "nan");
}

bool used(const char* name) { return name != nullptr && name[0] != '\0'; }

}  // namespace

// ---------------------------------------------------------------------------
// Building the tree: the evaluator's own walk over the text with stand-ins,
// each step making a node. A part that depends on no variable is worked out
// at once and kept as a constant with the code it leaves in expr_error.

class CompiledTreeBuilder {
 public:
  using Node = CompiledExpression::Node;
  using Value = int32_t;

  CompiledTreeBuilder(const std::string& text, std::vector<Node>& nodes)
      : text_(text), nodes_(nodes) {}

  bool variable(int16_t b, int16_t e, Value* v) {
    if (e != b + 1) return false;
    const char c = text_[static_cast<size_t>(b)];
    if (c != kMark1 && c != kMark2) return false;
    *v = add(c == kMark1 ? Node::kVar1 : Node::kVar2);
    return true;
  }

  Value binary(char op, Value x, Value y) {
    if (constant(x) && constant(y)) {
      return fold([&] {
        leave(x);
        leave(y);
        return expr_operator(op, to_float32(nodes_[static_cast<size_t>(x)].value),
                             to_float32(nodes_[static_cast<size_t>(y)].value));
      });
    }
    const Value n = add(Node::kOperator);
    nodes_[static_cast<size_t>(n)].op = op;
    nodes_[static_cast<size_t>(n)].left = x;
    nodes_[static_cast<size_t>(n)].right = y;
    return n;
  }

  Value negate(Value x) {
    if (constant(x)) {
      return fold([&] {
        leave(x);
        return -nodes_[static_cast<size_t>(x)].value;
      });
    }
    return unary(Node::kNegate, x);
  }

  Value factorial(Value x) {
    if (constant(x)) {
      return fold([&] {
        leave(x);
        return static_cast<double>(
            expr_factorial(to_float32(nodes_[static_cast<size_t>(x)].value)));
      });
    }
    return unary(Node::kFactorial, x);
  }

  Value call(const ExprFunction& f, Value x) {
    if (constant(x)) {
      return fold([&] {
        leave(x);
        return f.apply(nodes_[static_cast<size_t>(x)].value);
      });
    }
    const Value n = unary(Node::kCall, x);
    nodes_[static_cast<size_t>(n)].apply = f.apply;
    return n;
  }

  Value call_without_partner(const ExprFunction& f) { return number(f.apply(0.0)); }

  Value empty_argument() {
    const Value n = number(0.0);
    nodes_[static_cast<size_t>(n)].code = kExprEvaluationError;  // SIN()
    return n;
  }

  Value number(double v) {
    const Value n = add(Node::kConstant);
    nodes_[static_cast<size_t>(n)].value = v;
    return n;
  }

 private:
  Value add(Node::Kind kind) {
    Node n{};
    n.kind = kind;
    nodes_.push_back(n);
    return static_cast<Value>(nodes_.size() - 1);
  }

  Value unary(Node::Kind kind, Value x) {
    const Value n = add(kind);
    nodes_[static_cast<size_t>(n)].left = x;
    return n;
  }

  bool constant(Value x) const { return nodes_[static_cast<size_t>(x)].kind == Node::kConstant; }

  // What evaluating a constant does to expr_error.
  void leave(Value x) const {
    const int16_t code = nodes_[static_cast<size_t>(x)].code;
    if (code != 0) expr_error = code;
  }

  // Works out a step on constants now, noting the code it leaves (the last
  // failing step's, or none); expr_error itself is left as it was.
  template <typename Step>
  Value fold(Step step) {
    const int16_t saved = expr_error;
    expr_error = 0;
    const double v = step();
    const int16_t code = expr_error;
    expr_error = saved;
    const Value n = number(v);
    nodes_[static_cast<size_t>(n)].code = code;
    return n;
  }

  const std::string& text_;
  std::vector<Node>& nodes_;
};

namespace {

// True when every bracket of `text` has a partner, the closing one after the
// opening one. Only then does a value's inside never meet the operator
// search at depth 0 (a "(" met at depth -1 would open it to the search).
bool brackets_pair(const std::string& text) {
  size_t depth = 0;
  for (const char c : text) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) return false;
      --depth;
    }
  }
  return depth == 0;
}

}  // namespace

CompiledExpression expr_compile(const char* text, const char* var1, const char* var2) {
  CompiledExpression c;
  c.text_ = text;
  c.var1_ = var1 == nullptr ? "" : var1;
  c.var2_ = var2 == nullptr ? "" : var2;
  c.uses_text_ = true;
  if (has_mark(text) || has_mark(c.var1_.c_str()) || has_mark(c.var2_.c_str())) return c;

  // The text as the sampler makes it, with stand-ins for the values.
  std::string t = text;
  if (used(var1)) str_replace_word(t, var1, kStandIn1, word_delimiters);
  const size_t count1 = static_cast<size_t>(std::count(t.begin(), t.end(), kMark1));
  if (count1 > 0 && used(var2) && could_match_a_value(var2)) return c;
  if (used(var2)) str_replace_word(t, var2, kStandIn2, word_delimiters);
  const size_t count2 = static_cast<size_t>(std::count(t.begin(), t.end(), kMark2));
  if (t.size() > kExprMaxTextLength || !brackets_pair(t)) return c;

  c.count1_ = count1;
  c.count2_ = count2;
  c.base_length_ = t.size() - kStandInLength * (count1 + count2);
  c.may_be_too_long_ = c.base_length_ + kLongestValueText * (count1 + count2) > kExprMaxTextLength;

  const int16_t n = static_cast<int16_t>(t.size());
  std::vector<int16_t> partner(t.size() + 1), stack(t.size() + 1);
  expression_windows::ExpressionWindows w(&t[0], partner.data());
  w.find_partners(n, stack.data());
  CompiledTreeBuilder builder(t, c.nodes_);
  c.root_ = expression_windows::walk(w, builder, 0, n);
  c.uses_text_ = false;
  return c;
}

double CompiledExpression::value_as_read(float value) {
  const double d = static_cast<double>(value);
  // Below 2^23 the value times 10^6 is exact in double (24 + 14 bits), so
  // rounding it to a whole number in the current mode is what "%f" does
  // with the sixth decimal, and the quotient of two exact numbers is the
  // correctly rounded reading of those digits. NaN fails the test.
  if (std::fabs(d) < 8388608.0) return std::nearbyint(d * 1e6) / 1e6;
  // Whole numbers, infinities and NaN: the text itself is read.
  ValueText t(value);
  return expr_evaluate(t.text);
}

double CompiledExpression::evaluate_substituted(const char* text, const char* var1,
                                                const char* var2, float u, float v) {
  const ValueText value1(u);
  const ValueText value2(v);
  std::string work(text);
  if (used(var1)) str_replace_word(work, var1, value1.text, word_delimiters);
  if (used(var2)) str_replace_word(work, var2, value2.text, word_delimiters);
  return expr_evaluate(&work[0]);
}

double CompiledExpression::evaluate(float u, float v) const {
  if (uses_text_) return evaluate_substituted(text_.c_str(), var1_.c_str(), var2_.c_str(), u, v);
  if (may_be_too_long_) {
    // The text path refuses a substituted text beyond 16-bit positions.
    const size_t length = base_length_ + count1_ * static_cast<size_t>(ValueText(u).length) +
                          count2_ * static_cast<size_t>(ValueText(v).length);
    if (length > kExprMaxTextLength) {
      expr_error = kExprOutOfMemory;
      return 0.0;
    }
  }
  const double x1 = count1_ > 0 ? value_as_read(u) : 0.0;
  const double x2 = count2_ > 0 ? value_as_read(v) : 0.0;
  return eval(root_, x1, x2);
}

double CompiledExpression::eval(int32_t node, double x1, double x2) const {
  const Node& n = nodes_[static_cast<size_t>(node)];
  switch (n.kind) {
    case Node::kConstant:
      if (n.code != 0) expr_error = n.code;
      return n.value;
    case Node::kVar1: return x1;
    case Node::kVar2: return x2;
    case Node::kNegate: return -eval(n.left, x1, x2);
    case Node::kFactorial:
      return static_cast<double>(expr_factorial(to_float32(eval(n.left, x1, x2))));
    case Node::kCall: return n.apply(eval(n.left, x1, x2));
    case Node::kOperator: {
      const double a = to_float32(eval(n.left, x1, x2));
      const double b = to_float32(eval(n.right, x1, x2));
      return expr_operator(n.op, a, b);
    }
  }
  return 0.0;
}
