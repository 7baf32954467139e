// The framebuffer's line drawing and the 16-colour palette.
//
// A line is defined by its two end points alone, independent of their order
// and of the screen: the end points are put in a canonical order (along the
// major axis, the one with the larger extent, from the smaller coordinate to
// the larger), and at step i = 0..D along the major axis the minor coordinate
// is b1 + sgn(m) * floor((2 * i * |m| + D) / (2 * D)), where D is the major
// extent and m the minor one: the nearest pixel to the true line, a half
// rounded away from the first end point. Clipping picks the steps whose
// pixels fall on the screen from that same formula, so a clipped line sets
// exactly the on-screen pixels of the whole line, and the work done is
// proportional to the visible part (plus a few dozen divisions to find it).
//
// Coordinates are int32; all arithmetic is in 64 bits (extents are below
// 2^32, so products of two extents stay below 2^64 unsigned).
#include "screen/framebuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

bool Framebuffer::is_clear() const {
  // Eight pixels at a time, or-ed over blocks of 256 so that the loop
  // vectorises and a drawn picture is usually told apart in the first block.
  const uint8_t* p = pixels_.data();
  size_t left = pixels_.size();
  while (left >= 256) {
    uint64_t any = 0;
    for (size_t i = 0; i < 256; i += 8) {
      uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      any |= word;
    }
    if (any != 0) return false;
    p += 256;
    left -= 256;
  }
  for (size_t i = 0; i < left; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

Framebuffer::Framebuffer(int width, int height)
    : width_(width > 0 ? width : 1),
      height_(height > 0 ? height : 1),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), uint8_t{0}) {}

namespace {

// The minor-axis offset (away from b1, >= 0) at major step i, as
// floor((2*i*am + D) / (2*D)), computed without overflow for i <= D < 2^32,
// am <= D. Also gives the remainder e of that division, 0 <= e < 2*D, which
// the incremental walk carries on from.
struct Offset {
  uint64_t off;
  uint64_t e;
};

Offset offset_at(uint64_t i, uint64_t am, uint64_t d) {
  const uint64_t p = i * am;  // < 2^64
  const uint64_t q = p / d;
  const uint64_t r = p % d;
  // 2*i*am + D = 2*q*D + (2*r + D), and 2*r + D < 3*D.
  const uint64_t rest = 2 * r + d;
  if (rest >= 2 * d) return {q + 1, rest - 2 * d};
  return {q, rest};
}

}  // namespace

void Framebuffer::line_clipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color) {
  const int64_t dx = static_cast<int64_t>(x2) - x1;
  const int64_t dy = static_cast<int64_t>(y2) - y1;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);

  // Major coordinate a, minor coordinate b, canonical order a1 <= a2.
  int64_t a1, b1, a2, b2;
  if (x_major) {
    a1 = x1;
    b1 = y1;
    a2 = x2;
    b2 = y2;
  } else {
    a1 = y1;
    b1 = x1;
    a2 = y2;
    b2 = x2;
  }
  if (a2 < a1) {
    int64_t t = a1;
    a1 = a2;
    a2 = t;
    t = b1;
    b1 = b2;
    b2 = t;
  }
  const int64_t a_max = x_major ? width_ - 1 : height_ - 1;
  const int64_t b_max = x_major ? height_ - 1 : width_ - 1;

  const uint64_t d = static_cast<uint64_t>(a2 - a1);
  const int64_t m = b2 - b1;
  const uint64_t am = static_cast<uint64_t>(m < 0 ? -m : m);
  const int64_t dir = m < 0 ? -1 : 1;

  if (d == 0) {  // a single point
    if (a1 >= 0 && a1 <= a_max && b1 >= 0 && b1 <= b_max) {
      if (x_major) set(static_cast<int>(a1), static_cast<int>(b1), color);
      else set(static_cast<int>(b1), static_cast<int>(a1), color);
    }
    return;
  }

  // Quick rejection: the whole line off one side of the screen.
  if (a2 < 0 || a1 > a_max) return;
  if ((b1 < 0 && b2 < 0) || (b1 > b_max && b2 > b_max)) return;

  // Steps whose major coordinate is on the screen.
  uint64_t lo = a1 < 0 ? static_cast<uint64_t>(-a1) : 0;
  uint64_t hi = a2 > a_max ? static_cast<uint64_t>(a_max - a1) : d;

  // A line with both ends on the screen needs no clipping (the common case).
  const bool inside = a1 >= 0 && a2 <= a_max && b1 >= 0 && b1 <= b_max && b2 >= 0 && b2 <= b_max;
  if (!inside) {
    // Offsets (distance from b1 towards b2) that keep b on the screen.
    // off_lo <= off <= off_hi; the offset never decreases with i.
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
      // First step with off >= off_lo (one exists: the quick rejection
      // guarantees the far end reaches the screen band).
      if (static_cast<int64_t>(offset_at(hi, am, d).off) < off_lo) return;
      uint64_t l = lo, h = hi;  // off(l) < off_lo <= off(h)
      while (h - l > 1) {
        const uint64_t mid = l + (h - l) / 2;
        if (static_cast<int64_t>(offset_at(mid, am, d).off) < off_lo) l = mid;
        else h = mid;
      }
      lo = h;
    }
    if (static_cast<int64_t>(offset_at(hi, am, d).off) > off_hi) {
      if (static_cast<int64_t>(offset_at(lo, am, d).off) > off_hi) return;
      uint64_t l = lo, h = hi;  // off(l) <= off_hi < off(h)
      while (h - l > 1) {
        const uint64_t mid = l + (h - l) / 2;
        if (static_cast<int64_t>(offset_at(mid, am, d).off) > off_hi) h = mid;
        else l = mid;
      }
      hi = l;
    }
  }

  // Walk the visible steps with the error term carried from step lo.
  const Offset o = inside ? Offset{0, d} : offset_at(lo, am, d);
  int64_t a = a1 + static_cast<int64_t>(lo);
  int64_t b = b1 + dir * static_cast<int64_t>(o.off);
  uint64_t e = o.e;
  const uint64_t step = 2 * am, wrap = 2 * d;
  const ptrdiff_t a_stride = x_major ? 1 : width_;
  const ptrdiff_t b_stride = (x_major ? width_ : 1) * (dir > 0 ? 1 : -1);
  uint8_t* p = pixels_.data() + (x_major ? b * width_ + a : a * width_ + b);
  for (uint64_t i = lo;; ++i) {
    *p = color;
    if (i == hi) break;
    p += a_stride;
    e += step;
    if (e >= wrap) {
      e -= wrap;
      p += b_stride;
    }
  }
}

}  // namespace platform
