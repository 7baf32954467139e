// Evaluating an expression text: brackets stripped, one operator chosen at
// depth 0, operands evaluated recursively; signs, the seventeen functions,
// the factorial mark and decimal numbers.
#pragma once

#include <cstddef>
#include <cstdint>

/// The program-wide expression error code: 0 at start, never reset; every
/// failing step overwrites it.
extern int16_t expr_error;

/// The codes of expr_error (messages from expr_error_message).
enum ExprErrorCode : int16_t {
  kExprOk = 0,                // "No error found"
  kExprDivisionByZero = 1,    // evaluator: divisor below min_divisor
  kExprNegativeBase = 2,      // evaluator: negative base, fractional power
  kExprOperatorExpected = 3,  // checker
  kExprBadBegin = 4,          // checker
  kExprInvalidCharacter = 5,  // checker
  kExprBracketCount = 6,      // checker
  kExprUnknownFunction = 7,   // checker
  kExprOutOfMemory = 8,       // evaluator: no work memory, or a text of 32768+ characters
  kExprEvaluationError = 9,   // evaluator: a function call with an empty argument, "SIN()"
  kExprOperatorFollows = 10,  // checker
  kExprBadEnd = 11,           // checker
  kExprTooLong = 12,          // checker (and the dialogue): over 299 characters
};

/// The smallest magnitude of a divisor: 1e-8 in single precision.
constexpr float min_divisor = 1e-8f;

/// The message of an expression error code (0..12), or "" for any other code.
const char* expr_error_message(int16_t code);

/// The longest text the evaluator takes apart: positions are 16-bit. A
/// longer one gives 0 and code 8.
constexpr size_t kExprMaxTextLength = INT16_MAX;

/// Value of the expression `text`. The text is rewritten in place (it never
/// grows) and left as an unspecified remnant: pass a copy. Failures set
/// expr_error and give 0 for the failing part only. Works on windows of the
/// text without copying or allocating (apart from texts over 1024
/// characters); gives the same value and code as the plain step-by-step
/// reading kept with the tests (expression_reference.h) on every input.
double expr_evaluate(char* text);

/// One of the five operators on operands already rounded to single
/// precision, worked out in double. Division by less than min_divisor and a
/// negative base under a fractional power give 0 and their codes; NaN
/// operands give NaN without a code, as IEEE arithmetic does.
double expr_operator(char op, double a, double b);

/// n! for the integer part n of x, in single precision; 1 for n < 2.
/// Beyond 16 bits: infinity for x >= 32768, 1 for x < -32768; NaN gives NaN.
float expr_factorial(float x);
