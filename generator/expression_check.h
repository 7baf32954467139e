// Checking and normalising an expression as it is typed.
#pragma once

#include <cstddef>
#include <cstdint>

/// Size of an expression buffer, NUL included: at most 299 characters.
constexpr size_t kExpressionSize = 300;

/// Tests `text` (a buffer of kExpressionSize bytes) and rewrites it in place
/// into the evaluator's form: no blanks, upper case, alternative names and pi
/// replaced, "," as ".". 1 when it passes; 0 with expr_error set when it fails.
int16_t check_expression(char* text);

/// 1 when every name written directly before "(" is a known function.
int16_t check_function_names(const char* text);
