#include "generator/expression_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ascii.h"
#include "common/text.h"

const char word_delimiters[] = "+-*/^() !";

namespace {

// A set of characters looked up in one step; the terminator is in no set.
class CharSet {
 public:
  explicit CharSet(const char* chars) {
    for (; *chars != '\0'; ++chars) {
      const unsigned char c = static_cast<unsigned char>(*chars);
      bits_[c >> 6] |= uint64_t{1} << (c & 63);
    }
  }
  bool has(char ch) const {
    const unsigned char c = static_cast<unsigned char>(ch);
    return (bits_[c >> 6] >> (c & 63)) & 1;
  }

 private:
  uint64_t bits_[4] = {0, 0, 0, 0};
};

// One left-to-right pass of str_replace_word over `text` (length tl) as it
// was at the call. `emit_char` receives each kept character, `emit_word`
// each place where the replacement goes. Boundaries are read from the
// original text only, so a replacement is never scanned again.
template <typename Char, typename Word>
void scan_words(const char* text, size_t tl, const char* word, size_t wl,
                const char* delimiter_chars, Char emit_char, Word emit_word) {
  const CharSet delimiters(delimiter_chars);
  size_t p = 0;
  while (p <= tl) {
    // A word stands whole when the characters on both sides of it are
    // delimiters or the ends of the text; the first and the last character
    // of the text are tested like all others.
    const bool before = p == 0 || delimiters.has(text[p - 1]);
    size_t k = 0;
    if (before) {
      while (k < wl && p + k < tl && ascii_upper(text[p + k]) == ascii_upper(word[k])) ++k;
    }
    const size_t q = p + k;
    const bool after = q == tl || delimiters.has(text[q]);
    if (after && k == wl) {
      emit_word();
      p += wl;
    } else {
      if (p < tl) emit_char(text[p]);
      ++p;
    }
  }
}

}  // namespace

char* str_upper(char* text) {
  for (char* p = text; *p != '\0'; ++p) *p = ascii_upper(*p);
  return text;
}

// Positions are 16-bit; texts are shorter than 32768 characters. Should a
// longer one come, the walk still stays inside it and the answer saturates.
namespace {
int16_t position16(size_t i) { return static_cast<int16_t>(i < INT16_MAX ? i : INT16_MAX); }
}  // namespace

int16_t str_prefix_cmp(const char* a, const char* b, int16_t n) {
  // A negative n is never reached: the walk runs to the first difference.
  const size_t limit = n < 0 ? SIZE_MAX : static_cast<size_t>(n);
  size_t i = 0;
  while (i != limit && a[i] != '\0' && b[i] != '\0' && a[i] == b[i]) ++i;
  if (i == limit || (a[i] == '\0' && b[i] == '\0')) return -1;
  return position16(i);
}

int16_t str_match_bracket(const char* text, int16_t start) {
  if (start < 0) return -1;
  int32_t i = start;
  int depth = 0;
  if (text[i] == '(') {
    depth = 1;
    // Steps forward to the terminator at most; the terminator counts as
    // neither bracket.
    while (text[i] != '\0' && depth != 0 && i < INT16_MAX) {
      ++i;
      if (text[i] == '(') ++depth;
      else if (text[i] == ')') --depth;
    }
    return depth == 0 ? static_cast<int16_t>(i) : -1;
  }
  if (text[i] == ')') {
    depth = 1;
    while (i > 0 && depth != 0) {
      --i;
      if (text[i] == ')') ++depth;
      else if (text[i] == '(') --depth;
    }
    return depth == 0 ? static_cast<int16_t>(i) : -1;
  }
  return -1;
}

char* str_bracket_inner(char* text, int16_t i) {
  const int16_t m = str_match_bracket(text, i);
  if (m == -1) {
    text[0] = '\0';
    return text;
  }
  // An empty pair makes start > end: str_keep_range then answers null and
  // leaves the text as it was.
  if (m > i) return str_keep_range(text, static_cast<int16_t>(i + 1), static_cast<int16_t>(m - 1));
  return str_keep_range(text, static_cast<int16_t>(m + 1), static_cast<int16_t>(i - 1));
}

int16_t str_count_char(const char* text, char c) {
  if (c == '\0') return 0;
  int16_t n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == c && n < INT16_MAX) ++n;
  }
  return n;
}

char* str_replace_word(char* text, size_t capacity, const char* word, const char* replacement,
                       const char* delimiters) {
  const size_t wl = std::strlen(word);
  const size_t tl = std::strlen(text);
  if (wl == 0 || tl < wl) return text;
  const size_t rl = std::strlen(replacement);

  // First pass: the length of the result, so that a result that would not
  // fit leaves the text untouched.
  size_t out_len = 0;
  scan_words(
      text, tl, word, wl, delimiters, [&](char) { ++out_len; }, [&] { out_len += rl; });
  if (out_len >= capacity) return nullptr;

  char* work = static_cast<char*>(std::malloc(out_len + 1));
  if (work == nullptr) return text;  // no memory: unchanged, nothing reported
  size_t n = 0;
  scan_words(
      text, tl, word, wl, delimiters, [&](char c) { work[n++] = c; },
      [&] {
        std::memcpy(work + n, replacement, rl);
        n += rl;
      });
  work[n] = '\0';
  std::memcpy(text, work, n + 1);
  std::free(work);
  return text;
}

std::string& str_replace_word(std::string& text, const char* word, const char* replacement,
                              const char* delimiters) {
  const size_t wl = std::strlen(word);
  const size_t tl = text.size();
  if (wl == 0 || tl < wl) return text;
  const size_t rl = std::strlen(replacement);
  // The sampler calls this for every grid point: the work text keeps its
  // room from call to call, and copying it back reuses the text's own.
  thread_local std::string work;
  work.clear();
  // text.c_str() is NUL-terminated, so reading text[tl] is in bounds.
  scan_words(
      text.c_str(), tl, word, wl, delimiters, [&](char c) { work.push_back(c); },
      [&] { work.append(replacement, rl); });
  text.assign(work);
  return text;
}

char* str_replace_char(char* text, char from, char to) {
  if (from == '\0') return text;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == from) *p = to;
  }
  return text;
}

ValueText::ValueText(float value) {
  length = std::snprintf(text, sizeof text, "(%f)", static_cast<double>(value));
}
