// The image painters: where the picture goes and how large, which frames
// are sent, and what removes them.
#include "terminal/image_paint.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "common/pc_text.h"
#include "image/kitty.h"
#include "image/sixel.h"

namespace platform {
namespace terminal {
namespace {

TEST(ImagePlace, ScaledIntoTheCellArea) {
  const struct {
    const char* name;
    bool sixel;
    int cols, rows, px_w, px_h;
    ImagePlace want;
  } cases[] = {
      // 80 x 31 cells of 8 x 16: the last row left free, 640 x 480 exactly.
      {"sixel 1:1", true, 80, 31, 640, 496, {640, 480, 0, 0}},
      // Wide: the height decides (23 rows of 16 pixels = 368).
      {"sixel wide", true, 120, 24, 1200, 384, {490, 368, 0, 0}},
      // Tall: the width decides.
      {"sixel tall", true, 40, 50, 400, 1000, {400, 300, 0, 0}},
      {"sixel, no pixel size: cells of 8 x 16", true, 80, 24, 0, 0, {490, 368, 0, 0}},
      {"sixel, no size at all: 80 x 24", true, 0, 0, 0, 0, {490, 368, 0, 0}},
      {"sixel at most 1000 wide", true, 300, 100, 3000, 2000, {1000, 750, 0, 0}},
      {"sixel, one row: no room", true, 80, 1, 640, 16, {0, 0, 0, 0}},
      // Kitty uses every row and centres the picture.
      {"kitty centred across", false, 100, 30, 1000, 600, {800, 600, 10, 0}},
      {"kitty centred down", false, 80, 40, 640, 800, {640, 480, 0, 8}},
      {"kitty, no pixel size", false, 80, 24, 0, 0, {512, 384, 8, 0}},
  };
  for (const auto& c : cases) {
    const ImagePlace got = image_place(c.sixel, 640, 480, c.cols, c.rows, c.px_w, c.px_h);
    EXPECT_EQ(got.width, c.want.width) << c.name;
    EXPECT_EQ(got.height, c.want.height) << c.name;
    EXPECT_EQ(got.col, c.want.col) << c.name;
    EXPECT_EQ(got.row, c.want.row) << c.name;
  }
}

// The size each painter asks the frame to be drawn at, and that a frame of
// that size is shown pixel for pixel (not scaled), at the top left for
// sixel and filling the cell area for kitty.
TEST(PictureArea, TheCellAreaInPixels) {
  const struct {
    const char* name;
    bool sixel;
    int cols, rows, px_w, px_h;
    int want_w, want_h;  // 0 x 0: no room
  } cases[] = {
      {"sixel 100 x 40 cells of 6 x 13", true, 100, 40, 600, 520, 600, 507},
      {"kitty 100 x 40 cells of 6 x 13", false, 100, 40, 600, 520, 600, 520},
      {"sixel 80 x 31 of 8 x 16: 640 x 480", true, 80, 31, 640, 496, 640, 480},
      {"sixel at most 1000 a side", true, 300, 100, 3000, 2000, 1000, 1000},
      {"sixel, no pixel size: cells of 8 x 16", true, 80, 24, 0, 0, 640, 368},
      {"kitty, no size at all: 80 x 24 of 8 x 16", false, 0, 0, 0, 0, 640, 384},
      {"kitty at most 4096 a side", false, 400, 200, 9000, 3000, 4096, 3000},
      {"sixel, one row: no room", true, 80, 1, 640, 16, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int w = -1, h = -1;
    const bool room = picture_area(c.sixel, c.cols, c.rows, c.px_w, c.px_h, w, h);
    EXPECT_EQ(room, c.want_w > 0);
    if (!room) continue;
    EXPECT_EQ(w, c.want_w);
    EXPECT_EQ(h, c.want_h);
    const ImagePlace place = image_place(c.sixel, w, h, c.cols, c.rows, c.px_w, c.px_h);
    EXPECT_EQ(place.width, w);
    EXPECT_EQ(place.height, h);
    if (w < 4096) {
      EXPECT_EQ(place.col, 0);
      EXPECT_EQ(place.row, 0);
    }
    // The painter asks for the same.
    auto painter = c.sixel ? make_sixel_painter(c.cols, c.rows, c.px_w, c.px_h)
                           : make_kitty_painter(c.cols, c.rows, c.px_w, c.px_h);
    int pw = 0, ph = 0;
    ASSERT_TRUE(painter->picture_size(pw, ph));
    EXPECT_EQ(pw, w);
    EXPECT_EQ(ph, h);
    painter->resize_area(c.cols * 2, c.rows, 0, 0);  // cells of 8 x 16 taken
    ASSERT_TRUE(painter->picture_size(pw, ph));
    EXPECT_EQ(pw, c.cols > 0 ? std::min(c.sixel ? 1000 : 4096, c.cols * 2 * 8) : 640);
  }
}

// The DCS ... ST of the first sixel image in `bytes` ("" when none).
std::string first_sixel(const std::string& bytes) {
  const size_t at = bytes.find("\x1bP");
  if (at == std::string::npos) return {};
  const size_t end = bytes.find("\x1b\\", at);
  return end == std::string::npos ? std::string() : bytes.substr(at, end + 2 - at);
}

Framebuffer cross() {
  Framebuffer fb;
  fb.line(0, 0, 639, 479, 14);
  fb.line(0, 479, 639, 0, 9);
  return fb;
}

TEST(SixelPainter, SendsOnlyChangedFramesAtTheTopLeft) {
  auto painter = make_sixel_painter(80, 31, 640, 496);
  Framebuffer fb = cross();
  SixelEncoder encoder;
  std::string want;
  encoder.encode({fb.data(), 640, 480, 640}, kPalette, 640, 480, want);

  // First: cleared to black, cursor home, the whole image.
  EXPECT_EQ(painter->paint(fb), "\x1b[0;40m\x1b[2J\x1b[1;1H" + want);
  // Unchanged: nothing.
  EXPECT_EQ(painter->paint(fb), "");
  // Changed: home and the new image, no clearing.
  fb.set(320, 10, 12);
  encoder.encode({fb.data(), 640, 480, 640}, kPalette, 640, 480, want);
  EXPECT_EQ(painter->paint(fb), "\x1b[1;1H" + want);
  // Forgotten: all again.
  painter->forget();
  EXPECT_EQ(painter->paint(fb), "\x1b[0;40m\x1b[2J\x1b[1;1H" + want);
  // Resized: the new size, cleared first, even for the same picture.
  painter->resize_area(40, 25, 320, 400);
  const std::string bytes = painter->paint(fb);
  EXPECT_EQ(bytes.rfind("\x1b[0;40m\x1b[2J\x1b[1;1H\x1bP", 0), 0u) << bytes.substr(0, 40);
  EXPECT_NE(first_sixel(bytes).find("\"1;1;320;240"), std::string::npos);
  // Resized to cells only (the pixels unknown): cells of 8 x 16.
  painter->resize(80, 24);
  EXPECT_NE(first_sixel(painter->paint(fb)).find("\"1;1;490;368"), std::string::npos);
  // Leaving clears the screen.
  EXPECT_EQ(painter->leave_bytes(), "\x1b[0m\x1b[H\x1b[2J");
}

TEST(KittyPainter, ReplacesTheImageInPlaceAndDeletesBothIdsOnLeaving) {
  auto painter = make_kitty_painter(100, 30, 1000, 600);
  Framebuffer fb = cross();
  const std::string first = painter->paint(fb);
  // Cleared, the cursor at the centred area (column 11), one image.
  ASSERT_EQ(first.rfind("\x1b[0;40m\x1b[2J\x1b[1;11H\x1b_G", 0), 0u) << first.substr(0, 40);
  EXPECT_NE(first.find("a=T,f=24,s=800,v=600,i=7301,"), std::string::npos);
  EXPECT_EQ(first.find("a=d"), std::string::npos) << "nothing to delete yet";
  EXPECT_EQ(painter->paint(fb), "");
  fb.set(5, 5, 3);
  const std::string second = painter->paint(fb);
  ASSERT_EQ(second.rfind("\x1b[1;11H\x1b_G", 0), 0u);
  EXPECT_NE(second.find("i=7302,"), std::string::npos);
  // The old frame goes once the new one is there.
  EXPECT_EQ(second.size() - second.rfind(kitty_delete_command(7301)),
            kitty_delete_command(7301).size());
  EXPECT_EQ(painter->leave_bytes(), kitty_delete_command(7301) + kitty_delete_command(7302));
}

}  // namespace
}  // namespace terminal
}  // namespace platform
