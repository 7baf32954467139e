// Painters: what shows the framebuffer in a text terminal.
//
// A painter turns each picture into the bytes that bring the terminal from
// what it showed last to the new picture. The driver owns the terminal and
// writes these bytes; the painter only knows the terminal's size and what it
// sent before. The cell painter here draws character cells (braille
// patterns, or half blocks on the Linux console); the image painters of
// terminal/image_paint.h send real pixels behind the same interface.
#pragma once

#include <memory>
#include <string>

#include "screen/framebuffer.h"
#include "terminal/grid.h"

namespace platform {
namespace terminal {

class Painter {
 public:
  virtual ~Painter() = default;
  /// The terminal now has `term_cols` x `term_rows` cells (0 x 0 when it
  /// does not say), and may have moved or cut what it showed: the next
  /// picture is sent whole.
  virtual void resize(int term_cols, int term_rows) = 0;
  /// What the terminal shows is no longer known (it was cleared, another
  /// program used it): the next picture is sent whole.
  virtual void forget() = 0;
  /// The bytes that show `screen`: all of it the first time and after
  /// resize() or forget(), else only what changed. Empty when nothing did.
  virtual std::string paint(const Framebuffer& screen) = 0;

  /// resize() for painters that draw pixels: the cell area also covers
  /// `px_width` x `px_height` pixels (0 x 0 when the terminal does not say).
  /// The cell painter needs only the cells.
  virtual void resize_area(int term_cols, int term_rows, int px_width, int px_height) {
    (void)px_width;
    (void)px_height;
    resize(term_cols, term_rows);
  }
  /// The framebuffer size this painter shows pixel for pixel (the image
  /// painters: the terminal's cell area in pixels). False for the cell
  /// painter, which shows the 640 x 480 framebuffer in cells.
  virtual bool picture_size(int& width, int& height) const {
    (void)width;
    (void)height;
    return false;
  }
  /// The bytes that remove what the painter leaves on the screen beyond
  /// characters (the images a kitty terminal keeps), for the terminal guard
  /// to send whenever it gives the terminal back. Empty for the cell painter.
  virtual std::string leave_bytes() const { return {}; }
};

/// Synchronized output: a terminal that knows it shows what is written
/// between these two at once, as a whole, and never half of a picture;
/// others ignore both.
constexpr char kFrameBegin[] = "\x1b[?2026h";
constexpr char kFrameEnd[] = "\x1b[?2026l";

/// A painter's `bytes` as the driver writes them: between kFrameBegin and
/// kFrameEnd. Nothing when there is nothing to show.
std::string frame_bytes(const std::string& bytes);

/// The painter of character cells in `glyphs`, in a terminal of `term_cols`
/// x `term_rows` cells, the picture placed by fit_layout(). A full picture
/// is full_paint_bytes(), a change repaint_bytes(); between the two, cells
/// keep their colours as encode() does with the cells shown before.
std::unique_ptr<Painter> make_cell_painter(Glyphs glyphs, int term_cols, int term_rows);

/// Turns the framebuffer into `cols` x `rows` cells. With braille, dot
/// (dx, dy) of a picture `2*cols` x `4*rows` dots covers the framebuffer
/// pixels x from dx*640/(2*cols) up to (dx+1)*640/(2*cols) (excluded), y
/// likewise with 480 and 4*rows; with half blocks the picture is `cols` x
/// `2*rows` dots. A dot is lit when any pixel it covers is not 0, so that
/// thin lines survive the reduction. A braille cell's colour is the colour
/// of most of the lit pixels it covers, a half block dot's the colour of
/// most of the lit pixels that dot covers; a tie goes to the lower colour
/// index. `cols` must be 1..kMaxCols and `rows` 1..kMaxRows.
///
/// With `keep` (the cells shown before, of the same size and glyphs), a
/// braille cell or half block dot that was lit keeps the colour it showed
/// while some of its lit pixels still have that colour: where lines of
/// several colours cross, the cell's colour then changes only when its
/// colour leaves it, not whenever the count tips, which spares a tumbling
/// picture both the flicker and the bytes. A `keep` of another size is
/// ignored.
CellGrid encode(const Framebuffer& fb, int cols, int rows, Glyphs glyphs = Glyphs::kBraille,
                const CellGrid* keep = nullptr);

}  // namespace terminal
}  // namespace platform
