// Framebuffer::line against the first, plain clipped walk (line_reference.h):
// the same pixels for every line, on screens of several sizes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "screen/framebuffer.h"
#include "screen/line_reference.h"

namespace platform {
namespace {

using Line = std::array<int32_t, 4>;

// Draws `line` on a fresh screen of `w` x `h` both ways and in both
// directions; true when every pixel matches.
bool same_pixels(int w, int h, const Line& l, uint8_t color = 9) {
  Framebuffer fast(w, h), slow(w, h);
  fast.line(l[0], l[1], l[2], l[3], color);
  line_reference::line(slow, l[0], l[1], l[2], l[3], color);
  if (std::memcmp(fast.data(), slow.data(), fast.pixel_count()) != 0) return false;
  Framebuffer back(w, h);
  back.line(l[2], l[3], l[0], l[1], color);
  return std::memcmp(back.data(), slow.data(), back.pixel_count()) == 0;
}

TEST(FramebufferLineDifferential, EveryLineBetweenPointsInAndAroundASmallScreen) {
  // All end point pairs from a border of 3 pixels around a 9 x 7 screen:
  // every octant, every slope that fits, lines along and across the edges,
  // single points, ends on and just off the screen.
  constexpr int kW = 9, kH = 7;
  std::vector<std::array<int32_t, 2>> points;
  for (int32_t y = -3; y < kH + 3; ++y) {
    for (int32_t x = -3; x < kW + 3; ++x) points.push_back({x, y});
  }
  int lines = 0;
  for (const auto& p : points) {
    for (const auto& q : points) {
      const Line l = {p[0], p[1], q[0], q[1]};
      ASSERT_TRUE(same_pixels(kW, kH, l)) << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
      ++lines;
    }
  }
  EXPECT_EQ(lines, (kW + 6) * (kH + 6) * (kW + 6) * (kH + 6));
}

TEST(FramebufferLineDifferential, RandomLinesOnTheFullScreen) {
  struct Range {
    int32_t lo_x, hi_x, lo_y, hi_y, max_len;  // max_len 0: free second end
  };
  const Range ranges[] = {
      {0, 639, 0, 479, 8},                              // short, inside: the viewer's usual line
      {0, 639, 0, 479, 0},                              // long, inside
      {-5, 644, -5, 484, 12},                           // short, across the edges
      {0, 639, 0, 479, 40000},                          // from the screen to far outside
      {-70000, 70000, -70000, 70000, 0},                // mostly outside, some crossing
      {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 0},  // extreme
  };
  std::mt19937 rng(4242);
  Framebuffer fast, slow;
  for (const Range& r : ranges) {
    std::uniform_int_distribution<int32_t> x(r.lo_x, r.hi_x), y(r.lo_y, r.hi_y);
    std::uniform_int_distribution<int32_t> d(-r.max_len, r.max_len);
    for (int n = 0; n < 3000; ++n) {
      Line l;
      l[0] = x(rng);
      l[1] = y(rng);
      if (r.max_len > 0) {
        l[2] =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{l[0]} + d(rng), INT32_MIN, INT32_MAX));
        l[3] =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{l[1]} + d(rng), INT32_MIN, INT32_MAX));
      } else {
        l[2] = x(rng);
        l[3] = y(rng);
      }
      // Accumulate on one screen pair in changing colours, compared after
      // every line: a pixel set wrongly or missed shows at once.
      const uint8_t color = static_cast<uint8_t>(n % 15 + 1);
      fast.line(l[0], l[1], l[2], l[3], color);
      line_reference::line(slow, l[0], l[1], l[2], l[3], color);
      ASSERT_EQ(std::memcmp(fast.data(), slow.data(), fast.pixel_count()), 0)
          << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    }
  }
}

TEST(FramebufferLineDifferential, ScreensOfOtherShapes) {
  // One pixel, one row, one column, and wide and tall screens: the fast
  // path's strides and the clipping's bounds come from the size.
  const std::array<int, 2> sizes[] = {{1, 1}, {1, 50}, {50, 1}, {2, 2}, {1000, 3}, {3, 1000}};
  std::mt19937 rng(99);
  for (const auto& s : sizes) {
    std::uniform_int_distribution<int32_t> x(-4, s[0] + 4), y(-4, s[1] + 4);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int n = 0; n < 1500; ++n) {
      Line l = {x(rng), y(rng), x(rng), y(rng)};
      if (n % 5 == 0) l[2] = any(rng);
      ASSERT_TRUE(same_pixels(s[0], s[1], l))
          << s[0] << "x" << s[1] << ": " << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    }
  }
}

}  // namespace
}  // namespace platform
