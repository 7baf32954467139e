// Files on disk for the image writer tests: a fresh folder per test, read
// back byte for byte, and a listing to show that nothing was left behind.
#pragma once

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace platform {
namespace testing_files {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/weft-image-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    for (const std::string& name : names()) std::remove((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  /// Every entry of the folder, hidden ones included.
  std::set<std::string> names() const {
    const std::vector<std::string> all = weft_test::entries(path_);
    return std::set<std::string>(all.begin(), all.end());
  }

 private:
  std::string path_;
};

using weft_test::read_file;
using weft_test::write_file;

/// A decoded PNG. For an indexed file read as indices, `pixels` holds one
/// palette index a pixel; read as colours, three bytes (R, G, B) a pixel.
struct DecodedPng {
  int width = 0, height = 0;
  int bit_depth = 0, color_type = -1;  // as stored in the file
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;

  uint32_t rgb(int x, int y) const {
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(pixels[i]) << 16 | static_cast<uint32_t>(pixels[i + 1]) << 8 |
           pixels[i + 2];
  }
};

/// Decodes the PNG file `path` with libpng: an indexed file keeps its
/// indices when `as_rgb` is false; with `as_rgb` any file becomes 8-bit RGB
/// (alpha dropped). False when libpng cannot read it.
inline bool decode_png(const std::string& path, bool as_rgb, DecodedPng& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.bit_depth = png_get_bit_depth(png, info);
    out.color_type = png_get_color_type(png, info);
    png_colorp colors = nullptr;
    int n = 0;
    if (png_get_PLTE(png, info, &colors, &n) != 0) out.palette.assign(colors, colors + n);
    if (as_rgb) {
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_strip_alpha(png);
      png_set_gray_to_rgb(png);
    } else {
      png_set_packing(png);  // one byte a pixel, the index unchanged
    }
    png_read_update_info(png, info);
    const size_t row_bytes = png_get_rowbytes(png, info);
    out.pixels.assign(row_bytes * static_cast<size_t>(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
      png_read_row(png, &out.pixels[static_cast<size_t>(y) * row_bytes], nullptr);
    }
    png_read_end(png, nullptr);
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

}  // namespace testing_files
}  // namespace platform
