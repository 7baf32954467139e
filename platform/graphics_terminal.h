// The terminal driver: the 640 x 480 framebuffer drawn in a text terminal.
//
// Used when no display can be opened but standard input and output are a
// terminal (a session over SSH, a console on a server). Each character cell
// shows a Unicode braille pattern of 2 x 4 dots in one of the 16 ANSI
// colours. With cells about twice as tall as wide a dot is about square, so
// the picture keeps its 4:3 shape. Only the cells that changed since the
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

/// The largest picture of (nearly) 4:3 dots that fits a terminal of
/// `term_cols` x `term_rows` cells, centred. A cell holds 2 x 4 dots; the
/// picture never has more dots than the framebuffer has pixels (at most 320
/// x 120 cells), since more would show no more detail. A terminal that
/// reports no size (0) counts as 80 x 24.
Layout fit_layout(int term_cols, int term_rows);

/// One character cell: a braille dot pattern and the colour it is drawn in.
/// Bit order as in Unicode: dots 1-2-3 down the left column are bits 0-2,
/// dots 4-5-6 down the right column bits 3-5, and the bottom row's left and
/// right dots bits 6 and 7. No dots means a blank cell, whose colour is 0.
struct Cell {
  uint8_t dots = 0;
  uint8_t color = 0;  ///< framebuffer colour index 1..15, 0 when blank
  bool operator==(const Cell& o) const { return dots == o.dots && color == o.color; }
  bool operator!=(const Cell& o) const { return !(*this == o); }
};

/// The picture as cells, row by row from the top left.
struct CellGrid {
  int cols = 0, rows = 0;
  std::vector<Cell> cells;

  CellGrid() = default;
  CellGrid(int c, int r) : cols(c), rows(r), cells(static_cast<size_t>(c) * r) {}
  const Cell& at(int col, int row) const { return cells[static_cast<size_t>(row) * cols + col]; }
  bool operator==(const CellGrid& o) const {
    return cols == o.cols && rows == o.rows && cells == o.cells;
  }
};

/// Turns the framebuffer into `cols` x `rows` cells. Dot (dx, dy) of a
/// picture `2*cols` x `4*rows` dots wide covers the framebuffer pixels x
/// from dx*640/(2*cols) up to (dx+1)*640/(2*cols) (excluded), y likewise
/// with 480 and 4*rows. A dot is lit when any pixel it covers is not 0, so
/// that thin lines survive the reduction. A cell's colour is the colour of
/// most of the lit pixels it covers; a tie goes to the lower colour index.
/// `cols` must be 1..320 and `rows` 1..120.
CellGrid encode(const Framebuffer& fb, int cols, int rows);

/// The ANSI foreground colour code (SGR parameter) that shows framebuffer
/// colour `color` (0..15) in the standard 16-colour palette.
int ansi_foreground(uint8_t color);

/// The bytes that turn `before` into `after` on a terminal where the grid's
/// top-left cell is at `layout.origin_col`, `layout.origin_row`. Both grids
/// have the layout's size. Only changed cells are written, row by row, left
/// to right. Before a changed cell that is not where the cursor stands: in
/// the same row, the unchanged cells in between written again when that
/// takes no more bytes than the move, else the move to the right ("ESC [ n
/// C", or "ESC [ C" for one cell); in another row "ESC [ row ; col H".
/// Before a cell with dots whose colour differs from the colour last set in
/// these bytes: "ESC [ n m". Then the glyph: a blank as one space, dots as
/// the UTF-8 braille character U+2800 + dots. Nothing when the grids are
/// equal.
std::string repaint_bytes(const CellGrid& before, const CellGrid& after, const Layout& layout);

/// The bytes that show `grid` on a terminal whose previous content is
/// unknown: black background, screen cleared, then the cells with dots.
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
/// a terminal.
std::unique_ptr<Driver> make_terminal_driver();

}  // namespace platform
