// A frame of the largest scene the loader accepts, as the viewer draws it,
// in sixel: small enough to send many times a second (under 100 KB), on
// every frame of a tumble. The decoding itself is checked pixel for pixel
// with the encoder (platform/sixel_test.cpp).
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/sixel.h"
#include "viewer/animation.h"
#include "viewer/projection.h"
#include "viewer/scene_file.h"
#include "viewer/viewer_test_support.h"

namespace {

class FrameSixelTest : public TempDirTest {};

// A torus of 255 rows of 257 points, drawn row by row in colours 1..15:
// 65535 points and path steps.
std::string largest_scene() {
  constexpr int kRows = 255, kColumns = 257;
  std::string text = std::to_string(kRows * kColumns) + "\r\n";
  char line[80];
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const double u = 2 * M_PI * r / kRows, v = 2 * M_PI * c / kColumns;
      std::snprintf(line, sizeof line, "%6.3f %6.3f %6.3f\r\n", (3 + std::cos(v)) * std::cos(u),
                    (3 + std::cos(v)) * std::sin(u), std::sin(v));
      text += line;
    }
  }
  text += std::to_string(kRows * kColumns) + "\r\n";
  for (int i = 0; i < kRows * kColumns; ++i) {
    std::snprintf(line, sizeof line, "%d %d\r\n", i + 1,
                  i % kColumns == 0 ? 0 : i / kColumns % 15 + 1);
    text += line;
  }
  return text;
}

TEST_F(FrameSixelTest, LargestSceneFramesStayUnder100KB) {
  write_file("largest.qmz", largest_scene());
  Viewer viewer;
  centre_on_screen(viewer.view, viewer.screen);
  ASSERT_EQ(load_scene(viewer.scene, "largest.qmz"), 1);
  ASSERT_EQ(viewer.scene.path_count, 65535);
  viewer.random.seed(1);

  platform::SixelEncoder encoder;
  std::string out;
  size_t largest = 0;
  int lit_frames = 0;
  for (int frame = 0; frame < 40; ++frame) {
    draw_scene(viewer.scene, viewer.view, viewer.perspective, viewer.settings.size,
               viewer.settings.method, 1, viewer.screen);
    const platform::Framebuffer& fb = viewer.screen;
    int lit = 0;
    for (int i = 0; i < platform::kScreenWidth * platform::kScreenHeight; ++i)
      lit += fb.data()[i] != 0;
    if (lit > 10000) ++lit_frames;  // a real figure, not an empty screen
    encoder.encode(
        {fb.data(), platform::kScreenWidth, platform::kScreenHeight, platform::kScreenWidth},
        platform::kPalette, out);
    EXPECT_LT(out.size(), 100u * 1024u) << "frame " << frame;
    largest = std::max(largest, out.size());
    draw_scene(viewer.scene, viewer.view, viewer.perspective, viewer.settings.size,
               viewer.settings.method, 0, viewer.screen);
    turn_view(viewer);
  }
  EXPECT_EQ(lit_frames, 40);
  RecordProperty("largest_sixel_bytes", static_cast<int>(largest));
}

}  // namespace
