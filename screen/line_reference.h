// The framebuffer's line as it was written first, one clipped walk for every
// line, kept as the oracle that tests and the line fuzz target compare the
// faster Framebuffer::line with, pixel for pixel. Not used by the programs.
//
// The line's pixels by definition: end points in canonical order (along the
// major axis, the one with the larger extent, a tie going to x, from the
// smaller coordinate to the larger); at step i = 0..D the minor coordinate is
// b1 + sgn(m) * floor((2 * i * |m| + D) / (2 * D)). The visible steps are
// found by bisection on that formula, then walked with the error term.
#pragma once

#include <cstdint>

#include "screen/framebuffer.h"

namespace platform {
namespace line_reference {

struct Offset {
  uint64_t off;
  uint64_t e;
};

inline Offset offset_at(uint64_t i, uint64_t am, uint64_t d) {
  const uint64_t p = i * am;
  const uint64_t q = p / d;
  const uint64_t r = p % d;
  const uint64_t rest = 2 * r + d;
  if (rest >= 2 * d) return {q + 1, rest - 2 * d};
  return {q, rest};
}

/// Draws the line from (x1, y1) to (x2, y2) in `color` into `fb`, clipped.
inline void line(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color) {
  const int64_t dx = static_cast<int64_t>(x2) - x1;
  const int64_t dy = static_cast<int64_t>(y2) - y1;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  int64_t a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
  int64_t a2 = x_major ? x2 : y2, b2 = x_major ? y2 : x2;
  if (a2 < a1) {
    int64_t t = a1;
    a1 = a2;
    a2 = t;
    t = b1;
    b1 = b2;
    b2 = t;
  }
  const int64_t a_max = x_major ? fb.width() - 1 : fb.height() - 1;
  const int64_t b_max = x_major ? fb.height() - 1 : fb.width() - 1;
  const auto put = [&](int64_t a, int64_t b) {
    if (x_major) fb.set(static_cast<int>(a), static_cast<int>(b), color);
    else fb.set(static_cast<int>(b), static_cast<int>(a), color);
  };

  const uint64_t d = static_cast<uint64_t>(a2 - a1);
  const int64_t m = b2 - b1;
  const uint64_t am = static_cast<uint64_t>(m < 0 ? -m : m);
  const int64_t dir = m < 0 ? -1 : 1;
  if (d == 0) {
    if (a1 >= 0 && a1 <= a_max && b1 >= 0 && b1 <= b_max) put(a1, b1);
    return;
  }
  if (a2 < 0 || a1 > a_max) return;
  if ((b1 < 0 && b2 < 0) || (b1 > b_max && b2 > b_max)) return;

  uint64_t lo = a1 < 0 ? static_cast<uint64_t>(-a1) : 0;
  uint64_t hi = a2 > a_max ? static_cast<uint64_t>(a_max - a1) : d;
  int64_t off_lo, off_hi;
  if (dir > 0) {
    off_lo = -b1;
    off_hi = b_max - b1;
  } else {
    off_lo = b1 - b_max;
    off_hi = b1;
  }
  if (off_lo < 0) off_lo = 0;
  if (static_cast<int64_t>(offset_at(lo, am, d).off) < off_lo) {
    if (static_cast<int64_t>(offset_at(hi, am, d).off) < off_lo) return;
    uint64_t l = lo, h = hi;
    while (h - l > 1) {
      const uint64_t mid = l + (h - l) / 2;
      if (static_cast<int64_t>(offset_at(mid, am, d).off) < off_lo) l = mid;
      else h = mid;
    }
    lo = h;
  }
  if (static_cast<int64_t>(offset_at(hi, am, d).off) > off_hi) {
    if (static_cast<int64_t>(offset_at(lo, am, d).off) > off_hi) return;
    uint64_t l = lo, h = hi;
    while (h - l > 1) {
      const uint64_t mid = l + (h - l) / 2;
      if (static_cast<int64_t>(offset_at(mid, am, d).off) > off_hi) h = mid;
      else l = mid;
    }
    hi = l;
  }

  const Offset o = offset_at(lo, am, d);
  int64_t a = a1 + static_cast<int64_t>(lo);
  int64_t b = b1 + dir * static_cast<int64_t>(o.off);
  uint64_t e = o.e;
  for (uint64_t i = lo;; ++i) {
    put(a, b);
    if (i == hi) break;
    ++a;
    e += 2 * am;
    if (e >= 2 * d) {
      e -= 2 * d;
      b += dir;
    }
  }
}

}  // namespace line_reference
}  // namespace platform
