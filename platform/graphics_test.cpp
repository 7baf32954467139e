/*
 * Tests the graphics layer against a MemoryDriver: the palette, starting and stopping graphics,
 * colour masking and clipping of lines, pauses and key reads routed through the driver, bounds
 * checks in the framebuffer, and the seeded random generator. Fixture tests share one driver, and
 * TearDown calls closegraph() and detaches it after each test. The start_on helper repeats the
 * viewer's start-up calls in the same order: use_driver(), registerbgidriver(), initgraph(), then
 * graphresult().
 */
#include <set>

#include <gtest/gtest.h>

#include "platform/graphics.h"

namespace platform {
namespace {

TEST(Palette, IsTheStandardSixteenColours) {
  const std::array<uint32_t, 16> expected = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  // std::array equality compares all sixteen entries in order, so a swapped pair of colours also
  // fails.
  EXPECT_EQ(kPalette, expected);
}

// Runs initgraph() on `driver` the way the viewer does.
int start_on(MemoryDriver& driver) {
  use_driver(&driver);
  registerbgidriver(EGAVGA_driver);
  int gd = DETECT, gm = 0;
  initgraph(&gd, &gm, "");
  return graphresult();
}

struct GraphicsFacade : ::testing::Test {
  MemoryDriver driver;
  // This runs even when a test has already called closegraph() itself, so graphics is closed a
  // second time.
  void TearDown() override {
    closegraph();
    use_driver(nullptr);
  }
};

TEST_F(GraphicsFacade, InitgraphStartsTheDriverAndClearsTheScreen) {
  // The pixel is set before initgraph(), so reading 0 afterwards shows that starting graphics
  // cleared the screen.
  screen().set(10, 10, 5);
  ASSERT_EQ(start_on(driver), grOk);
  EXPECT_TRUE(driver.started);
  EXPECT_EQ(driver.start_calls, 1);
  EXPECT_EQ(screen().at(10, 10), 0);
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  closegraph();
  EXPECT_FALSE(driver.started);
  EXPECT_EQ(driver.stop_calls, 1);
}

TEST_F(GraphicsFacade, InitgraphReportsTheDriverAndModeItPicked) {
  use_driver(&driver);
  // gm starts at -1, so the expected 2 shows that initgraph() wrote the mode rather than left it.
  int gd = DETECT, gm = -1;
  initgraph(&gd, &gm, "");
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(gd, 9);  // VGA
  EXPECT_EQ(gm, 2);  // 640 x 480, 16 colours
  closegraph();
  // Only detection is offered: a driver asked for by number is not there.
  gd = 9;
  initgraph(&gd, &gm, "");
  EXPECT_EQ(graphresult(), grNotDetected);
  EXPECT_EQ(gd, grNotDetected);
  // start_calls is still 1, so asking for driver 9 by number never reaches the driver's start.
  EXPECT_EQ(driver.start_calls, 1);
}

TEST_F(GraphicsFacade, FailedStartReportsNotDetected) {
  driver.start_ok = false;
  EXPECT_EQ(start_on(driver), grNotDetected);
  EXPECT_EQ(graphresult(), grOk);  // reading the result resets it
  // After a failed start, no key is waiting and read_key() gives 27 (ESC), the same value it gives
  // later when the queue is empty.
  EXPECT_FALSE(key_waiting());
  EXPECT_EQ(read_key(), 27);
}

TEST_F(GraphicsFacade, SetcolorKeepsTheLowFourBitsAndLineDraws) {
  ASSERT_EQ(start_on(driver), grOk);
  struct Case {
    int color;
    uint8_t expected;
  } cases[] = {{4, 4}, {15, 15}, {16, 0}, {20, 4}, {-1, 15}, {0x7FF3, 3}};
  for (const Case& c : cases) {
    setcolor(c.color);
    // The line runs past both edges, and the checks at x 0 and 639 show it is clipped to the
    // screen, not dropped.
    line(-100, 50, 700, 50);
    EXPECT_EQ(screen().at(0, 50), c.expected) << c.color;
    EXPECT_EQ(screen().at(639, 50), c.expected) << c.color;
  }
}

TEST_F(GraphicsFacade, PausesAndKeysGoThroughTheDriverWithThePicture) {
  ASSERT_EQ(start_on(driver), grOk);
  // By the checks below, 'a' is only seen on the third poll: the first two key_waiting() calls
  // return false.
  driver.queue_key('a', 2);
  driver.queue_key(0);
  driver.queue_key(59);
  setcolor(2);
  line(0, 0, 5, 0);
  pause_ms(50);
  // 65535 is the largest value a uint16_t pause can hold.
  pause_ms(65535);
  ASSERT_EQ(driver.pauses, (std::vector<uint16_t>{50, 65535}));
  ASSERT_EQ(driver.paused_pictures.size(), 2u);
  EXPECT_EQ(driver.paused_pictures[0].at(5, 0), 2);

  EXPECT_FALSE(key_waiting());
  EXPECT_FALSE(key_waiting());
  EXPECT_TRUE(key_waiting());
  EXPECT_TRUE(key_waiting());  // not consumed
  EXPECT_EQ(read_key(), 'a');
  EXPECT_TRUE(driver.key_waits.empty());  // the key was there: no wait
  // This line is drawn before the read_key() that must wait, so the picture kept at that wait
  // shows it at (5, 1).
  line(0, 1, 5, 1);
  EXPECT_EQ(read_key(), 0);  // a wait for the user: picture kept
  ASSERT_EQ(driver.key_waits.size(), 1u);
  EXPECT_EQ(driver.key_waits[0].at(5, 1), 2);
  EXPECT_EQ(read_key(), 59);
  EXPECT_EQ(read_key(), 27);  // nothing left: ESC
  // The count of four equals the number of key_waiting() calls above.
  EXPECT_EQ(driver.polls, 4);
}

TEST_F(GraphicsFacade, KeepPicturesOffRecordsOnlyThePauses) {
  driver.keep_pictures = false;
  ASSERT_EQ(start_on(driver), grOk);
  pause_ms(7);
  EXPECT_EQ(driver.pauses, std::vector<uint16_t>{7});
  EXPECT_TRUE(driver.paused_pictures.empty());
}

TEST(Framebuffer, PixelsOffTheScreenAreNeverWrittenAndReadAsBackground) {
  Framebuffer fb;
  // Each point is just past one edge or far outside. (639, 480) and (640, 479) are off by one in
  // one coordinate only.
  const int outside[][2] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {639, 480}, {640, 479},
                            {-100000, 5}, {5, 100000}};
  for (const auto& p : outside) fb.set(p[0], p[1], 9);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(fb.at(x, y), 0) << x << "," << y;
  for (const auto& p : outside) EXPECT_EQ(fb.at(p[0], p[1]), 0);
  fb.set(639, 479, 9);
  EXPECT_EQ(fb.at(639, 479), 9);
  // The bottom-right pixel is the last byte of the buffer.
  EXPECT_EQ(fb.data()[kScreenWidth * kScreenHeight - 1], 9);
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange) {
  random_seed(42);
  std::vector<int16_t> first;
  std::set<int16_t> distinct;
  int high = 0;
  for (int i = 0; i < 20000; ++i) {
    const int16_t r = random_next();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    if (i < 50) first.push_back(r);
    if (r >= 16384) ++high;
    distinct.insert(r);
  }
  random_seed(42);
  for (int16_t expected : first) EXPECT_EQ(random_next(), expected);
  random_seed(43);
  std::vector<int16_t> other;
  for (int i = 0; i < 50; ++i) other.push_back(random_next());
  EXPECT_NE(other, first);
  EXPECT_GT(distinct.size(), 10000u);  // spread over the range
  // Over 20000 draws, about half should fall in the upper half: 10000 give or take 500.
  EXPECT_NEAR(high, 10000, 500);       // upper half about as often as lower
}

}  // namespace
}  // namespace platform
