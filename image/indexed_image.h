// An indexed picture as the image writers take it: colour indices 0..15,
// row by row, each row `stride` bytes after the one above it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

/// 16 colours, 0xRRGGBB by colour index (kPalette in common/pc_text.h is one).
using Palette16 = std::array<uint32_t, 16>;

/// A view of pixels owned elsewhere. `pixels` holds `height` rows of
/// `width` indices; row y begins at pixels + y * stride (stride >= width).
/// Writers use the low four bits of each index.
struct IndexedImage {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;

  uint8_t at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
  }
  const uint8_t* row(int y) const { return pixels + static_cast<size_t>(y) * stride; }
};

}  // namespace platform
