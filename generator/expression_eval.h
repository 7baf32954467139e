// Evaluating an expression text: brackets stripped, one operator chosen at
// depth 0, operands evaluated recursively; signs, the seventeen functions,
// the factorial mark and decimal numbers.
#pragma once

#include <cstdint>

/// The program-wide expression error code: 0 at start, never reset; every
/// failing step overwrites it.
extern int16_t expr_error;

/// The message of an expression error code (0..12), or "" for any other code.
const char* expr_error_message(int16_t code);

/// Value of the expression `text`. The text is rewritten in place (it never
/// grows) and left as an unspecified remnant: pass a copy. Failures set
/// expr_error and give 0 for the failing part only.
double expr_evaluate(char* text);

/// Index of the operator at which `text` splits, 0 when there is none.
int16_t expr_split_position(const char* text);

/// n! for the integer part n of x, in single precision; 1 for n < 2.
float expr_factorial(float x);
