// The sixel encoder, checked by decoding its streams with a real decoder
// (sixel2png) and comparing the pixels with the source picture.
#include "image/sixel.h"

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/pc_text.h"
#include "screen/framebuffer.h"

namespace platform {
namespace {

// A picture of colour indices that owns its pixels.
struct Picture {
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> pixels;

  Picture(int w, int h, int s = 0) : width(w), height(h), stride(s > 0 ? s : w) {
    pixels.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
  }
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y * stride + x)]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y * stride + x)]; }
  IndexedImage image() const { return {pixels.data(), width, height, static_cast<size_t>(stride)}; }
};

// A decoded picture: colour indices, or -1 where a pixel's colour is none
// of the palette's.
struct Decoded {
  int width = 0, height = 0;
  std::vector<int> index;
  int at(int x, int y) const { return index[static_cast<size_t>(y * width + x)]; }
};

// The palette entry a decoded colour stands for. Sixel gives colours in
// whole percent, so a channel may come back up to 3 steps (of 255) off.
int palette_index(const uint8_t* rgb) {
  for (int c = 0; c < 16; ++c) {
    bool near = true;
    for (int k = 0; k < 3; ++k) {
      const int want = static_cast<int>((kPalette[static_cast<size_t>(c)] >> (16 - 8 * k)) & 0xFF);
      near = near && std::abs(want - rgb[k]) <= 3;
    }
    if (near) return c;
  }
  return -1;
}

// Runs the stream through sixel2png and reads its PNG back. Fails the test
// when the decoder is missing or fails.
bool decode(const std::string& stream, Decoded& out) {
  const std::string decoder = SIXEL2PNG_PATH;
  if (decoder.empty() || access(decoder.c_str(), X_OK) != 0) {
    ADD_FAILURE() << "sixel2png not found (Debian package libsixel-bin)";
    return false;
  }
  char dir[] = "/tmp/sixel-test-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    ADD_FAILURE() << "no temporary folder";
    return false;
  }
  const std::string six = std::string(dir) + "/in.six", png = std::string(dir) + "/out.png";
  std::FILE* f = std::fopen(six.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return false;
  std::fwrite(stream.data(), 1, stream.size(), f);
  std::fclose(f);
  const std::string command = decoder + " -i " + six + " -o " + png + " 2>&1";
  const int status = std::system(command.c_str());
  bool ok = status == 0;
  EXPECT_EQ(status, 0) << command;

  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (ok && png_image_begin_read_from_file(&img, png.c_str()) == 0) {
    ADD_FAILURE() << "cannot read " << png << ": " << img.message;
    ok = false;
  }
  if (ok) {
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) == 0) {
      ADD_FAILURE() << "cannot decode " << png << ": " << img.message;
      ok = false;
    } else {
      out.width = static_cast<int>(img.width);
      out.height = static_cast<int>(img.height);
      out.index.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
      for (size_t i = 0; i < out.index.size(); ++i) out.index[i] = palette_index(&rgb[3 * i]);
    }
  }
  png_image_free(&img);
  std::remove(six.c_str());
  std::remove(png.c_str());
  rmdir(dir);
  return ok;
}

// Expects the decoded picture to be `want` pixel for pixel.
void expect_pixels(const Decoded& got, const Picture& want, const std::string& what) {
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  int wrong = 0;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const int expected = want.at(x, y) & 0x0F;
      if (got.at(x, y) != expected && wrong++ < 5) {
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << got.at(x, y)
                      << ", not " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

Picture noise(int w, int h, uint32_t seed, int stride = 0) {
  Picture p(w, h, stride);
  std::mt19937 gen(seed);
  for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(gen() & 0xFF);  // high bits must not count
  return p;
}

// A wire-frame torus of 255 x 257 points, drawn row by row in colours 1..15
// as the largest scene the viewer loads: a frame as dense as they come.
Framebuffer torus_frame() {
  Framebuffer fb;
  constexpr int kRows = 255, kColumns = 257;
  const double tilt = 0.9, turn = 0.4;
  auto project = [&](int r, int c, int32_t& px, int32_t& py) {
    const double u = 2 * M_PI * r / kRows, v = 2 * M_PI * c / kColumns;
    const double x = (3 + std::cos(v)) * std::cos(u), y = (3 + std::cos(v)) * std::sin(u);
    const double z = std::sin(v);
    const double x1 = x * std::cos(turn) - y * std::sin(turn);
    const double y1 = x * std::sin(turn) + y * std::cos(turn);
    const double y2 = y1 * std::cos(tilt) - z * std::sin(tilt);
    px = static_cast<int32_t>(std::lround(320 + 60 * x1));
    py = static_cast<int32_t>(std::lround(240 + 60 * y2));
  };
  for (int r = 0; r < kRows; ++r) {
    int32_t x0, y0;
    project(r, 0, x0, y0);
    for (int c = 1; c < kColumns; ++c) {
      int32_t x1, y1;
      project(r, c, x1, y1);
      fb.line(x0, y0, x1, y1, static_cast<uint8_t>((r * kColumns + c) / kColumns % 15 + 1));
      x0 = x1;
      y0 = y1;
    }
  }
  return fb;
}

Picture from_framebuffer(const Framebuffer& fb) {
  Picture p(kScreenWidth, kScreenHeight);
  std::copy(fb.data(), fb.data() + kScreenWidth * kScreenHeight, p.pixels.begin());
  return p;
}

TEST(SixelTest, StreamFraming) {
  Picture p(5, 8);
  p.at(1, 1) = 9;
  SixelEncoder enc;
  std::string s;
  enc.encode(p.image(), kPalette, s);
  // DCS with 1:1 pixels and unset pixels left alone, raster attributes, ST.
  EXPECT_EQ(s.rfind("\x1bP9;1q\"1;1;5;8", 0), 0u) << s;
  EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
  // Each colour is defined once, in percent: 9 is 0x5555FF.
  EXPECT_NE(s.find("#9;2;33;33;100"), std::string::npos) << s;
  EXPECT_EQ(s.find("#9;2;", s.find("#9;2;") + 1), std::string::npos) << s;
  // Two bands: one line feed between them, none after the last.
  EXPECT_EQ(std::count(s.begin(), s.end(), '-'), 1) << s;
  // Every colour is defined before the first band, also one that appears
  // only in the second (xterm draws a colour defined within a band wrongly).
  p.at(3, 7) = 12;
  enc.encode(p.image(), kPalette, s);
  EXPECT_EQ(s.rfind("\x1bP9;1q\"1;1;5;8#0;2;0;0;0#9;2;33;33;100#12;2;100;33;33#0!5", 0), 0u) << s;
  EXPECT_EQ(s.find(";2;", s.find('!')), std::string::npos) << s;
}

TEST(SixelTest, EmptyPictureGivesNothing) {
  Picture p(4, 4);
  SixelEncoder enc;
  std::string s = "old";
  enc.encode(p.image(), kPalette, 0, 4, s);
  EXPECT_TRUE(s.empty());
  enc.encode(IndexedImage{}, kPalette, 4, 4, s);
  EXPECT_TRUE(s.empty());
}

TEST(SixelTest, PercentOfChannels) {
  const struct {
    uint32_t channel;
    int percent;
  } cases[] = {{0, 0}, {0x55, 33}, {0xAA, 67}, {0xFF, 100}, {1, 0}, {2, 1}, {128, 50}};
  for (const auto& c : cases) EXPECT_EQ(sixel_percent(c.channel), c.percent) << c.channel;
}

// Small pictures that each stress one part of the encoder, decoded for real.
TEST(SixelTest, DecodesToTheSamePixels) {
  struct Case {
    std::string name;
    Picture picture;
  };
  std::vector<Case> cases;
  cases.push_back({"one black pixel", Picture(1, 1)});
  {
    Picture p(1, 1);
    p.at(0, 0) = 15;
    cases.push_back({"one white pixel", p});
  }
  {
    // Every colour, and a height that leaves a partial last band.
    Picture p(16, 7);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 16; ++x) p.at(x, y) = static_cast<uint8_t>((x + y) % 16);
    cases.push_back({"all colours, partial band", p});
  }
  {
    // Mostly white: the fill is white and black is drawn over it.
    Picture p(20, 12);
    std::fill(p.pixels.begin(), p.pixels.end(), 15);
    p.at(0, 0) = 0;
    p.at(19, 11) = 0;
    p.at(7, 5) = 4;
    cases.push_back({"white with black specks", p});
  }
  {
    // Runs of 1 to 6 around the point where "!n" starts to pay.
    Picture p(40, 6);
    int x = 0;
    for (int run = 1; run <= 6; ++run) {
      for (int i = 0; i < run; ++i) p.at(x + i, run - 1) = static_cast<uint8_t>(run);
      x += run + 1;
    }
    cases.push_back({"runs", p});
  }
  {
    // Rows wider than the picture: what lies past the width is not shown.
    Picture p = noise(9, 13, 7, 16);
    cases.push_back({"stride", p});
  }
  cases.push_back({"noise", noise(37, 25, 1)});
  cases.push_back({"noise, 1 column", noise(1, 31, 2)});
  cases.push_back({"noise, 1 row", noise(50, 1, 3)});

  SixelEncoder enc;  // one encoder for all: its scratch memory is reused
  std::string s;
  for (const Case& c : cases) {
    enc.encode(c.picture.image(), kPalette, s);
    Decoded d;
    if (!decode(s, d)) continue;
    expect_pixels(d, c.picture, c.name);
  }
}

// Scaling by nearest neighbour to any size: each output pixel shows the
// source pixel under its centre.
TEST(SixelTest, ScaledDecodesToNearestNeighbour) {
  const Picture src = noise(10, 7, 4);
  const struct {
    int w, h;
  } sizes[] = {{20, 14}, {30, 21}, {23, 16}, {7, 5}, {10, 3}, {1, 1}, {64, 9}};
  SixelEncoder enc;
  std::string s;
  for (const auto& size : sizes) {
    Picture want(size.w, size.h);
    for (int y = 0; y < size.h; ++y) {
      for (int x = 0; x < size.w; ++x) {
        const int sx = static_cast<int>(std::floor((x + 0.5) * src.width / size.w));
        const int sy = static_cast<int>(std::floor((y + 0.5) * src.height / size.h));
        want.at(x, y) = src.at(sx, sy);
      }
    }
    enc.encode(src.image(), kPalette, size.w, size.h, s);
    Decoded d;
    if (!decode(s, d)) continue;
    expect_pixels(d, want, std::to_string(size.w) + "x" + std::to_string(size.h));
  }
}

TEST(SixelTest, IntegerScaleRepeatsPixels) {
  const Picture src = noise(13, 11, 5);
  SixelEncoder enc;
  std::string s;
  enc.encode(src.image(), kPalette, 39, 33, s);
  Picture want(39, 33);
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < 39; ++x) want.at(x, y) = src.at(x / 3, y / 3);
  Decoded d;
  if (decode(s, d)) expect_pixels(d, want, "3x");
}

// A whole frame as dense as the largest scene gives: exact, and small enough
// to send many times a second.
TEST(SixelTest, DenseFrameDecodesExactlyAndStaysSmall) {
  const Picture frame = from_framebuffer(torus_frame());
  SixelEncoder enc;
  std::string s;
  enc.encode(frame.image(), kPalette, s);
  EXPECT_LT(s.size(), 100u * 1024u);
  Decoded d;
  if (decode(s, d)) expect_pixels(d, frame, "torus frame");

  // An empty frame costs only its bands' fills.
  const Picture black(kScreenWidth, kScreenHeight);
  enc.encode(black.image(), kPalette, s);
  EXPECT_LT(s.size(), 1000u);
  if (decode(s, d)) expect_pixels(d, black, "black frame");
}

}  // namespace
}  // namespace platform
