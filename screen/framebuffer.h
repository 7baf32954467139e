// The picture: a grid of 16-colour indices with the drawing calls in the
// style of the classic PC graphics library as members (getmaxx, getmaxy,
// setcolor, line). A Driver (screen/driver.h) shows it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/line_sink.h"

namespace platform {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

/// width x height pixels, each a colour index 0..15, row by row from the top
/// left, and the colour that line() without a colour draws in. As a LineSink
/// it lights the pixels of every line drawn into it.
class Framebuffer final : public LineSink {
 public:
  /// A cleared picture of `width` x `height` pixels (a size below 1 counts
  /// as 1), with the drawing colour 15 (white), as the classic library starts.
  Framebuffer(int width, int height);
  /// The same, 640 x 480.
  Framebuffer() : Framebuffer(kScreenWidth, kScreenHeight) {}

  int width() const { return width_; }
  int height() const { return height_; }
  int getmaxx() const { return width_ - 1; }   ///< the last column (639 on 640 x 480)
  int getmaxy() const { return height_ - 1; }  ///< the last row (479 on 640 x 480)

  /// Sets every pixel to 0 (the background).
  void clear() { std::fill(pixels_.begin(), pixels_.end(), uint8_t{0}); }
  /// True when every pixel is 0 (the background).
  bool is_clear() const;
  bool on_screen(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(height_);
  }
  /// The colour at (x, y); 0 (the background) off the screen.
  uint8_t at(int x, int y) const {
    return on_screen(x, y) ? pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) +
                                     static_cast<size_t>(x)]
                           : 0;
  }
  /// Sets (x, y) to `color`; nothing happens off the screen.
  void set(int x, int y, uint8_t color) {
    if (on_screen(x, y)) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width_);
      pixels_[row + static_cast<size_t>(x)] = color;
    }
  }
  /// width() x height() colour indices, row by row.
  const uint8_t* data() const { return pixels_.data(); }
  size_t pixel_count() const { return pixels_.size(); }

  /// Draws a straight line in `color` (0..15), clipped to the screen, for any
  /// end points (far outside included). The same two end points give the same
  /// pixels in either order.
  void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color) override {
    // Both ends on the screen (the common case): no clipping at all.
    if (on_screen(x1, y1) && on_screen(x2, y2)) {
      line_on_screen(x1, y1, x2, y2, color);
    } else {
      line_clipped(x1, y1, x2, y2, color);
    }
  }

  /// The drawing colour for line() below. Only the low four bits are used.
  void setcolor(int color) { color_ = static_cast<uint8_t>(color & 15); }
  uint8_t color() const { return color_; }
  /// A line in the drawing colour.
  void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { line(x1, y1, x2, y2, color_); }

 private:
  // The line of line() when both ends are on the screen: the same pixels, no
  // test per pixel.
  void line_on_screen(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color) {
    // Coordinates are on the screen, so differences and the error term
    // (below 3 x the major extent) fit in 64 bits with room to spare.
    int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const ptrdiff_t w = width_;
    ptrdiff_t a_stride, b_stride;
    int64_t d, am;
    if (adx >= ady) {  // x major; start from the left end
      if (dx < 0) {
        x1 = x2;
        y1 = y2;
        dy = -dy;
      }
      d = adx;
      am = ady;
      a_stride = 1;
      b_stride = dy < 0 ? -w : w;
    } else {  // y major; start from the upper end
      if (dy < 0) {
        x1 = x2;
        y1 = y2;
        dx = -dx;
      }
      d = ady;
      am = adx;
      a_stride = w;
      b_stride = dx < 0 ? -1 : 1;
    }
    uint8_t* p = pixels_.data() + static_cast<ptrdiff_t>(y1) * w + x1;
    *p = color;
    // The minor coordinate steps when 2*i*|m| + d passes a multiple of 2*d.
    const int64_t step = 2 * am, wrap = 2 * d;
    int64_t e = d;
    for (int64_t i = 0; i < d; ++i) {
      p += a_stride;
      e += step;
      const bool carry = e >= wrap;
      e -= carry ? wrap : 0;
      p += carry ? b_stride : 0;
      *p = color;
    }
  }
  // Any other line, clipped to the screen.
  void line_clipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color);

  int width_;
  int height_;
  uint8_t color_ = 15;
  std::vector<uint8_t> pixels_;
};

}  // namespace platform
