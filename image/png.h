// PNG output of an indexed picture: 4 bits a pixel, the 16 colours as its
// palette, compressed at the highest level.
#pragma once

#include <cstdio>
#include <string>

#include "image/indexed_image.h"

namespace platform {

/// Writes `image` (1 to 2^20 pixels on a side)
/// as an indexed PNG to `file`, which stays open. False on a bad size or any
/// write failure; what was written by then stays in the stream.
bool write_png(std::FILE* file, const IndexedImage& image, const Palette16& palette);

}  // namespace platform
