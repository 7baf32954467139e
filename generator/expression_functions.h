// The one table of the expression functions: the name the evaluator reads,
// the other names the checker replaces, the name the help shows, and the
// value. The checker, the evaluators, the help text and the docs test all
// read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ExprFunction {
  /// The name written directly before "(" once a line is checked: "SIN".
  const char* name;
  /// Other names, lower case, replaced by `name` when a line is checked
  /// (whole words, case-blind); null when there is none.
  const char* alias;
  /// The name the help lists ("TG" for TAN), and the place it has there.
  const char* help_name;
  int8_t help_place;
  /// Blanks after the comma that follows the name in the help (two, or
  /// three after TGH); a line of the help ends after the seventh name.
  int8_t help_blanks;
  /// The value for the argument v.
  double (*apply)(double v);
};

/// The functions in the order in which the evaluators try them. Every name
/// followed by "(" is the start of no other, so at most one matches.
constexpr size_t expr_function_count = 17;
extern const ExprFunction expr_functions[expr_function_count];

/// The entry whose name is `name` (exactly `length` characters), or null.
const ExprFunction* expr_function_named(const char* name, size_t length);

/// The help's list of the functions: the help names in their places, each
/// followed by a comma and its blanks, seven to a line; later lines start
/// with `indent`. No comma after the last name, and no line end.
std::string expr_function_help_list(const char* indent);
