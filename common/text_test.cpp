/*
 * Table tests for the text helpers: each case copies its input into a writable local buffer with
 * snprintf, then checks both the result returned and the text left in the buffer.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(StrFindChar, FindsFirstAndReportsMissing) {
  EXPECT_EQ(str_find_char('.', "a.b.c"), 1);
  EXPECT_EQ(str_find_char('a', "a.b.c"), 0);
  EXPECT_EQ(str_find_char('x', "a.b.c"), -1);
  EXPECT_EQ(str_find_char('x', ""), -1);
  // The zero byte gives -1, not 3, which is the position of the terminator of "abc".
  EXPECT_EQ(str_find_char('\0', "abc"), -1);
}

TEST(StrRemoveChar, RemovesEveryOccurrenceKeepingOrder) {
  struct Case {
    const char* in;
    char c;
    const char* out;
  } cases[] = {
      {"file = my scene.qmz", ' ', "file=myscene.qmz"},
      {"   ", ' ', ""},
      {"abc", 'x', "abc"},
      {"", ' ', ""},
      {"\tA\tB\t", '\t', "AB"},
  };
  for (const Case& k : cases) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", k.in);
    // The result must be the buffer itself, compared as a pointer.
    EXPECT_EQ(str_remove_char(buf, k.c), buf);
    EXPECT_STREQ(buf, k.out) << "input \"" << k.in << "\"";
  }
}

TEST(StrKeepRange, CasesInOrderOfTheRules) {
  struct Case {
    const char* in;
    int16_t start, end;
    bool null_result;
    const char* out;
  } cases[] = {
      {"ABCDEF", 1, 3, false, "BCD"},
      {"ABCDEF", 3, 1, true, "ABCDEF"},  // start > end: unchanged, null
      {"ABCDEF", -5, 1, false, "AB"},    // negative start counts as 0
      {"ABCDEF", 4, 99, false, "EF"},    // end past the text: last position
      {"ABCDEF", 6, 10, false, ""},      // start beyond the last position
      {"ABCDEF", 0, 5, false, "ABCDEF"},
      {"", 0, 0, false, ""},
      {"A", 0, 0, false, "A"},
      {"ABC", -3, -1, false, ""},  // whole range before the text
  };
  for (const Case& k : cases) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", k.in);
    char* r = str_keep_range(buf, k.start, k.end);
    // Both the null result and the buffer are checked, so the start > end case must also leave
    // "ABCDEF" untouched.
    EXPECT_EQ(r == nullptr, k.null_result) << k.in << " " << k.start << ".." << k.end;
    EXPECT_STREQ(buf, k.out) << k.in << " " << k.start << ".." << k.end;
  }
}

TEST(StrAddDefaultExtension, OnlyWithoutADotAndOnlyWhenItFits) {
  const struct {
    const char* in;
    size_t size;
    bool fits;
    const char* out;
  } cases[] = {
      {"cube", 16, true, "cube.QMZ"},
      {"cube.qmz", 16, true, "cube.qmz"},  // a dot anywhere: unchanged
      {"a.b/cube", 16, true, "a.b/cube"},
      {"sub/cube.", 16, true, "sub/cube."},
      {"", 16, true, ".QMZ"},
      {"cubecubecub", 16, true, "cubecubecub.QMZ"},  // 15 characters and the NUL
      {"cubecubecube", 16, false, "cubecubecube"},   // never cut down
      {"cubecubecubecube.", 18, true, "cubecubecubecube."},
  };
  for (const auto& c : cases) {
    // The array holds 32 bytes, but the routine is told c.size, so fitting is judged against 16 or
    // 18, not 32.
    char name[32] = {};
    std::snprintf(name, sizeof name, "%s", c.in);
    // ".QMZ" adds 4 characters: "cubecubecub" (11) plus 4 plus the NUL makes 16 and fits exactly,
    // while "cubecubecube" would need 17 and is left alone.
    EXPECT_EQ(str_add_default_extension(name, c.size, ".QMZ"), c.fits) << c.in;
    EXPECT_STREQ(name, c.out) << c.in;
  }
}

}  // namespace
