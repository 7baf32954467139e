// Framebuffer::line against the plain clipped walk it replaced: any end
// points, any screen size up to 64 x 64, the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "screen/framebuffer.h"
#include "screen/line_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 18) return 0;
  int32_t p[4];
  std::memcpy(p, data, sizeof p);
  const int w = data[16] % 64 + 1, h = data[17] % 64 + 1;
  // Small coordinates as often as huge ones: the low bits alone, or all.
  if (size > 18 && (data[18] & 1) != 0) {
    for (int32_t& v : p) v = static_cast<int32_t>(static_cast<int8_t>(v & 0xFF));
  }
  platform::Framebuffer fast(w, h), slow(w, h);
  fast.line(p[0], p[1], p[2], p[3], 7);
  platform::line_reference::line(slow, p[0], p[1], p[2], p[3], 7);
  if (std::memcmp(fast.data(), slow.data(), fast.pixel_count()) != 0) std::abort();
  return 0;
}
