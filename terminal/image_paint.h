// Image painters: the framebuffer sent as real pixels, to terminals that
// show sixel images or take the kitty graphics protocol.
//
// Both ask for the framebuffer at the pixel size of the terminal's cell area
// (picture_area(), Painter::picture_size()), so that the figure is drawn
// there with lines one pixel wide; a framebuffer of another size (the first
// frame after a resize, say) is scaled (nearest neighbour, shape kept) to the
// largest picture that fits the cell area in pixels. The terminal says
// how many pixels its cells cover (ws_xpixel and ws_ypixel of its window
// size); one that does not is taken to have cells of 8 x 16 pixels.
//
// Sixel: the picture goes at the top left of the screen, its bottom above
// the last row of cells. Terminals place a sixel image either at the cursor
// (sixel scrolling, the usual mode) or at the top left (DECSDM set, xterm's
// default): at the top left the two agree, and an image that ends above the
// last row never scrolls the screen. Its width is at most 1000 pixels
// (xterm's largest image by default); it paints every pixel it covers.
//
// Kitty: the picture goes in the middle of the cell area (the terminal clips
// one too large for it); each frame replaces the last one in place.
//
// Both send a frame only when its pixels differ from the last one sent, and
// the first picture after resize() or forget() clears the screen to black.
#pragma once

#include <memory>
#include <string>

#include "terminal/paint.h"

namespace platform {
namespace terminal {

/// The cell size assumed when the terminal reports no pixel size.
constexpr int kFallbackCellWidth = 8;
constexpr int kFallbackCellHeight = 16;
/// The widest and tallest sixel picture sent.
constexpr int kMaxSixelSide = 1000;

/// The tallest and widest framebuffer an image painter asks for (a kitty
/// terminal on a very large screen gets its picture scaled up beyond it).
constexpr int kMaxPictureSide = 4096;

/// The size of the framebuffer an image painter shows pixel for pixel on a
/// terminal of `cols` x `rows` cells covering `px_width` x `px_height`
/// pixels (unknowns as image_place() takes them): the whole cell area for
/// kitty; for sixel the area above the last row, each side at most
/// kMaxSixelSide. Sides beyond kMaxPictureSide are cut to it. False when
/// the area has no room.
bool picture_area(bool sixel, int cols, int rows, int px_width, int px_height, int& width,
                  int& height);

/// Where an image painter puts the picture: `width` x `height` pixels with
/// its top left corner at cell (`col`, `row`) (0-based).
struct ImagePlace {
  int width = 0, height = 0;
  int col = 0, row = 0;
  bool operator==(const ImagePlace& o) const {
    return width == o.width && height == o.height && col == o.col && row == o.row;
  }
};

/// The place of a `fb_width` x `fb_height` picture on a terminal of
/// `cols` x `rows` cells (0: unknown, taken as 80 x 24) covering
/// `px_width` x `px_height` pixels (0: unknown, cells of 8 x 16 taken), for
/// sixel (`sixel` true) or kitty, as described above. Empty (0 x 0) when
/// the area has no room.
ImagePlace image_place(bool sixel, int fb_width, int fb_height, int cols, int rows, int px_width,
                       int px_height);

/// The sixel painter, with the 16 colours of kPalette.
std::unique_ptr<Painter> make_sixel_painter(int term_cols, int term_rows, int px_width,
                                            int px_height);
/// The kitty painter, with the 16 colours of kPalette, compressed where the
/// build can.
std::unique_ptr<Painter> make_kitty_painter(int term_cols, int term_rows, int px_width,
                                            int px_height);

}  // namespace terminal
}  // namespace platform
