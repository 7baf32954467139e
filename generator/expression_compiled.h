// An expression read once and evaluated at many points.
//
// The sampler's way is to write each variable's value into the text as
// "(%f)" of its single-precision value and to evaluate that text. The
// compiled form gives the same double, the same expr_error and the same
// failures at every point without reading text again: the text is taken
// apart once, by the evaluator's own rules, into a tree of the shape the
// evaluator walks; each variable's value is what its six-decimal text reads
// as; parts that depend on no variable are worked out once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CompiledExpression {
 public:
  /// Evaluates as `evaluate_substituted` does, for any u and v.
  double evaluate(float u, float v) const;

  /// True when the text could not be taken apart into a tree that gives
  /// the same results at every point (brackets that do not pair, or a
  /// second variable's name that could be found inside the first one's
  /// value text): evaluate() then substitutes and evaluates text.
  bool uses_text() const { return uses_text_; }

  /// The text path: a copy of `text` with every whole-word, case-blind
  /// occurrence of var1 replaced by "(%f)" of u, then of var2 by that of v
  /// (a null or empty name is left alone), evaluated with expr_evaluate.
  static double evaluate_substituted(const char* text, const char* var1, const char* var2, float u,
                                     float v);

  /// The double that "(%f)" of `value` reads as inside an expression.
  static double value_as_read(float value);

 private:
  friend CompiledExpression expr_compile(const char* text, const char* var1, const char* var2);
  friend class CompiledTreeBuilder;

  struct Node {
    enum Kind : uint8_t { kConstant, kVar1, kVar2, kNegate, kFactorial, kCall, kOperator };
    Kind kind;
    char op;                  // kOperator
    int16_t code;             // kConstant: the code its parts leave in expr_error, 0 for none
    int32_t left;             // child (kNegate, kFactorial, kCall) or left operand
    int32_t right;            // right operand
    double value;             // kConstant
    double (*apply)(double);  // kCall
  };

  double eval(int32_t node, double x1, double x2) const;

  std::string text_, var1_, var2_;
  bool uses_text_ = true;
  std::vector<Node> nodes_;
  int32_t root_ = 0;
  // Length of the substituted text without the values, and the number of
  // values of each variable written into it.
  size_t base_length_ = 0;
  size_t count1_ = 0, count2_ = 0;
  // True when values as long as they come could take the substituted text
  // beyond what the evaluator takes apart: the lengths are then counted.
  bool may_be_too_long_ = false;
};

/// Reads `text` once for evaluation at many points of (var1, var2).
CompiledExpression expr_compile(const char* text, const char* var1, const char* var2);
