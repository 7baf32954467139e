/*
 * Drives the console mostly through MemoryConsole and checks two things: the exact bytes written
 * for terminals, plain terminals and pipes, and how lines, reals and 16-bit integers are read from
 * one shared stream, including what stays unread. One test uses StdConsole on temporary files,
 * which are not terminals. ScopedEnv changes process-wide environment variables for the
 * environment test.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(ConsoleOutput, TerminalGetsEscapesAndAPipeGetsNone) {
  // The same calls are made for both kinds of output, and only the terminal's output carries
  // escapes; colour 4 (red) becomes SGR 31.
  for (bool terminal : {true, false}) {
    MemoryConsole console("", terminal);
    EXPECT_EQ(console.writes_escapes(), terminal);
    console.write("a");
    console.set_text_color(4);
    console.print("%d|%s", 12, "b");
    console.reset_text_color();
    console.note_cursor();
    console.write_cp437(254);
    console.return_to_noted_cursor();
    console.clear_to_end_of_line();
    if (terminal) {
      EXPECT_EQ(console.output(), "a\033[31m12|b\033[0m\0337\u25A0\0338\033[K");
    } else {
      EXPECT_EQ(console.output(), "a12|b\u25A0");
    }
  }
}

TEST(ConsoleOutput, PlainTerminalGetsNoEscapes) {
  MemoryConsole console("", true, true);
  EXPECT_TRUE(console.is_terminal());
  EXPECT_FALSE(console.writes_escapes());
  console.set_text_color(4);
  console.write("a");
  console.reset_text_color();
  console.note_cursor();
  console.write_cp437(254);
  console.return_to_noted_cursor();
  console.clear_to_end_of_line();
  EXPECT_EQ(console.output(), "a\u25A0");
}

// Sets or unsets TERM and NO_COLOR for one case; the old values come back.
class ScopedEnv {
 public:
  // The old value is copied into a string before setenv, because a later setenv may overwrite the
  // text that getenv pointed to.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

TEST(ConsoleOutput, EnvironmentAsksForPlainText) {
  struct Case {
    const char* term;
    const char* no_color;
    bool unwanted;
  };
  // clang-format off
  const Case cases[] = {
      {"xterm-256color", nullptr, false}, {nullptr, nullptr, false},
      {"dumb", nullptr, true},            {"dumber", nullptr, false},
      {"xterm", "1", true},               {"xterm", "", false},
      {"xterm", "0", true},               {"dumb", "", true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("TERM=") + (c.term ? c.term : "(unset)") +
                 " NO_COLOR=" + (c.no_color ? c.no_color : "(unset)"));
    // Both objects are built anew in each pass and destroyed at its end in reverse order, so every
    // case starts from the environment the test found.
    ScopedEnv term("TERM", c.term);
    ScopedEnv no_color("NO_COLOR", c.no_color);
    // TERM must be exactly "dumb", so "dumber" does not count, and an empty NO_COLOR counts as
    // unset.
    EXPECT_EQ(escapes_unwanted(), c.unwanted);
  }
}

TEST(ConsoleOutput, LongFormattedTextIsWrittenWhole) {
  MemoryConsole console;
  // 1000 characters plus the brackets overflow the 256-byte buffer in print, so this takes the
  // path that formats a second time into a string sized from the first result.
  const std::string word(1000, 'w');
  console.print("<%s>", word.c_str());
  EXPECT_EQ(console.output(), "<" + word + ">");
}

TEST(ConsoleReadLine, LinesWithoutTheirEnds) {
  const struct {
    const char* input;
    bool got;
    const char* line;
    const char* rest;
  } cases[] = {
      {"sin(u)\nnext", true, "sin(u)", "next"},
      {"sin(u)\r\nnext", true, "sin(u)", "next"},  // a DOS line end
      {"a\rb\n", true, "a\rb", ""},                // only a CR before the LF goes
      {"\nnext", true, "", "next"},                // an empty line is a line
      {"last", true, "last", ""},                  // no line feed at the end
      {"", false, "keep", ""},                     // nothing: buffer unchanged
  };
  for (const auto& c : cases) {
    MemoryConsole console(c.input);
    // The buffer starts as "keep" and too_long as true: the empty-input case then shows that the
    // buffer is left alone, while too_long is still set to false.
    char buffer[20] = "keep";
    bool too_long = true;
    EXPECT_EQ(console.read_line(buffer, sizeof buffer, &too_long), c.got) << c.input;
    EXPECT_STREQ(buffer, c.line) << c.input;
    EXPECT_FALSE(too_long) << c.input;
    EXPECT_EQ(console.unread_input(), c.rest) << c.input;
  }
}

TEST(ConsoleReadLine, OverLongLineIsFlaggedAndNeverOverrunsTheBuffer) {
  struct Case {
    size_t length;
    const char* end;
    bool too_long;
  };
  // read_line is given size 10, so 9 characters fit; 10 characters are too long even with a CR
  // after them, because the CR is dropped before the length is compared.
  for (const Case& c : {Case{9, "\n", false}, Case{9, "\r\n", false}, Case{10, "\n", true},
                        Case{10, "\r\n", true}, Case{5000, "\n", true}, Case{10, "", true}}) {
    const std::string line(c.length, 'x');
    const std::string rest = c.end[0] != '\0' ? "rest" : "";  // no line end: end of input
    MemoryConsole console(line + c.end + rest);
    char buffer[12];
    // The '#' fill shows which bytes read_line writes: the 9 characters and the NUL at index 9,
    // never index 10.
    std::memset(buffer, '#', sizeof buffer);
    bool too_long = false;
    ASSERT_TRUE(console.read_line(buffer, 10, &too_long));
    EXPECT_EQ(too_long, c.too_long) << c.length << c.end;
    EXPECT_EQ(std::string(buffer), line.substr(0, 9));
    EXPECT_EQ(buffer[10], '#');               // the byte after the 10-byte field is untouched
    EXPECT_EQ(console.unread_input(), rest);  // the rest of the line is dropped
  }
}

TEST(ConsoleReadNumbers, RealsAsFormattedInput) {
  const struct {
    const char* input;
    bool got;
    float value;  // 99 when unchanged
    const char* rest;
  } cases[] = {
      {"-3", true, -3.0f, ""},
      {"  \n\t 2.5\n", true, 2.5f, "\n"},
      {"+.5x", true, 0.5f, "x"},
      {"7.", true, 7.0f, ""},
      {"1e3 4", true, 1000.0f, " 4"},
      {"1E-2", true, 0.01f, ""},
      {"2e", true, 2.0f, "e"},  // an exponent needs digits
      {"2e+x", true, 2.0f, "e+x"},
      {"0.1", true, 0.1f, ""},  // rounded once to single precision
      // Just beyond halfway between 1 and the next float: up, not down (as
      // rounding first to a double, then to a float, would give).
      {"1.000000059604644775390625000000000001", true, 0x1.000002p0f, ""},
      {"1.000000059604644775390625", true, 1.0f, ""},  // halfway: to even
      {"-3.00000011920928955078125000000001", true, -0x1.800002p1f, ""},
      {"1e39", true, INFINITY, ""},  // beyond single precision
      {"abc", false, 99.0f, "abc"},
      {"-abc", false, 99.0f, "-abc"},  // nothing is consumed
      {"  .x", false, 99.0f, ".x"},
      {"0x10", true, 0.0f, "x10"},  // decimal only
      {"inf", false, 99.0f, "inf"},
      {"nan", false, 99.0f, "nan"},
      {"", false, 99.0f, ""},
      {"  \n", false, 99.0f, ""},
  };
  for (const auto& c : cases) {
    MemoryConsole console(c.input);
    float value = 99.0f;
    EXPECT_EQ(console.read_real(value), c.got) << c.input;
    // Values are compared exactly, since each expected value is the float that one rounding of the
    // text gives, and INFINITY compares equal to itself.
    EXPECT_EQ(value, c.value) << c.input;
    // Text read ahead but not part of the number, such as the "e" of "2e", is given back and shows
    // up here.
    EXPECT_EQ(console.unread_input(), c.rest) << c.input;
  }
}

TEST(ConsoleReadNumbers, Integers) {
  const struct {
    const char* input;
    bool got;
    int16_t value;  // 25 when unchanged
    const char* rest;
  } cases[] = {
      {"30\n", true, 30, "\n"},
      {"\n\n  -7 8", true, -7, " 8"},
      {"+500", true, 500, ""},
      {"3.7", true, 3, ".7"},      // the fraction waits for the next question
      {"65541", true, 32767, ""},  // beyond 16 bits: the nearest 16-bit value
      {"-99999999999999999999", true, -32768, ""},
      {"0005", true, 5, ""},
      {"abc 5", false, 25, "abc 5"},
      {"- 5", false, 25, "- 5"},
      {"", false, 25, ""},
  };
  for (const auto& c : cases) {
    MemoryConsole console(c.input);
    int16_t value = 25;
    // The magnitude saturates at 40000 while digits are read, so "65541" ends at 32767 and the
    // long run of nines at -32768, without overflow.
    EXPECT_EQ(console.read_int16(value), c.got) << c.input;
    EXPECT_EQ(value, c.value) << c.input;
    EXPECT_EQ(console.unread_input(), c.rest) << c.input;
  }
}

// A non-number answer is never skipped. It stays at the front of the input, so every later read,
// real or integer, fails on it and leaves its target unchanged.
TEST(ConsoleReadNumbers, UnreadAnswerBlocksEveryLaterNumber) {
  MemoryConsole console("2\nabc\n5\n");
  float a = 0, b = 9;
  int16_t n = 25;
  EXPECT_TRUE(console.read_real(a));
  EXPECT_FALSE(console.read_real(b));
  EXPECT_FALSE(console.read_int16(n));
  EXPECT_EQ(a, 2.0f);
  EXPECT_EQ(b, 9.0f);
  EXPECT_EQ(n, 25);
  EXPECT_EQ(console.unread_input(), "abc\n5\n");
}

TEST(ConsoleRead, LinesThenNumbersShareOneStream) {
  // After two lines, numbers are read across line ends: "-3 3\n\n-3\n3" gives four reals, then
  // "25\n25 4 8" gives four integers. The input is then spent, so the last read_line fails.
  MemoryConsole console("u\nsin(u)*cos(v)\n-3 3\n\n-3\n3 25\n25 4 8");
  char line[300];
  ASSERT_TRUE(console.read_line(line, sizeof line));
  EXPECT_STREQ(line, "u");
  ASSERT_TRUE(console.read_line(line, sizeof line));
  EXPECT_STREQ(line, "sin(u)*cos(v)");
  float r[4] = {};
  for (float& x : r) ASSERT_TRUE(console.read_real(x));
  EXPECT_EQ(r[0], -3.0f);
  EXPECT_EQ(r[3], 3.0f);
  int16_t n[4] = {};
  for (int16_t& x : n) ASSERT_TRUE(console.read_int16(x));
  EXPECT_EQ(n[0], 25);
  EXPECT_EQ(n[3], 8);
  EXPECT_FALSE(console.read_line(line, sizeof line));
}

TEST(StdConsole, ReadsAFileAndWritesWithoutEscapesWhenNotATerminal) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  std::fputs("line one\r\n 42 x", in);
  std::rewind(in);
  {
    // The console lives in this block, so all its writes are done before the file is read back;
    // put flushes after each write anyway.
    StdConsole console(in, out);
    EXPECT_FALSE(console.is_terminal());
    char line[50];
    ASSERT_TRUE(console.read_line(line, sizeof line));
    EXPECT_STREQ(line, "line one");
    int16_t n = 0;
    EXPECT_TRUE(console.read_int16(n));
    EXPECT_EQ(n, 42);
    EXPECT_FALSE(console.read_int16(n));
    console.set_text_color(2);
    console.write("Thinking");
    console.note_cursor();
    console.reset_text_color();
    console.write_cp437(201);
  }
  std::rewind(out);
  char written[64] = {};
  const size_t got = std::fread(written, 1, sizeof written - 1, out);
  // A temporary file is not a terminal, so the colour and cursor escapes are left out and only the
  // text and the UTF-8 box corner remain.
  EXPECT_EQ(std::string(written, got), "Thinking\u2554");
  std::fclose(in);
  std::fclose(out);
}

}  // namespace
}  // namespace platform
