// The picture in a text terminal as a grid of character cells, and the bytes
// that bring a terminal from one grid to the next: only the cells that
// changed are written, with the cursor moves and colour changes chosen by
// their cost, so a moving wire-frame costs little bandwidth.
//
// Everything here is a pure function, so that tests can check the bytes one
// by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace terminal {

/// Where the picture sits in a terminal of a given size.
struct Layout {
  int cols = 0, rows = 0;              ///< picture size in cells
  int origin_col = 0, origin_row = 0;  ///< its top-left cell, from 0
  int term_cols = 0, term_rows = 0;    ///< the whole terminal, in cells

  bool operator==(const Layout& o) const {
    return cols == o.cols && rows == o.rows && origin_col == o.origin_col &&
           origin_row == o.origin_row && term_cols == o.term_cols && term_rows == o.term_rows;
  }
  bool operator!=(const Layout& o) const { return !(*this == o); }
};

/// The most cells a picture takes: with braille (2 x 4 dots a cell) one dot
/// per framebuffer pixel, since more would show no more detail.
constexpr int kMaxCols = 320;
constexpr int kMaxRows = 120;

/// The largest picture of (nearly) 4:3 shape, 8/3 cells across per cell
/// down, that fits a terminal of `term_cols` x `term_rows` cells, centred.
/// At most kMaxCols x kMaxRows cells. A terminal that reports no size (0)
/// counts as 80 x 24.
Layout fit_layout(int term_cols, int term_rows);

/// How cells show the picture.
///  - Braille: a Unicode braille pattern of 2 x 4 dots in one colour.
///  - Half blocks: two dots, one above the other, each in its own colour,
///    with the block characters upper half, lower half and full block. A
///    quarter of the braille resolution, but the fonts of the Linux console
///    have these characters and lack braille.
/// Either way a dot is about square on a cell twice as tall as wide, and a
/// picture of 8/3 cells across per cell down is 4:3.
enum class Glyphs { kBraille, kHalfBlocks };

/// One character cell.
/// Braille: `dots` in Unicode's bit order (dots 1-2-3 down the left column
/// are bits 0-2, dots 4-5-6 down the right column bits 3-5, the bottom
/// row's left and right dots bits 6 and 7), all in `color`.
/// Half blocks: bit 0 the upper dot, in `color`; bit 1 the lower dot, in
/// `lower_color`.
/// Colours are framebuffer colour indices 1..15, and 0 where no dot is lit.
struct Cell {
  uint8_t dots = 0;
  uint8_t color = 0;
  uint8_t lower_color = 0;
  bool operator==(const Cell& o) const {
    return dots == o.dots && color == o.color && lower_color == o.lower_color;
  }
  bool operator!=(const Cell& o) const { return !(*this == o); }
};

/// The picture as cells, row by row from the top left.
struct CellGrid {
  int cols = 0, rows = 0;
  Glyphs glyphs = Glyphs::kBraille;
  std::vector<Cell> cells;

  CellGrid() = default;
  CellGrid(int c, int r, Glyphs g = Glyphs::kBraille)
      : cols(c), rows(r), glyphs(g), cells(static_cast<size_t>(c) * r) {}
  const Cell& at(int col, int row) const { return cells[static_cast<size_t>(row) * cols + col]; }
  bool operator==(const CellGrid& o) const {
    return cols == o.cols && rows == o.rows && glyphs == o.glyphs && cells == o.cells;
  }
};

/// The ANSI foreground colour code (SGR parameter) that shows framebuffer
/// colour `color` (0..15) in the standard 16-colour palette: 30..37, 90..97.
int ansi_foreground(uint8_t color);
/// The same as a background colour: 40..47, 100..107.
int ansi_background(uint8_t color);

/// The bytes that turn `before` into `after` on a terminal where the grid's
/// top-left cell is at `layout.origin_col`, `layout.origin_row`, and whose
/// background colour is black (SGR 40) before and after these bytes. Both
/// grids have the layout's size and the same glyphs. Only changed cells are
/// written (and unchanged ones again where that is cheaper than moving over
/// them), each row's before the next row's, with the fewest bytes of three
/// orders: left to right; always the cheapest next cell; one colour at a
/// time. The cost of a cell is its glyph, the colours it needs and the move
/// to it:
///  - moves: the cursor position "ESC [ row ; col H" ("ESC [ row H" in the
///    first column), or from where the cursor stands a move up or down
///    ("ESC [ n A", "ESC [ n B") with one along the row: forward "ESC [ n
///    C", back by backspaces or "ESC [ n D", or to the column "ESC [ col G"
///    (n left out when 1), whichever is shortest, the cursor position on a
///    tie. The cursor's place is unknown at the start and after a glyph in
///    the terminal's last column (a wrap is pending there, which terminals
///    resolve differently): then only the cursor position is used.
///  - colours: before a cell whose look needs a foreground or background
///    colour other than the one last set in these bytes, "ESC [ fg m",
///    "ESC [ bg m" or "ESC [ fg ; bg m"; nothing otherwise.
///  - glyphs in UTF-8: a blank as one space (on black); braille dots as
///    U+2800 + dots; half blocks as U+2580 (upper half, on black unless the
///    lower dot has another colour, then on that colour), U+2584 (lower
///    half, on black) or U+2588 (full block, both dots in one colour).
/// In left to right order, the unchanged cells between two changed ones are
/// written again when that costs no more than the move over them. At the
/// end, "ESC [ 40 m" when the background was left otherwise. Nothing when
/// the grids are equal.
std::string repaint_bytes(const CellGrid& before, const CellGrid& after, const Layout& layout);

/// The bytes that show `grid` on a terminal whose previous content is
/// unknown: black background ("ESC [ 0 ; 40 m"), screen cleared ("ESC [ 2
/// J"), then the cells with dots as repaint_bytes() writes them.
std::string full_paint_bytes(const CellGrid& grid, const Layout& layout);

}  // namespace terminal
}  // namespace platform
