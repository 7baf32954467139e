/*
 * Tests the probe functions one table at a time: the exact request bytes, parsing of Device
 * Attributes and kitty answers (complete, cut short, or mixed with typed keys), how the two
 * combine into ProbeAnswers, painter name parsing, and the painter choice. The choice table checks
 * should_probe() and choose_painter() on the same environments, so a case that does not probe must
 * also ignore its answers. The environment test goes through ScopedEnv, which puts every variable
 * back when it goes out of scope. Each case carries a name that is printed with any failure.
 */
#include "terminal/probe.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TerminalProbeTest, RequestIsKittyQueryThenAttributes) {
  EXPECT_EQ(probe_request(31), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c");
}

// In "kitty answer before", the empty field between ';' and 'c' reads as -1, giving {62, -1}. In
// "other byte inside", the 'x' stops the scan before any 'c', so nothing is found.
TEST(TerminalProbeTest, DeviceAttributes) {
  const struct {
    const char* name;
    std::string bytes;
    bool found;
    std::vector<int> attributes;
  } cases[] = {
      {"xterm as VT340", "\x1b[?63;1;2;4;6;9;15;22c", true, {63, 1, 2, 4, 6, 9, 15, 22}},
      {"xterm as VT420",
       "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       true,
       {64, 1, 2, 6, 9, 15, 16, 17, 18, 21, 22, 28}},
      {"Linux console", "\x1b[?6c", true, {6}},
      {"keys typed before", "ab\x1b[A\x1b[?62;4c", true, {62, 4}},
      {"kitty answer before", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, {62, -1}},
      {"only the first answer", "\x1b[?1;2c\x1b[?62;4c", true, {1, 2}},
      {"a number too long", "\x1b[?62;12345678901c", true, {62, -1}},
      {"cut short", "\x1b[?62;4", false, {}},
      {"no parameters", "\x1b[?c", false, {}},
      {"secondary attributes", "\x1b[>41;390;0c", false, {}},
      {"other byte inside", "\x1b[?62;4x4c", false, {}},
      {"nothing", "", false, {}},
  };
  for (const auto& c : cases) {
    // Starts with 99 so that a failed parse which still wrote to the output shows up as a changed
    // vector.
    std::vector<int> got = {99};
    EXPECT_EQ(parse_device_attributes(c.bytes, got), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(got, c.attributes) << c.name;
    } else {
      EXPECT_EQ(got, std::vector<int>{99}) << c.name << ": changed on failure";
    }
  }
  EXPECT_TRUE(has_sixel({63, 1, 2, 4, 6}));
  // 44 holds a 4 among its digits but is not the number 4, so it is not sixel.
  EXPECT_FALSE(has_sixel({64, 1, 2, 6, 44}));
  EXPECT_FALSE(has_sixel({}));
}

// "another image's answer" shows that i=310 does not match i=31, because whole keys are compared.
// "another image first" shows that the parser skips the answer for i=3 and goes on to the one for
// i=31.
TEST(TerminalProbeTest, KittyAnswers) {
  const struct {
    const char* name;
    std::string bytes;
    KittyAnswer answer;
  } cases[] = {
      {"ok", "\x1b_Gi=31;OK\x1b\\", KittyAnswer::kOk},
      {"ok with more keys", "\x1b_Gi=31,p=0;OK\x1b\\", KittyAnswer::kOk},
      {"ok after other input", "x\x1b[?62c\x1b_Gi=31;OK\x1b\\", KittyAnswer::kOk},
      {"error", "\x1b_Gi=31;EINVAL:Zero width/height not allowed\x1b\\", KittyAnswer::kError},
      {"another image's answer", "\x1b_Gi=310;OK\x1b\\", KittyAnswer::kNone},
      {"another image first", "\x1b_Gi=3;OK\x1b\\\x1b_Gi=31;ENOENT\x1b\\", KittyAnswer::kError},
      {"cut short", "\x1b_Gi=31;OK", KittyAnswer::kNone},
      {"no message", "\x1b_Gi=31\x1b\\", KittyAnswer::kNone},
      {"nothing", "", KittyAnswer::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_kitty_answer(c.bytes, 31), c.answer) << c.name;
}

// A refused kitty query still leaves the attributes seen. Sixel comes only from a 4 in the
// attributes, never from the kitty answer.
TEST(TerminalProbeTest, ProbeAnswersTogether) {
  const struct {
    const char* name;
    std::string bytes;
    bool seen, sixel, kitty;
  } cases[] = {
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, false, true},
      {"sixel terminal", "\x1b[?63;1;2;4;6;9;15;22c", true, true, false},
      {"both", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c", true, true, true},
      {"kitty query refused", "\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62c", true, false, false},
      {"plain terminal", "\x1b[?1;2c", true, false, false},
      {"silence", "", false, false, false},
  };
  for (const auto& c : cases) {
    const ProbeAnswers a = parse_probe_answers(c.bytes, 31);
    EXPECT_EQ(a.attributes_seen, c.seen) << c.name;
    EXPECT_EQ(a.sixel, c.sixel) << c.name;
    EXPECT_EQ(a.kitty, c.kitty) << c.name;
  }
}

TEST(TerminalProbeTest, PainterChoiceNames) {
  const struct {
    const char* text;
    bool ok;
    PainterChoice choice;
  } cases[] = {
      {"auto", true, PainterChoice::kAuto},     {"kitty", true, PainterChoice::kKitty},
      {"sixel", true, PainterChoice::kSixel},   {"braille", true, PainterChoice::kBraille},
      {"blocks", true, PainterChoice::kBlocks}, {"Sixel", false, PainterChoice::kBlocks},
      {"", false, PainterChoice::kBlocks},      {"sixels", false, PainterChoice::kBlocks},
      {"auto ", false, PainterChoice::kBlocks},
  };
  for (const auto& c : cases) {
    // Starts as kBlocks, the last value in the table, so each rejected text must leave the choice
    // exactly as it was. The rejects show that matching is case sensitive and exact, with no
    // trimming of "auto ".
    PainterChoice got = PainterChoice::kBlocks;
    EXPECT_EQ(parse_painter_choice(c.text, got), c.ok) << c.text;
    EXPECT_EQ(got, c.choice) << c.text;
  }
}

// The environments are built in field order (term, tmux, sty, image_terminal_hint). The tmux and
// screen cases carry answers that would give kitty or sixel, to show those answers are ignored
// there.
TEST(TerminalProbeTest, ChoosingThePainter) {
  // xterm sets XTERM_VERSION: a hint that it may show images.
  const TerminalEnvironment xterm{"xterm", "", "", true};
  const TerminalEnvironment plain{"xterm-256color", "", "", false};
  const TerminalEnvironment kitty_term{"xterm-kitty", "", "", false};
  const TerminalEnvironment foot{"foot-extra", "", "", false};
  const TerminalEnvironment linux_console{"linux", "", "", false};
  const TerminalEnvironment tmux{"tmux-256color", "/tmp/tmux-0/default,1,0", "", true};
  const TerminalEnvironment tmux_by_term{"screen-256color", "", "", true};
  const TerminalEnvironment screen{"xterm", "", "1234.pts-0.host", true};
  // ProbeAnswers fields in order: attributes_seen, sixel, kitty. "none" stands for a terminal that
  // stayed silent.
  const ProbeAnswers none{}, silent_da{true, false, false}, sixel{true, true, false},
      kitty{true, false, true}, both{true, true, true};
  using P = Painter;
  using C = PainterChoice;
  const struct {
    const char* name;
    C choice;
    TerminalEnvironment env;
    ProbeAnswers answers;
    bool probe;
    P painter;
  } cases[] = {
      {"auto, nothing answers", C::kAuto, xterm, none, true, P::kBraille},
      {"auto, no graphics", C::kAuto, xterm, silent_da, true, P::kBraille},
      {"auto, sixel", C::kAuto, xterm, sixel, true, P::kSixel},
      {"auto, kitty", C::kAuto, xterm, kitty, true, P::kKitty},
      {"auto, kitty before sixel", C::kAuto, xterm, both, true, P::kKitty},
      {"auto, Linux console", C::kAuto, linux_console, silent_da, false, P::kBlocks},
      {"auto, no hint of images", C::kAuto, plain, both, false, P::kBraille},
      {"auto, kitty by TERM", C::kAuto, kitty_term, kitty, true, P::kKitty},
      {"auto, foot by TERM", C::kAuto, foot, sixel, true, P::kSixel},
      {"sixel asked, no hint", C::kSixel, plain, none, false, P::kSixel},
      {"braille asked on the console", C::kBraille, linux_console, none, false, P::kBraille},
      {"auto in tmux", C::kAuto, tmux, both, false, P::kBraille},
      {"auto in tmux by TERM", C::kAuto, tmux_by_term, sixel, false, P::kBraille},
      {"auto in screen", C::kAuto, screen, kitty, false, P::kBraille},
      {"sixel asked in tmux", C::kSixel, tmux, none, false, P::kSixel},
      {"kitty asked in screen", C::kKitty, screen, none, false, P::kKitty},
      {"kitty asked, sixel only", C::kKitty, xterm, sixel, false, P::kKitty},
      {"braille asked", C::kBraille, xterm, both, false, P::kBraille},
      {"blocks asked", C::kBlocks, xterm, both, false, P::kBlocks},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(should_probe(c.choice, c.env), c.probe) << c.name;
    EXPECT_EQ(choose_painter(c.choice, c.env, c.answers), c.painter) << c.name;
  }
}

// Sets environment variables for the length of a test, then puts them back.
class ScopedEnv {
 public:
  // The old state, including whether the variable was set at all, is saved before the change, so
  // the destructor can tell "unset" from "set to empty". A null value unsets the variable.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // Restoring in reverse order means that when a name was set twice, the first saved entry, the
    // original state, is applied last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->was_set) {
        setenv(it->name.c_str(), it->value.c_str(), 1);
      } else {
        unsetenv(it->name.c_str());
      }
    }
  }

 private:
  struct Saved {
    std::string name;
    bool was_set;
    std::string value;
  };
  std::vector<Saved> saved_;
};

TEST(TerminalProbeTest, EnvironmentFromTheProcess) {
  // Clears every hint variable first, so the checks below see only what each case sets.
  // TERM=xterm-kitty alone gives no hint, because image_terminal_hint comes only from the
  // variables.
  ScopedEnv env_vars;
  env_vars.set("TERM", "xterm-kitty");
  env_vars.set("TMUX", "/tmp/t,1,0");
  env_vars.set("STY", nullptr);
  const char* const hints[] = {"XTERM_VERSION",      "KITTY_WINDOW_ID", "KONSOLE_VERSION",
                               "WEZTERM_EXECUTABLE", "WT_SESSION",      "TERM_PROGRAM"};
  for (const char* name : hints) env_vars.set(name, nullptr);
  const TerminalEnvironment env = current_terminal_environment();
  EXPECT_EQ(env.term, "xterm-kitty");
  EXPECT_EQ(env.tmux, "/tmp/t,1,0");
  EXPECT_EQ(env.sty, "");
  EXPECT_FALSE(env.image_terminal_hint);

  // Each hint on its own; TERM_PROGRAM only with the names of image terminals.
  const struct {
    const char* name;
    const char* value;
    bool hint;
  } cases[] = {
      {"XTERM_VERSION", "XTerm(379)", true}, {"KITTY_WINDOW_ID", "1", true},
      {"KONSOLE_VERSION", "230805", true},   {"WEZTERM_EXECUTABLE", "/usr/bin/wezterm", true},
      {"WT_SESSION", "abc", true},           {"TERM_PROGRAM", "WezTerm", true},
      {"TERM_PROGRAM", "iTerm.app", true},   {"TERM_PROGRAM", "vscode", false},
      {"XTERM_VERSION", "", false},
  };
  for (const auto& c : cases) {
    // A fresh ScopedEnv in each iteration undoes the case's variable before the next one runs, so
    // each hint is tested on its own. XTERM_VERSION="" reads as unset.
    ScopedEnv one;
    one.set(c.name, c.value);
    EXPECT_EQ(current_terminal_environment().image_terminal_hint, c.hint)
        << c.name << "=" << c.value;
  }
}

// Arrow keys survive because ESC [ A is not ESC [ ?. A second attributes answer, a kitty answer
// for another id, and a cut-short answer all stay as typed bytes.
TEST(TerminalProbeTest, StripsTheAnswersAndKeepsTheKeys) {
  const struct {
    const char* name;
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"both answers", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", ""},
      {"keys around them", "a\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\b\x1b[?63;1;4cc", "abc"},
      {"an arrow key kept", "\x1b[A\x1b[?6c\x1b[B", "\x1b[A\x1b[B"},
      {"only the first attributes answer", "\x1b[?6c\x1b[?6c", "\x1b[?6c"},
      {"another image's answer kept", "\x1b_Gi=5;OK\x1b\\", "\x1b_Gi=5;OK\x1b\\"},
      {"an answer cut short kept", "\x1b[?62;4", "\x1b[?62;4"},
      {"a lone ESC", "\x1b", "\x1b"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_probe_answers(c.bytes, 31), c.keys) << c.name;
}

}  // namespace
}  // namespace platform
