// Checking and normalising an expression as it is typed.
#pragma once

#include <cstddef>
#include <cstdint>

/// Size of an expression buffer, NUL included: at most 299 characters.
constexpr size_t kExpressionSize = 300;

/// Tests `text` (a buffer of kExpressionSize bytes) and rewrites it in place
/// into the evaluator's form: no blanks, upper case, alternative names and pi
/// replaced, "," as ".". 1 when it passes (expr_error untouched); 0 with
/// expr_error set when it fails: codes 4 and 11 (first, last character),
/// then per position from the left 5, 3, 3, 10, then 6 (bracket counts), 12
/// (longer than 299 characters once the names are replaced) and 7 (unknown
/// function). A buffer with no terminator in its kExpressionSize bytes gives
/// 12 at once. A rejected text may be left partly rewritten.
int16_t check_expression(char* text);

/// check_expression(), telling also where a rejected text went wrong:
/// `*position` receives the position in `text` as it was given (blanks
/// counted) of the first character found at fault, or -1 when the fault
/// belongs to no one character (bracket counts, length). Unchanged when the
/// text passes.
int16_t check_expression_at(char* text, int32_t* position);

/// 1 when every name written directly before "(" is a known function.
int16_t check_function_names(const char* text);
