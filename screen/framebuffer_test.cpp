#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "screen/framebuffer.h"

namespace platform {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels lit(const Framebuffer& fb) {
  Pixels p;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (fb.at(x, y) != 0) p.insert({x, y});
  return p;
}

Pixels drawn(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Framebuffer fb;
  fb.line(x1, y1, x2, y2, 15);
  return lit(fb);
}

bool on_screen(int64_t x, int64_t y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// The line's pixels by definition: along the major axis (|dx| >= |dy| is x)
// from the end with the smaller major coordinate, the minor coordinate is the
// exact one rounded to nearest, a half away from that end. 128-bit so that
// any int32 end points are exact.
struct Canon {
  bool x_major;
  int64_t a1, b1, d, m;
};

Canon canon(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  Canon c;
  c.x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  int64_t a1 = c.x_major ? x1 : y1, b1 = c.x_major ? y1 : x1;
  int64_t a2 = c.x_major ? x2 : y2, b2 = c.x_major ? y2 : x2;
  if (a2 < a1) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  c.a1 = a1;
  c.b1 = b1;
  c.d = a2 - a1;
  c.m = b2 - b1;
  return c;
}

int64_t minor_at(const Canon& c, int64_t i) {
  if (c.d == 0) return c.b1;
  __int128 am = c.m < 0 ? -c.m : c.m;
  __int128 off = (2 * static_cast<__int128>(i) * am + c.d) / (2 * static_cast<__int128>(c.d));
  return c.b1 + (c.m < 0 ? -1 : 1) * static_cast<int64_t>(off);
}

void keep(Pixels& p, const Canon& c, int64_t i) {
  int64_t a = c.a1 + i, b = minor_at(c, i);
  int64_t x = c.x_major ? a : b, y = c.x_major ? b : a;
  if (on_screen(x, y)) p.insert({static_cast<int>(x), static_cast<int>(y)});
}

// Reference 1: walk the whole line, keep the on-screen pixels.
Pixels walk_whole_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Canon c = canon(x1, y1, x2, y2);
  Pixels p;
  for (int64_t i = 0; i <= c.d; ++i) keep(p, c, i);
  return p;
}

// Reference 2 (for end points too far apart to walk): every major coordinate
// on the screen, its pixel from the definition.
Pixels sweep_screen(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Canon c = canon(x1, y1, x2, y2);
  Pixels p;
  int64_t extent = c.x_major ? kScreenWidth : kScreenHeight;
  for (int64_t a = 0; a < extent; ++a) {
    int64_t i = a - c.a1;
    if (i >= 0 && i <= c.d) keep(p, c, i);
  }
  return p;
}

TEST(FramebufferLine, SmallExactPatterns) {
  struct Case {
    const char* what;
    int32_t x1, y1, x2, y2;
    Pixels expected;
  };
  const Case cases[] = {
      {"single point", 5, 7, 5, 7, {{5, 7}}},
      {"horizontal", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {"vertical", 4, 9, 4, 6, {{4, 6}, {4, 7}, {4, 8}, {4, 9}}},
      {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"anti-diagonal", 3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      // Shallow, slope 1/2: y = 0, 0.5 -> 1, 1, 1.5 -> 2, 2.
      {"shallow", 10, 10, 14, 12, {{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}}},
      {"steep", 20, 20, 21, 24, {{20, 20}, {20, 21}, {21, 22}, {21, 23}, {21, 24}}},
      // Clipped at the top left corner.
      {"through the corner", -2, -2, 1, 1, {{0, 0}, {1, 1}}},
      {"right edge", 637, 100, 645, 100, {{637, 100}, {638, 100}, {639, 100}}},
      {"bottom edge", 0, 478, 0, 1000, {{0, 478}, {0, 479}}},
      {"fully outside", -10, -10, -1, 500, {}},
      {"passes beside the corner", 645, -5, 630, -20, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drawn(c.x1, c.y1, c.x2, c.y2), c.expected) << c.what;
    EXPECT_EQ(drawn(c.x2, c.y2, c.x1, c.y1), c.expected) << c.what << " (reversed)";
  }
}

TEST(FramebufferLine, UsesTheGivenColourAndOverwrites) {
  Framebuffer fb;
  fb.line(0, 0, 9, 0, 4);
  fb.line(5, 0, 5, 3, 12);
  EXPECT_EQ(fb.at(4, 0), 4);
  EXPECT_EQ(fb.at(5, 0), 12);
  EXPECT_EQ(fb.at(5, 3), 12);
  fb.line(0, 0, 9, 0, 0);
  fb.line(5, 0, 5, 3, 0);
  EXPECT_TRUE(lit(fb).empty());
}

// Random end points near and far: clipping changes no on-screen pixel, and
// the two orders give the same pixels.
TEST(FramebufferLine, MatchesWholeLineWalkNearAndFar) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int32_t> near_x(-50, 690), near_y(-50, 530);
  std::uniform_int_distribution<int32_t> far(-20000, 20000);
  for (int n = 0; n < 1500; ++n) {
    int32_t p[4];
    for (int k = 0; k < 4; ++k) {
      const bool use_far = (n % 3 == 0) || (n % 3 == 1 && k < 2);
      p[k] = use_far ? far(rng) : (k % 2 == 0 ? near_x(rng) : near_y(rng));
    }
    const Pixels expected = walk_whole_line(p[0], p[1], p[2], p[3]);
    ASSERT_EQ(drawn(p[0], p[1], p[2], p[3]), expected)
        << p[0] << "," << p[1] << " - " << p[2] << "," << p[3];
    ASSERT_EQ(drawn(p[2], p[3], p[0], p[1]), expected)
        << "reversed " << p[0] << "," << p[1] << " - " << p[2] << "," << p[3];
  }
}

TEST(FramebufferLine, MatchesDefinitionForExtremeEndPoints) {
  std::mt19937 rng(777);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> on_x(0, 639), on_y(0, 479);
  std::vector<std::array<int32_t, 4>> lines = {
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
      {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN},
      {INT32_MIN, 240, INT32_MAX, 240},
      {320, INT32_MIN, 320, INT32_MAX},
      {INT32_MIN, 0, INT32_MAX, 479},
      {0, INT32_MIN, 639, INT32_MAX},
      {-32768, -32768, 32767, 32767},
      {-32768, 32767, 32767, -32768},
  };
  for (int n = 0; n < 3000; ++n) {
    if (n % 2 == 0) {
      lines.push_back({any(rng), any(rng), any(rng), any(rng)});
    } else {  // one end on the screen, so that most of these show something
      lines.push_back({on_x(rng), on_y(rng), any(rng), any(rng)});
    }
  }
  int visible = 0;
  for (const auto& l : lines) {
    const Pixels expected = sweep_screen(l[0], l[1], l[2], l[3]);
    if (!expected.empty()) ++visible;
    ASSERT_EQ(drawn(l[0], l[1], l[2], l[3]), expected)
        << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    ASSERT_EQ(drawn(l[2], l[3], l[0], l[1]), expected)
        << "reversed " << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
  }
  EXPECT_GT(visible, 1000);  // the table really exercises visible clipped lines
}

}  // namespace
}  // namespace platform
