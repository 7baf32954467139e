#include "generator/expression_check.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/text.h"
#include "generator/expression_eval.h"
#include "generator/expression_functions.h"
#include "generator/expression_text.h"

namespace {

const char kNotFirst[] = "!.,)^/*";
const char kNotLast[] = "+-^.,(/*";
const char kAllowed[] =
    "_! .,()^-/*+abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const char kAfterClose[] = "!+-/*^)";
const char kNumberChars[] = "0123456789.,";
const char kAfterNumber[] = "!+-/*^_()0123456789.,";
const char kOperators[] = "+-/*^";
const char kSkippedBetweenNames[] = "+-*^/(0123456789.=_";
const char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The constant replaced before the function names' other names.
const char kPiWord[] = "pi";
const char kPiValue[] = "3.14159265358979323846";

// Membership in a character set; the terminator is in no set.
bool in_set(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// A failing test: its code goes to expr_error and the result is 0.
int16_t reject(int16_t code) {
  expr_error = code;
  return 0;
}

// The names written directly before "(", from the left: `known(name,
// length)` is asked about each until it says no. The start of that name,
// or kEveryNameKnown when every name is known.
constexpr size_t kEveryNameKnown = static_cast<size_t>(-1);

template <typename Known>
size_t first_unknown_name(const char* text, Known known) {
  size_t i = 0;
  for (;;) {
    while (in_set(text[i], kSkippedBetweenNames)) ++i;
    const size_t start = i;
    while (in_set(text[i], kNameChars)) ++i;
    // The name runs from `start` to just before "("; it is never empty,
    // since "(" is among the skipped characters.
    if (text[i] == '(' && !known(text + start, i - start)) return start;
    if (text[i] == '\0') return kEveryNameKnown;
    ++i;  // over the character reached, whatever it is
    if (text[i] == '\0') return kEveryNameKnown;
  }
}

bool is_function_name(const char* name, size_t length) {
  return expr_function_named(name, length) != nullptr;
}

}  // namespace

int16_t check_function_names(const char* text) {
  return first_unknown_name(text, is_function_name) == kEveryNameKnown ? 1 : 0;
}

int16_t check_expression(char* text) { return check_expression_at(text, nullptr); }

namespace {

bool is_blank_removed(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A function's name or one of the other names the check replaces, in a
// text without blanks, upper case, before the replacements.
bool is_name_before_replacement(const char* name, size_t length) {
  if (is_function_name(name, length)) return true;
  if (length == 2 && std::strncmp(name, "PI", 2) == 0) return true;
  for (const ExprFunction& f : expr_functions) {
    if (f.alias != nullptr && std::strlen(f.alias) == length) {
      char upper[16];
      std::snprintf(upper, sizeof upper, "%s", f.alias);
      str_upper(upper);
      if (std::strncmp(upper, name, length) == 0) return true;
    }
  }
  return false;
}

// The first name written directly before "(" that is neither a function nor
// one of the other names the check replaces, or -1.
int32_t unknown_name_position(const char* text) {
  const size_t start = first_unknown_name(text, is_name_before_replacement);
  return start == kEveryNameKnown ? -1 : static_cast<int32_t>(start);
}

}  // namespace

int16_t check_expression_at(char* text, int32_t* position) {
  // Where each character of the text without blanks stood as typed.
  std::vector<int32_t> typed_at;
  auto reject_at = [&](int16_t code, int32_t at) {
    if (position != nullptr) {
      *position = at >= 0 && static_cast<size_t>(at) < typed_at.size() ? typed_at[at] : -1;
    }
    return reject(code);
  };

  // A text that fills the whole buffer was cut when it was read: too long.
  size_t typed = 0;
  while (typed < kExpressionSize && text[typed] != '\0') ++typed;
  if (typed >= kExpressionSize) return reject_at(kExprTooLong, -1);
  if (position != nullptr) {
    for (size_t i = 0; i < typed; ++i) {
      if (!is_blank_removed(text[i])) typed_at.push_back(static_cast<int32_t>(i));
    }
  }

  str_remove_char(text, ' ');
  str_remove_char(text, '\t');
  str_remove_char(text, '\n');
  str_upper(text);

  const size_t length = std::strlen(text);
  if (length > 0) {
    if (in_set(text[0], kNotFirst)) return reject_at(kExprBadBegin, 0);
    if (in_set(text[length - 1], kNotLast)) {
      return reject_at(kExprBadEnd, static_cast<int32_t>(length - 1));
    }
  }

  size_t opening = 0, closing = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    const char next = text[i + 1];  // the terminator after the last character
    const int32_t here = static_cast<int32_t>(i);
    if (!in_set(c, kAllowed)) return reject_at(kExprInvalidCharacter, here);
    if (c == ')' && next != '\0' && !in_set(next, kAfterClose))
      return reject_at(kExprOperatorExpected, here + 1);
    if (in_set(c, kNumberChars) && next != '\0' && !in_set(next, kAfterNumber)) {
      return reject_at(kExprOperatorExpected, here + 1);
    }
    if (in_set(c, kOperators) && in_set(next, kOperators)) {
      return reject_at(kExprOperatorFollows, here + 1);
    }
    if (c == '(') ++opening;
    else if (c == ')') ++closing;
  }
  if (opening != closing) return reject_at(kExprBracketCount, -1);
  // The names are looked for again only when they fail, on this copy.
  const std::string before_names = position != nullptr ? std::string(text, length) : "";

  // The alternative names, on a copy that may grow: "pi" alone adds 20
  // characters. The result must still fit the buffer.
  std::string work(text, length);
  // Every name matched is a whole word of letters and every replacement is
  // one too (or a number for pi) that matches no other name, so the order
  // of the replacements does not matter.
  str_replace_word(work, kPiWord, kPiValue, word_delimiters);
  for (const ExprFunction& f : expr_functions) {
    if (f.alias != nullptr) str_replace_word(work, f.alias, f.name, word_delimiters);
  }
  if (work.size() > kExpressionSize - 1) return reject_at(kExprTooLong, -1);
  std::memcpy(text, work.c_str(), work.size() + 1);

  str_replace_char(text, ',', '.');
  if (check_function_names(text) == 0) {
    return reject_at(kExprUnknownFunction,
                     position != nullptr ? unknown_name_position(before_names.c_str()) : -1);
  }
  return 1;
}
