// The cell grid: layout in the terminal, how a cell looks, and the bytes of
// the cells that changed.
#include "terminal/grid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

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

// Writes cells, keeping track of the colours last set and of where the
// cursor stands, and says what each step would cost before taking it. Rows
// and columns here are the terminal's, from 0.
class CellWriter {
 public:
  CellWriter(Glyphs glyphs, int term_cols) : glyphs_(glyphs), term_cols_(term_cols) {}

  const std::string& bytes() const { return out_; }
  void append(const CellWriter& later) {
    out_ += later.out_;
    fg_ = later.fg_;
    bg_ = later.bg_;
    known_ = later.known_;
    row_ = later.row_;
    col_ = later.col_;
  }
  // A writer that goes on from this one's state with no bytes of its own.
  CellWriter fork() const {
    CellWriter w(glyphs_, term_cols_);
    w.fg_ = fg_;
    w.bg_ = bg_;
    w.known_ = known_;
    w.row_ = row_;
    w.col_ = col_;
    return w;
  }

  int col() const { return known_ ? col_ : -1; }
  int row() const { return known_ ? row_ : -1; }
  Look look(const Cell& cell) const { return look_of(cell, glyphs_); }

  // The bytes of an SGR that sets what `l` needs and is not set: none when
  // nothing is missing.
  size_t color_cost(const Look& l) const {
    const bool f = l.fg != kAny && l.fg != fg_, b = l.bg != kAny && l.bg != bg_;
    if (!f && !b) return 0;
    return 3 + (f ? number_length(l.fg) : 0) + (b ? number_length(l.bg) : 0) + (f && b ? 1 : 0);
  }
  void set_colors(int want_fg, int want_bg) {
    const bool f = want_fg != kAny && want_fg != fg_;
    const bool b = want_bg != kAny && want_bg != bg_;
    if (!f && !b) return;
    out_ += "\x1b[";
    if (f) append_number(out_, want_fg);
    if (f && b) out_.push_back(';');
    if (b) append_number(out_, want_bg);
    out_.push_back('m');
    if (f) fg_ = want_fg;
    if (b) bg_ = want_bg;
  }

  // The bytes that bring the cursor to (`row`, `col`): the shortest of the
  // cursor position (CUP), and, from a known place, a move up or down (CUU,
  // CUD) with one along the row: forward (CUF), back (backspaces or CUB),
  // or to the column (CHA). The cursor position wins a tie.
  size_t move_cost(int row, int col) const { return plan_move(row, col).cost; }
  void move(int row, int col) {
    const Move m = plan_move(row, col);
    switch (m.how) {
      case Move::kStay: break;
      case Move::kPosition:
        out_ += "\x1b[";
        append_number(out_, row + 1);
        if (col > 0) {
          out_.push_back(';');
          append_number(out_, col + 1);
        }
        out_.push_back('H');
        break;
      case Move::kRelative:
        if (row != row_) sequence(row > row_ ? row - row_ : row_ - row, row > row_ ? 'B' : 'A');
        if (col > col_) {
          sequence(col - col_, 'C');
        } else if (col < col_) {
          if (m.back == Move::kBackspaces) {
            out_.append(static_cast<size_t>(col_ - col), '\b');
          } else if (m.back == Move::kBack) {
            sequence(col_ - col, 'D');
          } else {
            column(col);
          }
        }
        break;
      case Move::kColumn:
        if (row != row_) sequence(row > row_ ? row - row_ : row_ - row, row > row_ ? 'B' : 'A');
        column(col);
        break;
    }
    known_ = true;
    row_ = row;
    col_ = col;
  }

  // Writes a cell of look `l` at (`row`, `col`).
  void put(const Look& l, int row, int col) {
    move(row, col);
    set_colors(l.fg, l.bg);
    out_.append(l.glyph, l.glyph_len);
    // In the last column the cursor stays put with a wrap pending, which
    // terminals resolve differently: only a cursor position is sure then.
    if (++col_ >= term_cols_) known_ = false;
  }
  // What put() would cost now, the move included.
  size_t put_cost(const Look& l, int row, int col) const {
    return move_cost(row, col) + color_cost(l) + l.glyph_len;
  }
  // Takes on the colours and the place writing `l` at (`row`, `col`) sets,
  // without writing.
  void assume(const Look& l, int row, int col) {
    if (l.fg != kAny) fg_ = l.fg;
    if (l.bg != kAny) bg_ = l.bg;
    known_ = col + 1 < term_cols_;
    row_ = row;
    col_ = col + 1;
  }

 private:
  struct Move {
    enum How { kStay, kPosition, kRelative, kColumn } how = kPosition;
    enum Back { kBackspaces, kBack, kToColumn } back = kBack;
    size_t cost = 0;
  };
  static size_t sequence_length(int n) { return n == 1 ? 3 : 3 + number_length(n); }
  void sequence(int n, char final) {
    out_ += "\x1b[";
    if (n != 1) append_number(out_, n);
    out_.push_back(final);
  }
  void column(int col) {
    out_ += "\x1b[";
    if (col > 0) append_number(out_, col + 1);
    out_.push_back('G');
  }
  Move plan_move(int row, int col) const {
    Move best;
    best.cost = 3 + number_length(row + 1) + (col > 0 ? 1 + number_length(col + 1) : 0);
    if (!known_) return best;
    if (row == row_ && col == col_) {
      best.how = Move::kStay;
      best.cost = 0;
      return best;
    }
    const size_t vertical = row == row_ ? 0 : sequence_length(row > row_ ? row - row_ : row_ - row);
    const size_t to_column = 3 + (col > 0 ? number_length(col + 1) : 0);
    Move relative;
    relative.how = Move::kRelative;
    if (col >= col_) {
      relative.cost = vertical + (col > col_ ? sequence_length(col - col_) : 0);
    } else {
      const size_t spaces = static_cast<size_t>(col_ - col), back = sequence_length(col_ - col);
      relative.back = spaces <= back && spaces <= to_column ? Move::kBackspaces
                      : back <= to_column                   ? Move::kBack
                                                            : Move::kToColumn;
      relative.cost = vertical + std::min({spaces, back, to_column});
    }
    if (relative.cost < best.cost) best = relative;
    if (col > col_ && vertical + to_column < best.cost) {
      best.how = Move::kColumn;
      best.cost = vertical + to_column;
    }
    return best;
  }

  Glyphs glyphs_;
  int term_cols_;
  std::string out_;
  int fg_ = kAny;  // unknown at first
  int bg_ = kBlack;
  bool known_ = false;  // where the cursor stands; unknown at first
  int row_ = 0, col_ = 0;
};

// One row's changed cells.
struct Change {
  int col;  // in the terminal
  Look look;
};

// Left to right, the unchanged cells between two changed ones written again
// when that costs no more than the move over them (the colours they set, and
// what the next changed cell then needs, counted).
void row_in_order(CellWriter& w, const std::vector<Change>& changes, const Cell* row_cells,
                  int origin_col, int row) {
  int written_to = -1;  // the terminal column after the last cell written
  for (const Change& ch : changes) {
    if (written_to >= 0 && written_to < ch.col && w.col() == written_to) {
      CellWriter again = w.fork();
      size_t cost = 0;
      const size_t move = w.put_cost(ch.look, row, ch.col);
      for (int k = written_to; k < ch.col && cost <= move; ++k) {
        const Look l = w.look(row_cells[k - origin_col]);
        cost += again.put_cost(l, row, k);
        again.assume(l, row, k);
      }
      if (cost <= move && cost + again.put_cost(ch.look, row, ch.col) <= move) {
        for (int k = written_to; k < ch.col; ++k) w.put(w.look(row_cells[k - origin_col]), row, k);
      }
    }
    w.put(ch.look, row, ch.col);
    written_to = ch.col + 1;
  }
}

// The cheapest next cell is looked for among all left in a row, so only in
// rows of at most this many changed cells (a moving figure changes a few
// cells a row; a full picture is written in order or by colour).
constexpr size_t kCheapestNextCells = 64;

// Always the cheapest next cell: the move there and the colours it needs,
// the nearer on a tie. Where neighbours differ in colour this writes the
// cells of one colour together, going back along the row for the others.
void row_cheapest_next(CellWriter& w, const std::vector<Change>& changes, int row) {
  std::vector<bool> done(changes.size(), false);
  for (size_t left = changes.size(); left > 0; --left) {
    size_t best = 0, best_cost = SIZE_MAX;
    int best_distance = 0;
    for (size_t i = 0; i < changes.size(); ++i) {
      if (done[i]) continue;
      const size_t cost = w.put_cost(changes[i].look, row, changes[i].col);
      const int distance = w.col() < 0 ? 0 : std::abs(changes[i].col - w.col());
      if (cost < best_cost || (cost == best_cost && distance < best_distance)) {
        best = i;
        best_cost = cost;
        best_distance = distance;
      }
    }
    done[best] = true;
    w.put(changes[best].look, row, changes[best].col);
  }
}

// One look (colours) at a time: the cheapest cell to reach, the cells of
// its look to the right of it, then those to its left; then the next.
void row_by_color(CellWriter& w, const std::vector<Change>& changes, int row) {
  std::vector<bool> done(changes.size(), false);
  size_t left = changes.size();
  while (left > 0) {
    size_t first = SIZE_MAX, first_cost = SIZE_MAX;
    for (size_t i = 0; i < changes.size(); ++i) {
      if (done[i]) continue;
      const size_t cost = w.put_cost(changes[i].look, row, changes[i].col);
      if (cost < first_cost) {
        first = i;
        first_cost = cost;
      }
    }
    const Look look = changes[first].look;
    for (size_t i = first; i < changes.size(); ++i) {
      if (done[i] || changes[i].look.fg != look.fg || changes[i].look.bg != look.bg) continue;
      done[i] = true;
      --left;
      w.put(changes[i].look, row, changes[i].col);
    }
    for (size_t i = 0; i < first; ++i) {
      if (done[i] || changes[i].look.fg != look.fg || changes[i].look.bg != look.bg) continue;
      done[i] = true;
      --left;
      w.put(changes[i].look, row, changes[i].col);
    }
  }
}

}  // namespace

std::string repaint_bytes(const CellGrid& before, const CellGrid& after, const Layout& layout) {
  if (before.cols != after.cols || before.rows != after.rows || before.glyphs != after.glyphs) {
    return {};
  }
  CellWriter writer(after.glyphs, std::max(layout.term_cols, layout.origin_col + after.cols));
  std::vector<Change> changes;
  for (int r = 0; r < after.rows; ++r) {
    const Cell* row_cells = &after.cells[static_cast<size_t>(r) * after.cols];
    const Cell* row_before = &before.cells[static_cast<size_t>(r) * after.cols];
    changes.clear();
    for (int c = 0; c < after.cols; ++c) {
      if (row_cells[c] != row_before[c]) {
        changes.push_back({layout.origin_col + c, writer.look(row_cells[c])});
      }
    }
    if (changes.empty()) continue;
    // Each row the cheapest of three orders.
    const int row = layout.origin_row + r;
    CellWriter in_order = writer.fork(), cheapest = writer.fork(), by_color = writer.fork();
    row_in_order(in_order, changes, row_cells, layout.origin_col, row);
    if (changes.size() <= kCheapestNextCells) row_cheapest_next(cheapest, changes, row);
    row_by_color(by_color, changes, row);
    const CellWriter* best = &in_order;
    if (!cheapest.bytes().empty() && cheapest.bytes().size() < best->bytes().size()) {
      best = &cheapest;
    }
    if (by_color.bytes().size() < best->bytes().size()) best = &by_color;
    writer.append(*best);
  }
  writer.set_colors(kAny, kBlack);
  return writer.bytes();
}

std::string full_paint_bytes(const CellGrid& grid, const Layout& layout) {
  std::string out = "\x1b[0;40m\x1b[2J";
  out += repaint_bytes(CellGrid(grid.cols, grid.rows, grid.glyphs), grid, layout);
  return out;
}

}  // namespace terminal
}  // namespace platform
