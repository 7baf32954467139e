#include "image/png.h"

#include <png.h>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// libpng reports errors by longjmp; the state that must survive it lives
// outside the function that calls setjmp.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWrite() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  }
};

// Within PNG's limit of 2^31 - 1, and small enough that a row of it fits a
// vector without overflow.
constexpr int kMaxSide = 1 << 20;

bool encode(std::FILE* file, const IndexedImage& image, const Palette16& palette, PngWrite& w,
            std::vector<png_byte>& row) {
  if (setjmp(png_jmpbuf(w.png)) != 0) return false;  // a write failure, say
  png_init_io(w.png, file);
  png_set_compression_level(w.png, 9);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colors[16];
  for (size_t i = 0; i < 16; ++i) {
    colors[i].red = static_cast<png_byte>((palette[i] >> 16) & 0xFF);
    colors[i].green = static_cast<png_byte>((palette[i] >> 8) & 0xFF);
    colors[i].blue = static_cast<png_byte>(palette[i] & 0xFF);
  }
  png_set_PLTE(w.png, w.info, colors, 16);
  png_write_info(w.png, w.info);
  for (int y = 0; y < image.height; ++y) {
    // Two pixels a byte, the left one in the high half.
    std::fill(row.begin(), row.end(), 0);
    const uint8_t* src = image.row(y);
    for (int x = 0; x < image.width; ++x) {
      const png_byte index = static_cast<png_byte>(src[x] & 0x0F);
      row[static_cast<size_t>(x / 2)] |= (x % 2 == 0) ? static_cast<png_byte>(index << 4) : index;
    }
    png_write_row(w.png, row.data());
  }
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

bool write_png(std::FILE* file, const IndexedImage& image, const Palette16& palette) {
  if (file == nullptr || image.pixels == nullptr || image.width < 1 || image.height < 1 ||
      image.width > kMaxSide || image.height > kMaxSide ||
      image.stride < static_cast<size_t>(image.width)) {
    return false;
  }
  PngWrite w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (w.png == nullptr) return false;
  w.info = png_create_info_struct(w.png);
  if (w.info == nullptr) return false;
  std::vector<png_byte> row(static_cast<size_t>((image.width + 1) / 2));
  return encode(file, image, palette, w, row) && std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace platform
