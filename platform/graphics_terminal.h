// The terminal driver: the 640 x 480 framebuffer drawn in a text terminal.
//
// Used when no display can be opened but standard input and output are a
// terminal (a session over SSH, a console on a server). Each character cell
// shows a Unicode braille pattern of 2 x 4 dots in one of the 16 ANSI
// colours (on the Linux console, whose fonts lack braille, two half blocks
// instead). With cells about twice as tall as wide a dot is about square,
// so the picture keeps its 4:3 shape. Only the cells that changed since the
// last picture are sent, so a moving wire-frame costs little bandwidth.
//
// The pieces below the driver (layout, encoding, repaint bytes, key
// decoding) are pure functions so that tests can check them byte for byte.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"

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

/// The largest picture of (nearly) 4:3 shape, 8/3 cells across per cell
/// down, that fits a terminal of `term_cols` x `term_rows` cells, centred.
/// At most 320 x 120 cells: with braille (2 x 4 dots a cell) one dot per
/// pixel, since more would show no more detail. A terminal that reports no
/// size (0) counts as 80 x 24.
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

/// Turns the framebuffer into `cols` x `rows` cells. With braille, dot
/// (dx, dy) of a picture `2*cols` x `4*rows` dots covers the framebuffer
/// pixels x from dx*640/(2*cols) up to (dx+1)*640/(2*cols) (excluded), y
/// likewise with 480 and 4*rows; with half blocks the picture is `cols` x
/// `2*rows` dots. A dot is lit when any pixel it covers is not 0, so that
/// thin lines survive the reduction. A braille cell's colour is the colour
/// of most of the lit pixels it covers, a half block dot's the colour of
/// most of the lit pixels that dot covers; a tie goes to the lower colour
/// index. `cols` must be 1..320 and `rows` 1..120.
CellGrid encode(const Framebuffer& fb, int cols, int rows, Glyphs glyphs = Glyphs::kBraille);

/// The ANSI foreground colour code (SGR parameter) that shows framebuffer
/// colour `color` (0..15) in the standard 16-colour palette: 30..37, 90..97.
int ansi_foreground(uint8_t color);
/// The same as a background colour: 40..47, 100..107.
int ansi_background(uint8_t color);

/// The bytes that turn `before` into `after` on a terminal where the grid's
/// top-left cell is at `layout.origin_col`, `layout.origin_row`, and whose
/// background colour is black (SGR 40) before and after these bytes. Both
/// grids have the layout's size and the same glyphs. Only changed cells are
/// written, row by row, left to right. Before a changed cell that is not
/// where the cursor stands: in the same row, the unchanged cells in between
/// written again when that takes no more bytes than the move, else the move
/// to the right ("ESC [ n C", or "ESC [ C" for one cell); in another row
/// "ESC [ row ; col H". Before a cell whose look needs a foreground or
/// background colour other than the one last set in these bytes: "ESC [ fg
/// m", "ESC [ bg m" or "ESC [ fg ; bg m". Then the glyph in UTF-8: a blank
/// as one space (on black); braille dots as U+2800 + dots; half blocks as
/// U+2580 (upper half, on black unless the lower dot has another colour,
/// then on that colour), U+2584 (lower half, on black) or U+2588 (full
/// block, both dots in one colour). At the end, "ESC [ 40 m" when the
/// background was left otherwise. Nothing when the grids are equal.
std::string repaint_bytes(const CellGrid& before, const CellGrid& after, const Layout& layout);

/// The bytes that show `grid` on a terminal whose previous content is
/// unknown: black background ("ESC [ 0 ; 40 m"), screen cleared ("ESC [ 2
/// J"), then the cells with dots as repaint_bytes() writes them.
std::string full_paint_bytes(const CellGrid& grid, const Layout& layout);

/// Turns the bytes a terminal sends for key presses into DOS key codes.
///
/// ESC alone is 27; ESC followed by a letter (Alt+letter) is 0 then the
/// letter's scan code, and by a digit 0 then 120..129 (Alt-1 .. Alt-0);
/// CSI and SS3 sequences of the arrows, Home, End, PgUp, PgDn, Ins, Del and
/// F1..F12 are 0 then their scan codes, whatever modifiers they carry;
/// other complete sequences are dropped. Enter (CR) is 13, the Backspace
/// byte 127 is 8, Ctrl+letter 1..26, except Ctrl-C (3), which is 27 so that
/// Ctrl-C ends the run as ESC does. A character of several UTF-8 bytes is
/// one key: its code page 437 code when it has one among the accented
/// letters, otherwise '?'.
class KeyDecoder {
 public:
  /// Adds bytes as they arrived from the terminal.
  void feed(const char* bytes, size_t n);
  /// Says that no further byte came within the escape timeout: an ESC (or
  /// an unfinished sequence) waiting for more is taken as it stands.
  void timeout();
  /// True while the bytes end in the middle of a possible sequence.
  bool pending() const { return !partial_.empty(); }
  /// True when a key code is ready.
  bool has_key() const { return !codes_.empty(); }
  int peek() const { return codes_.front(); }
  int next();

 private:
  void decode();
  // Returns the number of bytes of `partial_` used from `start` for one key,
  // 0 when more bytes are needed to tell.
  size_t decode_one(size_t start, bool final);
  std::string partial_;
  std::deque<int> codes_;
};

/// The key codes for bytes `bytes`, with a timeout after the last byte:
/// a convenience for tests and tools.
std::vector<int> decode_keys(const std::string& bytes);

}  // namespace terminal

/// The terminal driver. start() fails when standard input or output is not
/// a terminal, or TERM is "dumb". With TERM "linux" (the Linux console) it
/// draws half blocks, otherwise braille.
std::unique_ptr<Driver> make_terminal_driver();

}  // namespace platform
