/*
 * Tests Framebuffer's default and clamped sizes, the four-bit colour, line clipping on screens of
 * several sizes, and writes and reads off the screen. Also tests how MemoryDriver records pauses,
 * polls and key reads together with the picture at each moment.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/framebuffer.h"
#include "screen/memory_driver.h"

namespace platform {
namespace {

// A new framebuffer has drawing colour 15 while every pixel is 0.
TEST(Framebuffer, StartsClearInWhiteWithItsSize) {
  const Framebuffer standard;
  EXPECT_EQ(standard.width(), 640);
  EXPECT_EQ(standard.height(), 480);
  EXPECT_EQ(standard.getmaxx(), 639);
  EXPECT_EQ(standard.getmaxy(), 479);
  EXPECT_EQ(standard.color(), 15);
  EXPECT_EQ(standard.pixel_count(), 640u * 480u);
  for (size_t i = 0; i < standard.pixel_count(); ++i) ASSERT_EQ(standard.data()[i], 0) << i;

  struct Case {
    int width, height, want_width, want_height;
  } cases[] = {{1024, 768, 1024, 768}, {1, 1, 1, 1}, {0, 5, 1, 5}, {-3, -7, 1, 1}};
  for (const Case& c : cases) {
    const Framebuffer fb(c.width, c.height);
    EXPECT_EQ(fb.width(), c.want_width) << c.width;
    EXPECT_EQ(fb.height(), c.want_height) << c.height;
    EXPECT_EQ(fb.getmaxx(), c.want_width - 1);
    EXPECT_EQ(fb.getmaxy(), c.want_height - 1);
    EXPECT_EQ(fb.pixel_count(), static_cast<size_t>(c.want_width) * c.want_height);
  }
}

TEST(Framebuffer, SetcolorKeepsTheLowFourBitsAndLineDraws) {
  Framebuffer fb;
  struct Case {
    int color;
    uint8_t expected;
  } cases[] = {{4, 4}, {15, 15}, {16, 0}, {20, 4}, {-1, 15}, {0x7FF3, 3}};
  for (const Case& c : cases) {
    fb.setcolor(c.color);
    EXPECT_EQ(fb.color(), c.expected) << c.color;
    // A line with no colour argument draws in the current colour; it runs past both edges, so
    // columns 0 and 639 show whether clipping kept the ends.
    fb.line(-100, 50, 700, 50);
    EXPECT_EQ(fb.at(0, 50), c.expected) << c.color;
    EXPECT_EQ(fb.at(639, 50), c.expected) << c.color;
  }
}

TEST(Framebuffer, OtherSizesClipToTheirOwnEdges) {
  // The same lines on a 640 x 480 screen and on smaller and larger ones: on
  // the pixels both have, the pictures agree; nothing is drawn outside.
  const int32_t lines[][4] = {{-50, -20, 900, 700},    {5, 470, 630, 3},  {100, -9000, 130, 9000},
                              {-70000, 33, 70000, 34}, {0, 0, 0, 0},      {1000, 10, 1200, 700},
                              {3, 3, 3, 900},          {800, 600, -1, -1}};
  const int sizes[][2] = {{100, 60}, {640, 480}, {1024, 768}, {7, 500}};
  // One large picture is the reference; each smaller screen must match it on its own area, so
  // clipping never changes which pixels a line lights.
  Framebuffer reference(2048, 2048);
  for (const auto& l : lines) reference.line(l[0], l[1], l[2], l[3], 9);
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    Framebuffer fb(size[0], size[1]);
    for (const auto& l : lines) fb.line(l[0], l[1], l[2], l[3], 9);
    int lit = 0;
    for (int y = 0; y < fb.height(); ++y) {
      for (int x = 0; x < fb.width(); ++x) {
        ASSERT_EQ(fb.at(x, y), reference.at(x, y)) << x << "," << y;
        lit += fb.at(x, y) != 0;
      }
    }
    // At least one lit pixel keeps the agreement from being met by an empty picture.
    EXPECT_GT(lit, 0);
  }
}

TEST(MemoryDriverTest, PausesAndKeysGoThroughTheDriverWithThePicture) {
  MemoryDriver driver;
  Framebuffer fb;
  // 'a' waits for two polls, so the first two key_waiting() calls answer false and the third
  // answers true.
  driver.queue_key('a', 2);
  driver.queue_key(0);
  driver.queue_key(59);
  fb.setcolor(2);
  fb.line(0, 0, 5, 0);
  driver.pause(50, fb);
  // 65535, the largest uint16_t, must be recorded unchanged.
  driver.pause(65535, fb);
  ASSERT_EQ(driver.pauses, (std::vector<uint16_t>{50, 65535}));
  ASSERT_EQ(driver.paused_pictures.size(), 2u);
  EXPECT_EQ(driver.paused_pictures[0].at(5, 0), 2);

  EXPECT_FALSE(driver.key_waiting());
  EXPECT_FALSE(driver.key_waiting());
  EXPECT_TRUE(driver.key_waiting());
  // key_waiting() does not consume the key; only read_key() advances to the next one.
  EXPECT_TRUE(driver.key_waiting());  // not consumed
  EXPECT_EQ(driver.read_key(fb), 'a');
  EXPECT_TRUE(driver.key_waits.empty());  // the key was there: no wait
  fb.line(0, 1, 5, 1);
  EXPECT_EQ(driver.read_key(fb), 0);  // a wait for the user: picture kept
  ASSERT_EQ(driver.key_waits.size(), 1u);
  EXPECT_EQ(driver.key_waits[0].at(5, 1), 2);
  EXPECT_EQ(driver.read_key(fb), 59);
  EXPECT_EQ(driver.read_key(fb), 27);  // nothing left: ESC
  // Only the four key_waiting() calls count; read_key() does not add to polls.
  EXPECT_EQ(driver.polls, 4);
}

TEST(MemoryDriverTest, KeepPicturesOffRecordsOnlyThePauses) {
  MemoryDriver driver;
  driver.keep_pictures = false;
  ASSERT_TRUE(driver.start());
  // Pauses are still recorded while pictures are not.
  driver.pause(7, Framebuffer());
  EXPECT_EQ(driver.pauses, std::vector<uint16_t>{7});
  EXPECT_TRUE(driver.paused_pictures.empty());
}

TEST(Framebuffer, PixelsOffTheScreenAreNeverWrittenAndReadAsBackground) {
  Framebuffer fb;
  const int outside[][2] = {{-1, 0},    {0, -1},    {640, 0},     {0, 480},
                            {639, 480}, {640, 479}, {-100000, 5}, {5, 100000}};
  for (const auto& p : outside) fb.set(p[0], p[1], 9);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(fb.at(x, y), 0) << x << "," << y;
  for (const auto& p : outside) EXPECT_EQ(fb.at(p[0], p[1]), 0);
  fb.set(639, 479, 9);
  EXPECT_EQ(fb.at(639, 479), 9);
  // Pixels are stored row by row, so (639, 479) is the last byte of data().
  EXPECT_EQ(fb.data()[kScreenWidth * kScreenHeight - 1], 9);
}

}  // namespace
}  // namespace platform
