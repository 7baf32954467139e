// A frame of the largest scene the loader accepts, as the viewer draws it,
// in sixel: small enough to send many times a second (under 100 KB), on
// every frame of a tumble. The decoding itself is checked pixel for pixel
// with the encoder (image/sixel_test.cpp).
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "common/pc_text.h"
#include "image/sixel.h"
#include "screen/framebuffer.h"
#include "tests/support/torus_scene.h"
#include "viewer/frame.h"
#include "viewer/projection.h"
#include "viewer/scene_file.h"
#include "viewer/viewer_test_support.h"

namespace {

class FrameSixelTest : public TempDirTest {};

TEST_F(FrameSixelTest, LargestSceneFramesStayUnder100KB) {
  ASSERT_TRUE(weft_test::write_torus_scene("largest.qmz", weft_test::kLargestTorusRows,
                                           weft_test::kLargestTorusColumns));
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
