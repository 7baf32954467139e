/*
 * Checks start_graphics() with the memory driver handed in, and with detection under set
 * environment variables. The supplied-driver tests count start and stop calls to show nothing else
 * is tried or owned. The detection tests skip themselves where the needed conditions are absent: a
 * terminal on both standard streams, no window support, or no Xvfb.
 */
#include "viewer/start_graphics.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "screen/memory_driver.h"
#include "tests/support/display.h"
#include "window/window_driver.h"

namespace platform {
namespace {

using weft_test::EnvVar;
using weft_test::Xvfb;

TEST(StartGraphics, StartsASuppliedDriverAndNothingElse) {
  MemoryDriver driver;
  GraphicsStart graphics = start_graphics(&driver);
  ASSERT_TRUE(graphics);
  EXPECT_EQ(graphics.driver, &driver);
  // A supplied driver is never put in owned, so the caller keeps it.
  EXPECT_EQ(graphics.owned, nullptr);  // not ours to delete
  EXPECT_EQ(graphics.kind, DriverKind::kSupplied);
  EXPECT_STRNE(graphics.reason, "");
  EXPECT_TRUE(driver.started);
  EXPECT_EQ(driver.start_calls, 1);
  graphics.driver->stop();
  EXPECT_FALSE(driver.started);
  EXPECT_EQ(driver.stop_calls, 1);
}

// The failed start is not followed by stop(), and detection does not take over.
TEST(StartGraphics, ASuppliedDriverThatFailsIsNotReplaced) {
  MemoryDriver driver;
  driver.start_ok = false;
  const GraphicsStart graphics = start_graphics(&driver);
  EXPECT_FALSE(graphics);
  EXPECT_EQ(graphics.driver, nullptr);
  EXPECT_EQ(graphics.owned, nullptr);
  EXPECT_EQ(graphics.kind, DriverKind::kNone);
  EXPECT_STRNE(graphics.reason, "");
  EXPECT_EQ(driver.start_calls, 1);
  EXPECT_EQ(driver.stop_calls, 0);
}

TEST(StartGraphics, DetectionFindsNoDriverWithoutADisplay) {
  // The terminal driver comes next in detection; it needs a terminal.
  if (::isatty(0) && ::isatty(1)) GTEST_SKIP() << "run on a terminal";
  // The variables are set for the test's scope, so no display is found for the window.
  EnvVar display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  EnvVar video("SDL_VIDEODRIVER", nullptr);
  const GraphicsStart graphics = start_graphics();
  EXPECT_FALSE(graphics);
  EXPECT_EQ(graphics.driver, nullptr);
  EXPECT_EQ(graphics.owned, nullptr);
  EXPECT_EQ(graphics.kind, DriverKind::kNone);
  EXPECT_STREQ(graphics.reason, "no display could be opened, and the program runs in no terminal");
}

// With a display there, detection picks the window first, and owns it.
TEST(StartGraphics, DetectionPicksTheWindowWhenADisplayOpens) {
  // The factory gives nullptr only when windows are not built in.
  if (!make_window_driver()) GTEST_SKIP() << "built without SDL2";
  Xvfb x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb not available";
  EnvVar display("DISPLAY", x.display().c_str()), wayland("WAYLAND_DISPLAY", nullptr);
  EnvVar video("SDL_VIDEODRIVER", nullptr);
  GraphicsStart graphics = start_graphics();
  ASSERT_TRUE(graphics) << graphics.reason;
  EXPECT_EQ(graphics.kind, DriverKind::kWindow);
  // Detection owns the window it made, and driver points at that same object.
  EXPECT_EQ(graphics.driver, graphics.owned.get());
  EXPECT_STREQ(graphics.reason, "a display could be opened");
  // Stopped here, while graphics still owns and holds the window.
  graphics.driver->stop();
}

}  // namespace
}  // namespace platform
