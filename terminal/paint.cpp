// The cell painter: the framebuffer reduced to braille or half block cells.
#include "terminal/paint.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace terminal {

static_assert(kMaxCols == kScreenWidth / 2, "braille: 2 dots a cell across, one a pixel");
static_assert(kMaxRows == kScreenHeight / 4, "braille: 4 dots a cell down, one a pixel");

// ---- Encoding ---------------------------------------------------------------

namespace {

// Bit of a braille dot by its column (0, 1) and row (0..3) within the cell.
constexpr uint8_t kBrailleBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
// Bit of a half block dot by its row (0 upper, 1 lower); one column.
constexpr uint8_t kHalfBlockBit[1][4] = {{0x01, 0x02, 0, 0}};

// The colour of most of the lit pixels counted in `n` (by colour index),
// the lower index on a tie.
uint8_t main_color(const uint32_t* n) {
  uint8_t best = 1;
  for (uint8_t c = 2; c < 16; ++c) {
    if (n[c] > n[best]) best = c;
  }
  return best;
}

}  // namespace

CellGrid encode(const Framebuffer& fb, int cols, int rows, Glyphs glyphs, const CellGrid* keep) {
  if (cols <= 0 || rows <= 0) return CellGrid(0, 0, glyphs);
  cols = std::min(cols, kMaxCols);
  rows = std::min(rows, kMaxRows);
  CellGrid grid(cols, rows, glyphs);
  if (keep != nullptr && (keep->cols != cols || keep->rows != rows || keep->glyphs != glyphs)) {
    keep = nullptr;
  }
  const bool braille = glyphs == Glyphs::kBraille;
  const int across = braille ? 2 : 1, down = braille ? 4 : 2;  // dots a cell
  const uint8_t(*bit)[4] = braille ? kBrailleBit : kHalfBlockBit;
  // Colours are counted per cell (braille) or per dot (half blocks).
  const int groups = braille ? 1 : 2;
  const int dot_w = across * cols, dot_h = down * rows;

  // Which cell column and dot column within it each pixel column falls in:
  // pixel x belongs to the dot dx with dx*640/dot_w <= x < (dx+1)*640/dot_w.
  int cell_of_x[kScreenWidth];
  uint8_t sub_of_x[kScreenWidth];
  for (int dx = 0; dx < dot_w; ++dx) {
    const int x0 = dx * kScreenWidth / dot_w, x1 = (dx + 1) * kScreenWidth / dot_w;
    for (int x = x0; x < x1; ++x) {
      cell_of_x[x] = dx / across;
      sub_of_x[x] = static_cast<uint8_t>(dx % across);
    }
  }

  // Lit pixels per colour group and colour index, for one row of cells at a
  // time: small enough to stay in the cache, and only the counters of lit
  // cells are cleared again after a row.
  std::vector<uint32_t> counts(static_cast<size_t>(cols) * groups * 16, 0);
  const uint8_t* pixels = fb.data();
  for (int cell_row = 0; cell_row < rows; ++cell_row) {
    Cell* row_cells = &grid.cells[static_cast<size_t>(cell_row) * cols];
    bool any = false;
    for (int sub_y = 0; sub_y < down; ++sub_y) {
      const int dy = cell_row * down + sub_y;
      const int y0 = dy * kScreenHeight / dot_h, y1 = (dy + 1) * kScreenHeight / dot_h;
      const int group = braille ? 0 : sub_y;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* line = pixels + static_cast<size_t>(y) * kScreenWidth;
        for (int x = 0; x < kScreenWidth; x += 8) {
          // A wire-frame leaves most of the screen black: skip eight pixels
          // at a time while they are all 0.
          uint64_t eight;
          std::memcpy(&eight, line + x, sizeof eight);
          if (eight == 0) continue;
          for (int i = x; i < x + 8; ++i) {
            const uint8_t p = line[i] & 15;
            if (p == 0) continue;
            const int c = cell_of_x[i];
            row_cells[c].dots |= bit[sub_of_x[i]][sub_y];
            ++counts[static_cast<size_t>((c * groups + group) * 16 + p)];
            any = true;
          }
        }
      }
    }
    if (!any) continue;
    const Cell* kept_row =
        keep != nullptr ? &keep->cells[static_cast<size_t>(cell_row) * cols] : nullptr;
    for (int c = 0; c < cols; ++c) {
      Cell& cell = row_cells[c];
      if (cell.dots == 0) continue;
      uint32_t* n = &counts[static_cast<size_t>(c) * groups * 16];
      // The colour a dot showed before, while it is still among its pixels;
      // else the colour of most of them.
      const Cell before = kept_row != nullptr ? kept_row[c] : Cell{};
      if (braille) {
        cell.color = before.color != 0 && n[before.color] != 0 ? before.color : main_color(n);
      } else {
        if (cell.dots & 1) {
          cell.color =
              (before.dots & 1) != 0 && n[before.color] != 0 ? before.color : main_color(n);
        }
        if (cell.dots & 2) {
          cell.lower_color = (before.dots & 2) != 0 && n[16 + before.lower_color] != 0
                                 ? before.lower_color
                                 : main_color(n + 16);
        }
      }
      std::fill(n, n + groups * 16, 0u);
    }
  }
  return grid;
}

// ---- The cell painter ---------------------------------------------------------

namespace {

class CellPainter : public Painter {
 public:
  CellPainter(Glyphs glyphs, int term_cols, int term_rows)
      : glyphs_(glyphs), layout_(fit_layout(term_cols, term_rows)) {}

  void resize(int term_cols, int term_rows) override {
    layout_ = fit_layout(term_cols, term_rows);
    shown_valid_ = false;
  }

  void forget() override { shown_valid_ = false; }

  std::string paint(const Framebuffer& screen) override {
    CellGrid grid =
        encode(screen, layout_.cols, layout_.rows, glyphs_, shown_valid_ ? &shown_ : nullptr);
    std::string bytes =
        shown_valid_ ? repaint_bytes(shown_, grid, layout_) : full_paint_bytes(grid, layout_);
    shown_ = std::move(grid);
    shown_valid_ = true;
    return bytes;
  }

 private:
  Glyphs glyphs_;
  Layout layout_;
  CellGrid shown_;  // what the terminal shows, when shown_valid_
  bool shown_valid_ = false;
};

}  // namespace

std::string frame_bytes(const std::string& bytes) {
  if (bytes.empty()) return {};
  std::string out;
  out.reserve(bytes.size() + sizeof kFrameBegin + sizeof kFrameEnd - 2);
  out += kFrameBegin;
  out += bytes;
  out += kFrameEnd;
  return out;
}

std::unique_ptr<Painter> make_cell_painter(Glyphs glyphs, int term_cols, int term_rows) {
  return std::make_unique<CellPainter>(glyphs, term_cols, term_rows);
}

}  // namespace terminal
}  // namespace platform
