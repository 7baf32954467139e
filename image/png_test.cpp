// The PNG writer, read back with libpng: size, depth, palette and every
// pixel index.
#include "image/png.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/pc_text.h"
#include "image/test_files.h"
#include "os/atomic_file.h"
#include "screen/driver.h"

namespace platform {
namespace {

using testing_files::DecodedPng;
using testing_files::TempFolder;

// The PNG written to `path` as spinvue's export writes it: through
// write_file_safely().
bool save_png(const std::string& path, const IndexedImage& image, const Palette16& palette) {
  return bool(
      write_file_safely(path, [&](std::FILE* file) { return write_png(file, image, palette); }));
}

// Pixels that use every index and do not repeat along a row or a column,
// in a buffer `stride` bytes a row; the bytes past the width hold 15s, which
// must not show.
std::vector<uint8_t> pattern(int width, int height, size_t stride) {
  std::vector<uint8_t> pixels(stride * static_cast<size_t>(height), 15);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] =
          static_cast<uint8_t>((x * 7 + y * 13 + x * y) % 16);
    }
  }
  return pixels;
}

void expect_same_picture(const DecodedPng& png, const IndexedImage& image,
                         const Palette16& palette) {
  ASSERT_EQ(png.width, image.width);
  ASSERT_EQ(png.height, image.height);
  EXPECT_EQ(png.bit_depth, 4);
  EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(png.palette.size(), 16u);
  for (size_t i = 0; i < 16; ++i) {
    const uint32_t rgb = static_cast<uint32_t>(png.palette[i].red) << 16 |
                         static_cast<uint32_t>(png.palette[i].green) << 8 | png.palette[i].blue;
    EXPECT_EQ(rgb, palette[i]) << "palette entry " << i;
  }
  int wrong = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int got = png.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                 static_cast<size_t>(x)];
      if (got != (image.at(x, y) & 0x0F) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " for " << int{image.at(x, y)};
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ImagePng, EveryPixelAndThePaletteReadBack) {
  struct Case {
    int width, height;
    size_t stride;
  };
  // One pixel; an odd width (the last byte of a row half used); a view into
  // a wider buffer; a whole screen.
  const Case cases[] = {{1, 1, 1}, {3, 2, 3}, {17, 5, 20}, {640, 480, 640}};
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " stride " +
                 std::to_string(c.stride));
    const std::vector<uint8_t> pixels = pattern(c.width, c.height, c.stride);
    const IndexedImage image{pixels.data(), c.width, c.height, c.stride};
    const std::string path = folder.file("picture.png");
    ASSERT_TRUE(save_png(path, image, kPalette));
    DecodedPng png;
    ASSERT_TRUE(testing_files::decode_png(path, false, png));
    expect_same_picture(png, image, kPalette);
  }
  EXPECT_EQ(folder.names(), std::set<std::string>{"picture.png"});  // no temporary left
}

TEST(ImagePng, ThePaletteIsTheOneGivenAndIndicesKeepTheirLowFourBits) {
  Palette16 palette;
  for (size_t i = 0; i < 16; ++i) palette[i] = static_cast<uint32_t>(0x0F1E2D * (i + 1)) & 0xFFFFFF;
  const std::vector<uint8_t> pixels = {0x10, 0x21, 0xF3, 0x0F};
  const IndexedImage image{pixels.data(), 4, 1, 4};
  TempFolder folder;
  ASSERT_TRUE(save_png(folder.file("p.png"), image, palette));
  DecodedPng png;
  ASSERT_TRUE(testing_files::decode_png(folder.file("p.png"), false, png));
  expect_same_picture(png, image, palette);
  EXPECT_EQ(png.pixels, (std::vector<uint8_t>{0, 1, 3, 15}));
}

TEST(ImagePng, AStreamGetsTheSameBytesAsAFileWrittenSafely) {
  const std::vector<uint8_t> pixels = pattern(31, 9, 31);
  const IndexedImage image{pixels.data(), 31, 9, 31};
  TempFolder folder;
  ASSERT_TRUE(save_png(folder.file("a.png"), image, kPalette));
  std::FILE* stream = std::fopen(folder.file("b.png").c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(write_png(stream, image, kPalette));
  std::fclose(stream);
  EXPECT_EQ(testing_files::read_file(folder.file("a.png")),
            testing_files::read_file(folder.file("b.png")));
}

TEST(ImagePng, AFullDeviceIsReportedAsAFailure) {
  const std::vector<uint8_t> pixels = pattern(64, 64, 64);
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(write_png(full, IndexedImage{pixels.data(), 64, 64, 64}, kPalette));
  std::fclose(full);
}

}  // namespace
}  // namespace platform
