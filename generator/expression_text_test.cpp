#include "generator/expression_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

TEST(StrUpper, FoldsOnlyAsciiLetters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"sin(x)", "SIN(X)"},
      {"3.5+", "3.5+"},
      {"aZz_09!", "AZZ_09!"},
      {"\x82\xe9\xff"
       "a",
       "\x82\xe9\xff"
       "A"},  // above 127: unchanged
      {"", ""},
  };
  for (const Case& k : cases) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", k.in);
    EXPECT_EQ(str_upper(buf), buf);
    EXPECT_STREQ(buf, k.out) << k.in;
  }
}

TEST(StrPrefixCmp, StopsAfterNCharacters) {
  struct Case {
    const char* a;
    const char* b;
    int16_t n;
    int16_t result;
  } cases[] = {
      {"SIN(X)", "SIN(", 4, -1},
      {"SINH(X)", "SIN(", 4, 3},
      {"SIN", "SIN(", 4, 3},  // a text shorter than n matches only an equal one
      {"SIN", "SIN", 4, -1},
      {"SIN(X)", "SIN(", 0, -1},
      {"", "", 3, -1},
      {"COS(1)", "SIN(", 4, 0},
      {"SQRT(2)", "SQR(", 4, 3},
      {"SIN(", "SINH", -1, 3},  // a negative count is never reached
      {"SIN", "SIN", -1, -1},
      {"", "", -1, -1},
      {"SINH", "SIN", -1, 3},
      {"COS", "SIN", -1, 0},
      {"sin", "SIN", -1, 0},
      {"", "A", -1, 0},
      {"ARCSIN", "ARCCOS", -1, 3},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(str_prefix_cmp(k.a, k.b, k.n), k.result) << k.a << " / " << k.b << " n=" << k.n;
  }
}

TEST(StrMatchBracket, PartnersBothWaysAndMisses) {
  struct Case {
    const char* text;
    int16_t i;
    int16_t result;
  } cases[] = {
      {"(A)(B)", 0, 2},    {"(A)(B)", 3, 5},    {"(A)(B)", 5, 3},    {"(A)(B)", 2, 0},
      {"(()", 0, -1},      {"(()", 1, 2},       {")(", 0, -1},       {")(", 1, -1},
      {"(A)", 1, -1},  // no bracket at i
      {"(A)", 3, -1},  // i at the terminator
      {"((X)+(Y))", 0, 8}, {"((X)+(Y))", 8, 0}, {"((X)+(Y))", 5, 7}, {"()", 0, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(str_match_bracket(k.text, k.i), k.result) << k.text << " at " << k.i;
  }
}

TEST(StrBracketInner, KeepsInsideEmptiesOrRefuses) {
  struct Case {
    const char* in;
    int16_t i;
    bool null_result;
    const char* out;
  } cases[] = {
      {"SIN((X))+1", 3, false, "(X)"}, {"SIN((X))+1", 7, false, "(X)"},  // from the closing bracket
      {"(1+2", 0, false, ""},                                            // no partner: emptied
      {"()", 0, true, "()"},                                   // empty pair: null, unchanged
      {"A()B", 2, true, "A()B"},       {"(A)", 1, false, ""},  // no bracket at i: no partner
      {"((2))", 0, false, "(2)"},
  };
  for (const Case& k : cases) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", k.in);
    char* r = str_bracket_inner(buf, k.i);
    EXPECT_EQ(r == nullptr, k.null_result) << k.in << " at " << k.i;
    if (!k.null_result) {
      EXPECT_EQ(r, buf);
    }
    EXPECT_STREQ(buf, k.out) << k.in << " at " << k.i;
  }
}

TEST(StrCountChar, CountsInsideBracketsToo) {
  EXPECT_EQ(str_count_char("SIN(X+1)-2", '+'), 1);
  EXPECT_EQ(str_count_char("SIN(X+1)-2", '-'), 1);
  EXPECT_EQ(str_count_char("((()))", '('), 3);
  EXPECT_EQ(str_count_char("ABC", '+'), 0);
  EXPECT_EQ(str_count_char("ABC", '\0'), 0);
  EXPECT_EQ(str_count_char("", 'A'), 0);
}

TEST(StrReplaceChar, EveryOccurrence) {
  char buf[32] = "1,5+2,25,";
  EXPECT_EQ(str_replace_char(buf, ',', '.'), buf);
  EXPECT_STREQ(buf, "1.5+2.25.");
  char none[8] = "ABC";
  str_replace_char(none, '\0', 'X');  // the terminator is never replaced
  EXPECT_STREQ(none, "ABC");
}

struct WordCase {
  const char* text;
  const char* word;
  const char* replacement;
  const char* out;
};

// Whole words only, case-blind, one pass over the text as it was; the first
// and the last character of the text are tested like all others.
const WordCase kWordCases[] = {
    {"SEN(X)+SENH(X)", "sen", "SIN", "SIN(X)+SENH(X)"},
    {"X*Y", "x", "(1.500000)", "(1.500000)*Y"},
    {"X*Y", "y", "(-2.000000)", "X*(-2.000000)"},
    {"X", "x", "(1.000000)", "(1.000000)"},
    {"A", "xyz", "Q", "A"},    // text shorter than the word
    {"AX", "x", "(1)", "AX"},  // letter before, first character
    {"XA", "x", "(1)", "XA"},  // letter after, last character
    {"X2", "x", "(1)", "X2"},
    {"2X", "x", "(1)", "2X"},
    {"XX+X", "x", "(1)", "XX+(1)"},
    {"X+X-X*X/X^X(X) X!", "x", "Y", "Y+Y-Y*Y/Y^Y(Y) Y!"},
    {"sin(x)", "X", "u", "sin(u)"},  // replacement kept in its own case
    {"X+X", "x", "X+X", "X+X+X+X"},  // a replacement is not scanned again
    {"PI*2+SPI+PIE", "pi", "3.14", "3.14*2+SPI+PIE"},
    {"X.X", "x", "1", "X.X"},  // "." is not a delimiter
    {"", "x", "1", ""},
};

TEST(StrReplaceWord, FixedBufferTable) {
  for (const WordCase& k : kWordCases) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", k.text);
    EXPECT_EQ(str_replace_word(buf, sizeof buf, k.word, k.replacement, word_delimiters), buf)
        << k.text;
    EXPECT_STREQ(buf, k.out) << k.text << " : " << k.word << " -> " << k.replacement;
  }
}

TEST(StrReplaceWord, GrowingTextTable) {
  for (const WordCase& k : kWordCases) {
    std::string text = k.text;
    EXPECT_EQ(&str_replace_word(text, k.word, k.replacement, word_delimiters), &text);
    EXPECT_EQ(text, k.out) << k.text << " : " << k.word << " -> " << k.replacement;
  }
}

TEST(StrReplaceWord, RefusesAResultThatWouldNotFit) {
  // "X+X" (3) becomes "(10)+(10)" (9): needs 10 bytes with the terminator.
  char exact[10] = "X+X";
  EXPECT_EQ(str_replace_word(exact, sizeof exact, "x", "(10)", word_delimiters), exact);
  EXPECT_STREQ(exact, "(10)+(10)");

  // One byte short: null, the text unchanged, and the byte past the
  // capacity never written.
  char small[11];
  std::memset(small, '#', sizeof small);
  std::memcpy(small, "X+X", 4);
  EXPECT_EQ(str_replace_word(small, 9, "x", "(10)", word_delimiters), nullptr);
  EXPECT_STREQ(small, "X+X");
  EXPECT_EQ(small[9], '#');
  EXPECT_EQ(small[10], '#');
}

TEST(StrReplaceWord, GrowsFarBeyondAnyFixedBuffer) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += i ? "*X" : "X";
  str_replace_word(text, "x", "(-123456.789000)", word_delimiters);
  EXPECT_EQ(text.size(), 150u * 16u + 149u);
  EXPECT_EQ(text.compare(0, 17, "(-123456.789000)*"), 0);
}

TEST(StrReplaceWord, TakesAnyDelimiterSet) {
  char buf[32] = "a.b.ab";
  str_replace_word(buf, sizeof buf, "b", "C", ".");
  EXPECT_STREQ(buf, "a.C.ab");
}

TEST(StrReplaceWord, EmptyWordLeavesTextAlone) {
  char buf[16] = "X+Y";
  EXPECT_EQ(str_replace_word(buf, sizeof buf, "", "Q", word_delimiters), buf);
  EXPECT_STREQ(buf, "X+Y");
  std::string s = "X+Y";
  str_replace_word(s, "", "Q", word_delimiters);
  EXPECT_EQ(s, "X+Y");
}

TEST(WordDelimiters, AreTheNineCharacters) { EXPECT_STREQ(word_delimiters, "+-*/^() !"); }

// The longest value text is that of -FLT_MAX, and it fits.
TEST(ValueText, FloatsInBracketsWithSixDecimals) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, "(0.000000)"},
      {-1.5f, "(-1.500000)"},
      {0.1f, "(0.100000)"},
      {1e-7f, "(0.000000)"},
      {-FLT_MAX, "(-340282346638528859811704183484516925440.000000)"},
  };
  for (const auto& c : cases) {
    const ValueText t(c.value);
    EXPECT_STREQ(t.text, c.text);
    EXPECT_EQ(t.length, static_cast<int>(std::strlen(c.text)));
  }
  EXPECT_EQ(ValueText(-FLT_MAX).length, static_cast<int>(kLongestValueText));
}

}  // namespace
