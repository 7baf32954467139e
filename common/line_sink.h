// Where a drawing routine puts its lines: a raster framebuffer lights their
// pixels, a vector collector keeps them (image/svg.h).
#pragma once

#include <cstdint>

namespace platform {

/// Screen coordinates (x right, y down, pixel centres at whole numbers),
/// any int32 values, the far ones included; colour 0..15.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t color) = 0;
};

}  // namespace platform
