#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/drivers.h"

namespace platform {
namespace {

// Sets or clears an environment variable for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
    else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Without a display the window driver must say so, not fall back to a video
// driver that shows nothing; detection then goes on.
TEST(WindowDriver, FailsWithoutADisplay) {
  struct Case {
    const char* what;
    const char* video_driver;  // SDL_VIDEODRIVER, nullptr: unset
  } cases[] = {
      {"no display at all", nullptr},
      {"asked for the dummy driver", "dummy"},
      {"asked for the offscreen driver", "offscreen"},
  };
  for (const Case& c : cases) {
    EnvVar display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
    EnvVar video("SDL_VIDEODRIVER", c.video_driver);
    std::unique_ptr<Driver> d = make_window_driver();
    if (!d) GTEST_SKIP() << "built without SDL2";
    EXPECT_FALSE(d->start()) << c.what;
    d->stop();  // harmless after a failed start
  }
}

TEST(WindowDriver, InitgraphReportsNotDetectedWithoutADisplay) {
  // The terminal driver comes next in detection; it needs a terminal.
  if (::isatty(0) && ::isatty(1)) GTEST_SKIP() << "run on a terminal";
  EnvVar display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  EnvVar video("SDL_VIDEODRIVER", nullptr);
  use_driver(nullptr);
  int gd = DETECT, gm = 0;
  initgraph(&gd, &gm, "");
  EXPECT_EQ(graphresult(), grNotDetected);
  EXPECT_EQ(gd, grNotDetected);
  closegraph();
}

}  // namespace
}  // namespace platform
