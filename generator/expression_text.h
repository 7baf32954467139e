// Text routines over expression texts (NUL-terminated, caller's buffers).
// Indices, counts and lengths are 16-bit signed; -1 means "no such index" or
// "no difference".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// A value as it is written into an expression in place of a variable:
/// "(%f)" of the float. At most kLongestValueText characters for any finite
/// float: the sign, the 39 digits of FLT_MAX, the point, six decimals and
/// the two brackets.
constexpr size_t kLongestValueText = 49;
struct ValueText {
  char text[kLongestValueText + 1];
  int length;  ///< the characters in `text`
  explicit ValueText(float value);
};

/// "+-*/^() !": the delimiters around whole words in expressions.
extern const char word_delimiters[];

/// Letters a..z become A..Z; nothing else changes. Returns `text`.
char* str_upper(char* text);
/// -1 when the first n characters of a and b are equal (or both texts end
/// equal before that), else the index of the first difference
/// (case-sensitive). A negative n sets no limit.
int16_t str_prefix_cmp(const char* a, const char* b, int16_t n);
/// Index of the partner of the round bracket at i, or -1 (none, or text[i] is
/// no bracket). 0 <= i <= length of text.
int16_t str_match_bracket(const char* text, int16_t i);
/// Reduces `text` to what lies between the bracket at i and its partner.
/// Empties the text when there is no partner; returns null and leaves the
/// text unchanged for an empty pair "()".
char* str_bracket_inner(char* text, int16_t i);
/// Number of characters equal to c before the NUL (0 for c == NUL).
int16_t str_count_char(const char* text, char c);
/// Replaces every whole-word, case-blind occurrence of `word` (not empty) by
/// `replacement`. An occurrence stands whole when the characters on both
/// sides are in `delimiters` or are the ends of the text (so in AX, XA and X2
/// the word X is not replaced). One pass over the text as it was: a
/// replacement is never scanned again. `capacity` is the size of text's
/// buffer, NUL included: when the result would not fit, the text is left
/// unchanged and the result is null. Otherwise returns `text`; an empty word
/// leaves it unchanged.
char* str_replace_word(char* text, size_t capacity, const char* word, const char* replacement,
                       const char* delimiters);
/// The same on a text that grows as needed (the sampler's working copy).
std::string& str_replace_word(std::string& text, const char* word, const char* replacement,
                              const char* delimiters);
/// Every character `from` becomes `to`. Returns `text`.
char* str_replace_char(char* text, char from, char to);
