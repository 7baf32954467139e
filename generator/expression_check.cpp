#include "generator/expression_check.h"

#include <cstring>
#include <string>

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

}  // namespace

int16_t check_function_names(const char* text) {
  size_t i = 0;
  for (;;) {
    while (in_set(text[i], kSkippedBetweenNames)) ++i;
    const size_t start = i;
    while (in_set(text[i], kNameChars)) ++i;
    if (text[i] == '(') {
      // The name runs from `start` to just before "("; it is never empty,
      // since "(" is among the skipped characters.
      const size_t len = i - start;
      if (expr_function_named(text + start, len) == nullptr) return 0;
    }
    if (text[i] == '\0') return 1;
    ++i;  // over the character reached, whatever it is
    if (text[i] == '\0') return 1;
  }
}

int16_t check_expression(char* text) {
  // A text that fills the whole buffer was cut when it was read: too long.
  size_t typed = 0;
  while (typed < kExpressionSize && text[typed] != '\0') ++typed;
  if (typed >= kExpressionSize) return reject(kExprTooLong);

  str_remove_char(text, ' ');
  str_remove_char(text, '\t');
  str_remove_char(text, '\n');
  str_upper(text);

  const size_t length = std::strlen(text);
  if (length > 0) {
    if (in_set(text[0], kNotFirst)) return reject(kExprBadBegin);
    if (in_set(text[length - 1], kNotLast)) return reject(kExprBadEnd);
  }

  size_t opening = 0, closing = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    const char next = text[i + 1];  // the terminator after the last character
    if (!in_set(c, kAllowed)) return reject(kExprInvalidCharacter);
    if (c == ')' && next != '\0' && !in_set(next, kAfterClose))
      return reject(kExprOperatorExpected);
    if (in_set(c, kNumberChars) && next != '\0' && !in_set(next, kAfterNumber)) {
      return reject(kExprOperatorExpected);
    }
    if (in_set(c, kOperators) && in_set(next, kOperators)) return reject(kExprOperatorFollows);
    if (c == '(') ++opening;
    else if (c == ')') ++closing;
  }
  if (opening != closing) return reject(kExprBracketCount);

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
  if (work.size() > kExpressionSize - 1) return reject(kExprTooLong);
  std::memcpy(text, work.c_str(), work.size() + 1);

  str_replace_char(text, ',', '.');
  if (check_function_names(text) == 0) return reject(kExprUnknownFunction);
  return 1;
}
