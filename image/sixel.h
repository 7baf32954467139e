// Sixel: an indexed picture as the byte stream that terminals with DEC's
// sixel graphics (xterm in VT340 mode, mlterm, foot, WezTerm, ...) show as
// real pixels.
//
// A sixel is one column of six vertically stacked pixels, sent as one byte
// '?' + bits (bit 0 the top pixel). The picture goes out one band of six
// rows at a time: for each colour in the band, a line of sixels that sets the
// pixels of that colour, a '$' back to the band's left edge, the next colour,
// and '-' down to the next band. Runs of one sixel shrink to "!count<sixel>".
//
// Every pixel is painted, the background included (the figure is drawn on
// black, and a terminal's own background may be any colour): each band is
// first filled with its most frequent colour, then the others are drawn over
// it. The stream asks the terminal to leave unset pixels alone (P2 = 1), so
// nothing outside the filled area changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/indexed_image.h"

namespace platform {

/// Encodes indexed pictures as sixel streams. Keeps its scratch memory from
/// one frame to the next, so a running view allocates nothing per frame.
class SixelEncoder {
 public:
  /// Replaces `out` with the complete sixel stream (DCS introducer, raster
  /// attributes, the definitions of the picture's colours in percent RGB,
  /// all before the first band, then the bands, ST) for `image` scaled to `out_width` x
  /// `out_height` pixels by nearest neighbour (each output pixel takes the source pixel under its
  /// centre; no scaled copy is made). `palette` gives 0xRRGGBB by index; only
  /// the low four bits of a pixel count. A size of 0 (or an empty image)
  /// gives an empty stream. `out` keeps its capacity, so reusing one string
  /// across frames avoids allocation.
  void encode(const IndexedImage& image, const std::array<uint32_t, 16>& palette, int out_width,
              int out_height, std::string& out);

  /// The same at the image's own size.
  void encode(const IndexedImage& image, const std::array<uint32_t, 16>& palette,
              std::string& out) {
    encode(image, palette, image.width, image.height, out);
  }

 private:
  std::vector<int> column_source_;  // output column -> source column
  std::vector<uint8_t> sixels_;     // 16 lines of out_width sixel bits, one per colour
};

/// Nearest-neighbour scaling: the source position (0..in_size-1) under the
/// centre of output position `i` (0..out_size-1) when `in_size` positions
/// are stretched over `out_size` (both > 0).
int nearest_source(int i, int out_size, int in_size);

/// Percent (0..100, rounded) of an 8-bit colour channel, as sixel colour
/// definitions take it.
int sixel_percent(uint32_t channel);

}  // namespace platform
