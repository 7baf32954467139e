#include "terminal/key_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace terminal {
namespace {

// The key codes for `bytes`, with a timeout after the last byte.
std::vector<int> decode_keys(const std::string& bytes) {
  KeyDecoder d;
  d.feed(bytes.data(), bytes.size());
  d.timeout();
  std::vector<int> codes;
  while (d.has_key()) codes.push_back(d.next());
  return codes;
}

// ---- Keys -----------------------------------------------------------------------

TEST(TerminalKeys, SequencesToDosCodes) {
  struct Case {
    std::string bytes;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"\x1b", {27}},
      {"a", {'a'}},
      {"Z9 ", {'Z', '9', ' '}},
      {"\r", {13}},
      {"\x11", {17}},  // Ctrl-Q: an ordinary key
      {"\x01\x1a", {1, 26}},
      {"\x03", {27}},  // Ctrl-C ends the run as ESC does
      {"\x7f", {8}},   // Backspace
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[D", {0, 75}},
      {"\x1b[C", {0, 77}},
      {"\x1bOA", {0, 72}},  // application cursor keys
      {"\x1b[H", {0, 71}},
      {"\x1b[F", {0, 79}},
      {"\x1bOH", {0, 71}},
      {"\x1b[1~", {0, 71}},
      {"\x1b[4~", {0, 79}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x1bOP", {0, 59}},
      {"\x1bOS", {0, 62}},
      {"\x1b[15~", {0, 63}},  // F5
      {"\x1b[17~", {0, 64}},  // F6
      {"\x1b[21~", {0, 68}},  // F10
      {"\x1b[23~", {0, 133}},
      {"\x1b[24~", {0, 134}},
      {"\x1b[[A", {0, 59}},  // Linux console F1
      {"\x1b[[E", {0, 63}},
      {"\x1b[1;5A", {0, 72}},  // Ctrl-Up: modifiers do not change the key
      {"\x1b[3;2~", {0, 83}},
      {"\x1b[1;2P", {0, 59}},
      {"\x1bq", {0, 16}},  // Alt-Q
      {"\x1bQ", {0, 16}},
      {"\x1bx", {0, 45}},
      {"\x1b"
       "1",
       {0, 120}},
      {"\x1b"
       "0",
       {0, 129}},
      {"\x1b\x1b", {27, 27}},
      {"\x1b\x1b[A", {27, 0, 72}},  // Alt-Up in some terminals
      {"\x1b[", {0, 26}},           // Alt-[ alone
      {"\x1bO", {0, 24}},           // Alt-O alone
      {"\x1b ", {27, ' '}},
      {"\x1b[99~x", {'x'}},      // unknown sequence dropped
      {"\x1b[<0;3;4Mq", {'q'}},  // a mouse report dropped
      {"\x1b[1;5", {}},          // unfinished at the timeout: dropped
      {"\x1b[\x03", {27}},       // broken sequence: the odd byte still counts
      {"\xc3\xa9", {130}},       // é is 130 in code page 437
      {"\xc3\x91", {165}},       // Ñ
      {"\xe2\x82\xac", {'?'}},   // € has no code
      {"\xff", {'?'}},
      {"\xc3", {'?'}},  // cut short
      {"\xc3"
       "a",
       {'?', 'a'}},
      {"ab\x1b[Ac", {'a', 'b', 0, 72, 'c'}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (unsigned char ch : c.bytes) shown += "\\x" + std::to_string(ch);
    EXPECT_EQ(decode_keys(c.bytes), c.codes) << shown;
  }
}

TEST(TerminalKeys, PiecesOfASequenceWaitForTheRest) {
  KeyDecoder d;
  d.feed("\x1b", 1);
  EXPECT_FALSE(d.has_key());
  EXPECT_TRUE(d.pending());
  d.feed("[", 1);
  EXPECT_FALSE(d.has_key());
  d.feed("1", 1);
  d.feed("~", 1);
  ASSERT_TRUE(d.has_key());
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(d.next(), 0);
  EXPECT_EQ(d.next(), 71);
  EXPECT_FALSE(d.has_key());

  // ESC, then a letter before the timeout: Alt+letter.
  d.feed("\x1b", 1);
  d.feed("q", 1);
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.next(), 0);
  EXPECT_EQ(d.next(), 16);

  // ESC, the timeout, then a letter: two keys.
  d.feed("\x1b", 1);
  d.timeout();
  d.feed("q", 1);
  EXPECT_EQ(d.next(), 27);
  EXPECT_EQ(d.next(), 'q');
  EXPECT_FALSE(d.has_key());

  // A UTF-8 character split across reads.
  d.feed("\xc3", 1);
  EXPECT_FALSE(d.has_key());
  d.feed("\xa9", 1);
  EXPECT_EQ(d.next(), 130);
}

// ---- Mouse reports ------------------------------------------------------------

// Reports as xterm sends them with modes 1000, 1002 and 1006 on: a left
// press, a drag, the release, the wheel both ways, a right press with Ctrl,
// and the largest coordinates. Malformed reports are dropped, and give no
// key either.
TEST(TerminalKeys, SgrMouseReportsAreToldApartFromKeys) {
  struct Case {
    std::string bytes;
    int button, col, row;
    bool release;
  };
  const Case reports[] = {
      {"\x1b[<0;10;5M", 0, 10, 5, false},         {"\x1b[<32;11;5M", 32, 11, 5, false},
      {"\x1b[<0;12;6m", 0, 12, 6, true},          {"\x1b[<64;1;1M", 64, 1, 1, false},
      {"\x1b[<65;80;24M", 65, 80, 24, false},     {"\x1b[<18;3;4M", 18, 3, 4, false},
      {"\x1b[<0;2015;999M", 0, 2015, 999, false},
  };
  for (const Case& c : reports) {
    KeyDecoder d;
    d.feed(c.bytes.data(), c.bytes.size());
    d.timeout();
    EXPECT_FALSE(d.has_key()) << c.bytes.substr(1);
    ASSERT_TRUE(d.mouse_first()) << c.bytes.substr(1);
    const MouseReport m = d.next_mouse();
    EXPECT_EQ(m.button, c.button) << c.bytes.substr(1);
    EXPECT_EQ(m.col, c.col) << c.bytes.substr(1);
    EXPECT_EQ(m.row, c.row) << c.bytes.substr(1);
    EXPECT_EQ(m.release, c.release) << c.bytes.substr(1);
    EXPECT_FALSE(d.has_mouse());
  }
  for (const char* bad :
       {"\x1b[<0;10M", "\x1b[<0;10;5;7M", "\x1b[<;10;5M", "\x1b[<0;1x;5M", "\x1b[<M"}) {
    KeyDecoder d;
    d.feed(bad, std::string(bad).size());
    d.timeout();
    EXPECT_FALSE(d.has_mouse()) << bad + 1;
    std::vector<int> codes;
    while (d.has_key()) codes.push_back(d.next());
    // "1x" breaks the sequence at the x: the rest are ordinary keys.
    if (std::string(bad) != "\x1b[<0;1x;5M") {
      EXPECT_TRUE(codes.empty()) << bad + 1;
    }
  }
}

// Keys and reports keep the order they came in, also when a report arrives
// in pieces.
TEST(TerminalKeys, MouseReportsKeepTheirPlaceAmongKeys) {
  KeyDecoder d;
  const std::string first = "a\x1b[<0;5;5Mb\x1b[A\x1b[<32;6;";
  d.feed(first.data(), first.size());
  ASSERT_TRUE(d.has_key());
  EXPECT_FALSE(d.mouse_first());  // the 'a' came first
  EXPECT_EQ(d.next(), 'a');
  ASSERT_TRUE(d.mouse_first());
  EXPECT_EQ(d.next_mouse().col, 5);
  EXPECT_FALSE(d.mouse_first());
  EXPECT_EQ(d.next(), 'b');
  EXPECT_EQ(d.next(), 0);
  EXPECT_EQ(d.next(), 72);
  EXPECT_FALSE(d.has_key());
  EXPECT_FALSE(d.has_mouse());  // the second report is not complete yet
  EXPECT_TRUE(d.pending());
  d.feed("7M", 2);
  ASSERT_TRUE(d.mouse_first());
  const MouseReport m = d.next_mouse();
  EXPECT_EQ(m.button, 32);
  EXPECT_EQ(m.col, 6);
  EXPECT_EQ(m.row, 7);
}

}  // namespace
}  // namespace terminal
}  // namespace platform
