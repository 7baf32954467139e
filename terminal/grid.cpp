// The cell grid: layout in the terminal, how a cell looks, and the bytes of
// the cells that changed.
#include "terminal/grid.h"

#include <algorithm>

#include "common/pc_text.h"

namespace platform {
namespace terminal {

// ---- Layout ---------------------------------------------------------------

Layout fit_layout(int term_cols, int term_rows) {
  if (term_cols <= 0 || term_rows <= 0) {
    term_cols = 80;
    term_rows = 24;
  }
  Layout l;
  l.term_cols = term_cols;
  l.term_rows = term_rows;
  // A dot is half a cell wide and a quarter of a cell high, so about square
  // on a cell twice as tall as wide. 4:3 dots: 2*cols / (4*rows) = 4/3, so
  // cols = 8/3 rows.
  int rows = std::min({term_rows, kMaxRows, term_cols * 3 / 8});
  if (rows < 1) return l;  // too small for any picture
  int cols = std::min({term_cols, kMaxCols, (rows * 8 + 1) / 3});
  l.cols = cols;
  l.rows = rows;
  l.origin_col = (term_cols - cols) / 2;
  l.origin_row = (term_rows - rows) / 2;
  return l;
}

int ansi_foreground(uint8_t color) { return ansi_color_code(color); }

int ansi_background(uint8_t color) { return ansi_background_code(color); }

// ---- Repaint bytes ------------------------------------------------------------

namespace {

constexpr int kBlack = 40;  // the background between cells' own colours
constexpr int kAny = -1;    // a look that does not care about this colour

void append_number(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out.push_back(buf[--len]);
}

size_t number_length(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// What a cell needs on screen: SGR colours (kAny: whatever is set) and its
// glyph in UTF-8.
struct Look {
  int fg = kAny, bg = kBlack;
  char glyph[3] = {' ', 0, 0};
  size_t glyph_len = 1;
};

Look look_of(const Cell& cell, Glyphs glyphs) {
  Look look;
  if (cell.dots == 0) return look;  // a space on black
  look.glyph_len = 3;
  look.glyph[0] = static_cast<char>(0xE2);
  if (glyphs == Glyphs::kBraille) {
    // U+2800 + dots: E2, A0 + (dots >> 6), 80 + (dots & 63).
    look.fg = ansi_foreground(cell.color);
    look.glyph[1] = static_cast<char>(0xA0 | (cell.dots >> 6));
    look.glyph[2] = static_cast<char>(0x80 | (cell.dots & 0x3F));
    return look;
  }
  look.glyph[1] = static_cast<char>(0x96);
  if (cell.dots == 1) {  // upper half U+2580
    look.fg = ansi_foreground(cell.color);
    look.glyph[2] = static_cast<char>(0x80);
  } else if (cell.dots == 2) {  // lower half U+2584
    look.fg = ansi_foreground(cell.lower_color);
    look.glyph[2] = static_cast<char>(0x84);
  } else if (cell.color == cell.lower_color) {  // full block U+2588
    look.fg = ansi_foreground(cell.color);
    look.bg = kAny;
    look.glyph[2] = static_cast<char>(0x88);
  } else {  // upper half on the lower dot's colour
    look.fg = ansi_foreground(cell.color);
    look.bg = ansi_background(cell.lower_color);
    look.glyph[2] = static_cast<char>(0x80);
  }
  return look;
}

// Writes cells while keeping track of the colours last set.
struct CellWriter {
  std::string& out;
  Glyphs glyphs;
  int fg = kAny;  // unknown at first
  int bg = kBlack;

  bool fg_change(const Look& l) const { return l.fg != kAny && l.fg != fg; }
  bool bg_change(const Look& l) const { return l.bg != kAny && l.bg != bg; }

  // The bytes `cell` takes when written now.
  size_t cost(const Cell& cell) const {
    const Look l = look_of(cell, glyphs);
    const bool f = fg_change(l), b = bg_change(l);
    size_t n = l.glyph_len;
    if (f || b) n += 3 + (f && b ? 1 : 0);
    if (f) n += number_length(l.fg);
    if (b) n += number_length(l.bg);
    return n;
  }
  // Takes on the colours writing `cell` would set, without writing.
  void assume(const Cell& cell) {
    const Look l = look_of(cell, glyphs);
    if (l.fg != kAny) fg = l.fg;
    if (l.bg != kAny) bg = l.bg;
  }
  void write(const Cell& cell) {
    const Look l = look_of(cell, glyphs);
    set_colors(l.fg, l.bg);
    out.append(l.glyph, l.glyph_len);
  }
  void set_colors(int want_fg, int want_bg) {
    const bool f = want_fg != kAny && want_fg != fg;
    const bool b = want_bg != kAny && want_bg != bg;
    if (!f && !b) return;
    out += "\x1b[";
    if (f) append_number(out, want_fg);
    if (f && b) out.push_back(';');
    if (b) append_number(out, want_bg);
    out.push_back('m');
    if (f) fg = want_fg;
    if (b) bg = want_bg;
  }
};

}  // namespace

std::string repaint_bytes(const CellGrid& before, const CellGrid& after, const Layout& layout) {
  std::string out;
  if (before.cols != after.cols || before.rows != after.rows || before.glyphs != after.glyphs) {
    return out;
  }
  CellWriter writer{out, after.glyphs};
  for (int r = 0; r < after.rows; ++r) {
    int written_to = -1;  // the grid column after the last cell written in this row
    for (int c = 0; c < after.cols; ++c) {
      if (after.at(c, r) == before.at(c, r)) continue;
      if (written_to < 0) {
        out += "\x1b[";
        append_number(out, layout.origin_row + r + 1);
        out.push_back(';');
        append_number(out, layout.origin_col + c + 1);
        out.push_back('H');
      } else if (written_to < c) {
        // Unchanged cells in between: write them again when that is no
        // longer than the move over them. The colours they set count.
        const int gap = c - written_to;
        const size_t move = gap == 1 ? 3 : 3 + number_length(gap);
        size_t again = 0;
        CellWriter trial = writer;
        for (int k = written_to; k < c && again <= move; ++k) {
          again += trial.cost(after.at(k, r));
          trial.assume(after.at(k, r));
        }
        if (again <= move) {
          for (int k = written_to; k < c; ++k) writer.write(after.at(k, r));
        } else {
          out += "\x1b[";
          if (gap > 1) append_number(out, gap);
          out.push_back('C');
        }
      }
      writer.write(after.at(c, r));
      written_to = c + 1;
    }
  }
  writer.set_colors(kAny, kBlack);
  return out;
}

std::string full_paint_bytes(const CellGrid& grid, const Layout& layout) {
  std::string out = "\x1b[0;40m\x1b[2J";
  out += repaint_bytes(CellGrid(grid.cols, grid.rows, grid.glyphs), grid, layout);
  return out;
}

}  // namespace terminal
}  // namespace platform
