#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/display.h"
#include "tests/support/required_tool.h"
#include "tests/support/scratch_dir.h"
#include "window/window_driver.h"

namespace platform {
namespace {

using weft_test::EnvVar;
using weft_test::Xvfb;

// Runs `f` with standard error going to a temporary file; returns what was
// written there.
template <typename F>
std::string stderr_of(F f) {
  std::fflush(stderr);
  std::FILE* tmp = std::tmpfile();
  const int saved = ::dup(2);
  ::dup2(::fileno(tmp), 2);
  f();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string text;
  std::rewind(tmp);
  for (int c; (c = std::fgetc(tmp)) != EOF;) text += static_cast<char>(c);
  std::fclose(tmp);
  return text;
}

// Without a display the window driver must say so (and nothing else: the
// viewer writes no messages), not fall back to a video driver that shows
// nothing; detection then goes on. The display that is not there is a socket
// path in a fresh empty folder, which no X server can hold.
TEST(WindowDriver, FailsSilentlyWithoutADisplay) {
  weft_test::ScratchDir empty;
  ASSERT_FALSE(empty.path().empty());
  const std::string absent = empty / "X0";
  struct Case {
    const char* what;
    const char* display;       // DISPLAY, nullptr: unset
    const char* video_driver;  // SDL_VIDEODRIVER, nullptr: unset
  } cases[] = {
      {"no display at all", nullptr, nullptr},
      {"a display that is not there", absent.c_str(), nullptr},
      {"asked for the dummy driver", nullptr, "dummy"},
      {"asked for the offscreen driver", nullptr, "offscreen"},
  };
  for (const Case& c : cases) {
    EnvVar display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", nullptr);
    EnvVar video("SDL_VIDEODRIVER", c.video_driver);
    std::unique_ptr<Driver> d = make_window_driver();
    if (!d) WEFT_MISSING_TOOL("SDL2 (in the build)");
    bool started = true;
    const std::string messages = stderr_of([&] { started = d->start(); });
    EXPECT_FALSE(started) << c.what;
    EXPECT_EQ(messages, "") << c.what;
    d->stop();  // harmless after a failed start
  }
}

// Real key presses in a real window (sent with xdotool through the X
// server) reach the program as DOS codes, in order.
TEST(WindowDriver, KeysFromTheWindowArriveAsDosCodes) {
  if (!make_window_driver()) WEFT_MISSING_TOOL("SDL2 (in the build)");
  Xvfb x;
  if (x.display().empty()) WEFT_MISSING_TOOL("Xvfb");
  EnvVar display("DISPLAY", x.display().c_str()), wayland("WAYLAND_DISPLAY", nullptr);
  EnvVar video("SDL_VIDEODRIVER", nullptr);

  std::unique_ptr<Driver> d = make_window_driver();
  ASSERT_TRUE(d->start());
  Framebuffer fb;
  d->pause(0, fb);

  struct Case {
    const char* xdotool_name;
    std::vector<int> codes;
  } cases[] = {
      {"Escape", {27}},   {"Return", {13}},       {"BackSpace", {8}},  {"Tab", {9}},
      {"space", {32}},    {"a", {'a'}},           {"shift+a", {'A'}},  {"1", {'1'}},
      {"shift+1", {'!'}}, {"shift+slash", {'?'}}, {"ctrl+a", {1}},     {"ctrl+q", {17}},
      {"alt+q", {0, 16}}, {"alt+m", {0, 50}},     {"F1", {0, 59}},     {"F10", {0, 68}},
      {"F11", {0, 133}},  {"F12", {0, 134}},      {"Home", {0, 71}},   {"Up", {0, 72}},
      {"Prior", {0, 73}}, {"Left", {0, 75}},      {"Right", {0, 77}},  {"End", {0, 79}},
      {"Down", {0, 80}},  {"Next", {0, 81}},      {"Insert", {0, 82}}, {"Delete", {0, 83}},
      {"KP_Up", {0, 72}},  // the keypad with Num Lock off
  };
  std::string command = "DISPLAY=" + x.display() +
                        " timeout 20 xdotool search --name '^spinvue$' windowfocus --sync %1" +
                        " key --delay 10";
  std::vector<int> expected;
  for (const Case& c : cases) {
    command += std::string(" ") + c.xdotool_name;
    expected.insert(expected.end(), c.codes.begin(), c.codes.end());
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  // The keys arrive through the event queue: collect them for up to 10 s,
  // never blocking.
  std::vector<int> got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
    if (d->key_waiting()) got.push_back(d->read_key(fb));
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(got, expected);
  d->stop();
}

// The colours in the window named "spinvue", as "RRGGBB" texts, read back
// from the X server.
std::string window_colours(const std::string& display) {
  const weft_test::ScratchDir scratch;
  const std::string file = scratch / "colours.txt";
  const std::string command = "DISPLAY=" + display +
                              " timeout 20 xwd -silent -name spinvue | convert xwd:- -depth 8"
                              " -format %c histogram:info:- > " +
                              file;
  if (std::system(command.c_str()) != 0) return "(no screenshot)";
  std::string text, colours;
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (f == nullptr) return "(no screenshot)";
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
    colours += text.substr(at + 1, 6) + " ";
  }
  return colours;
}

// The window shows the picture at a pause, and a poll for keys does not
// show the half-erased screen that the program has at that moment.
TEST(WindowDriver, PausesShowThePicturePollsDoNot) {
  if (!make_window_driver()) WEFT_MISSING_TOOL("SDL2 (in the build)");
  if (std::system("command -v xwd >/dev/null && command -v convert >/dev/null") != 0) {
    WEFT_MISSING_TOOL("xwd or convert");
  }
  Xvfb x;
  if (x.display().empty()) WEFT_MISSING_TOOL("Xvfb");
  EnvVar display("DISPLAY", x.display().c_str()), wayland("WAYLAND_DISPLAY", nullptr);
  EnvVar video("SDL_VIDEODRIVER", nullptr);

  std::unique_ptr<Driver> d = make_window_driver();
  ASSERT_TRUE(d->start());
  Framebuffer fb;
  EXPECT_EQ(window_colours(x.display()), "000000 ");  // black from the start

  fb.line(10, 10, 600, 400, 14);  // yellow
  fb.line(10, 400, 600, 10, 1);   // blue
  d->pause(0, fb);
  EXPECT_EQ(window_colours(x.display()), "000000 0000AA FFFF55 ");

  fb.line(10, 10, 600, 400, 0);  // half erased
  EXPECT_FALSE(d->key_waiting());
  EXPECT_EQ(window_colours(x.display()), "000000 0000AA FFFF55 ");

  d->pause(0, fb);
  EXPECT_EQ(window_colours(x.display()), "000000 0000AA ");
  d->stop();
}

// A framebuffer of another size shows its top left part in the 640 x 480
// window: what lies beyond stays unseen, and nothing is read past it.
TEST(WindowDriver, OtherFramebufferSizesShowTheirTopLeftPart) {
  if (!make_window_driver()) GTEST_SKIP() << "built without SDL2";
  if (std::system("command -v xwd >/dev/null && command -v convert >/dev/null") != 0) {
    GTEST_SKIP() << "xwd or convert missing";
  }
  Xvfb x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb not available";
  EnvVar display("DISPLAY", x.display().c_str()), wayland("WAYLAND_DISPLAY", nullptr);
  EnvVar video("SDL_VIDEODRIVER", nullptr);

  std::unique_ptr<Driver> d = make_window_driver();
  ASSERT_TRUE(d->start());
  Framebuffer small(100, 50);
  small.line(0, 0, 99, 49, 14);  // yellow
  d->pause(0, small);
  EXPECT_EQ(window_colours(x.display()), "000000 FFFF55 ");

  Framebuffer large(2000, 1500);
  large.line(0, 0, 639, 479, 2);         // green, on the window
  large.line(700, 500, 1999, 1499, 12);  // light red, beyond it
  d->pause(0, large);
  EXPECT_EQ(window_colours(x.display()), "000000 00AA00 ");
  d->stop();
}

}  // namespace
}  // namespace platform
