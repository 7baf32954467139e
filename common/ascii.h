// Character classes and case folding of plain ASCII, the same whatever the C
// locale says. Every reader of the two programs that skips white space or
// folds letters uses these.
#pragma once

/// The six white-space characters: space, tab, new line, vertical tab, form
/// feed and carriage return.
constexpr bool is_ascii_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The digits 0..9.
constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

/// Letters a..z become A..Z; nothing else changes.
constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/// Letters A..Z become a..z; nothing else changes.
constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
