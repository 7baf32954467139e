// encode() against the first, whole-screen counting encoder kept here as
// the oracle: the same cells for pictures of lines and of scattered pixels,
// at every kind of picture size, in braille and in half blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "screen/framebuffer.h"
#include "terminal/grid.h"
#include "terminal/paint.h"

namespace platform {
namespace terminal {
namespace {

constexpr uint8_t kBrailleBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
constexpr uint8_t kHalfBlockBit[1][4] = {{0x01, 0x02, 0, 0}};

uint8_t main_color(const uint32_t* n) {
  uint8_t best = 1;
  for (uint8_t c = 2; c < 16; ++c) {
    if (n[c] > n[best]) best = c;
  }
  return best;
}

CellGrid encode_first(const Framebuffer& fb, int cols, int rows, Glyphs glyphs) {
  if (cols <= 0 || rows <= 0) return CellGrid(0, 0, glyphs);
  cols = std::min(cols, kMaxCols);
  rows = std::min(rows, kMaxRows);
  CellGrid grid(cols, rows, glyphs);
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

  // Lit pixels per colour group and colour index.
  std::vector<uint32_t> counts(static_cast<size_t>(cols) * rows * groups * 16, 0);
  const uint8_t* pixels = fb.data();
  for (int dy = 0; dy < dot_h; ++dy) {
    const int y0 = dy * kScreenHeight / dot_h, y1 = (dy + 1) * kScreenHeight / dot_h;
    const int cell_row = dy / down, sub_y = dy % down;
    const int group = braille ? 0 : sub_y;
    Cell* row_cells = &grid.cells[static_cast<size_t>(cell_row) * cols];
    uint32_t* row_counts = &counts[static_cast<size_t>(cell_row) * cols * groups * 16];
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
          ++row_counts[(c * groups + group) * 16 + p];
        }
      }
    }
  }

  for (size_t i = 0; i < grid.cells.size(); ++i) {
    Cell& cell = grid.cells[i];
    const uint32_t* n = &counts[i * groups * 16];
    if (braille) {
      if (cell.dots != 0) cell.color = main_color(n);
    } else {
      if (cell.dots & 1) cell.color = main_color(n);
      if (cell.dots & 2) cell.lower_color = main_color(n + 16);
    }
  }
  return grid;
}

// A picture of random lines (few or many), with now and then a scatter of
// single pixels in all colours.
Framebuffer random_picture(std::mt19937& rng, int lines, int dots) {
  Framebuffer fb;
  std::uniform_int_distribution<int> x(-100, 740), y(-100, 580), color(1, 15);
  for (int i = 0; i < lines; ++i) {
    fb.line(x(rng), y(rng), x(rng), y(rng), static_cast<uint8_t>(color(rng)));
  }
  for (int i = 0; i < dots; ++i) fb.set(x(rng), y(rng), static_cast<uint8_t>(color(rng)));
  return fb;
}

TEST(EncodeDifferential, SameCellsAsWholeScreenCounting) {
  std::mt19937 rng(31337);
  const int sizes[][2] = {{200, 60}, {80, 24}, {320, 120}, {1, 1}, {7, 3}, {240, 67}, {319, 119}};
  const int pictures[][2] = {{0, 0}, {5, 0}, {300, 0}, {3000, 0}, {20, 20000}};
  int lit = 0;
  for (const auto& size : sizes) {
    for (const auto& picture : pictures) {
      const Framebuffer fb = random_picture(rng, picture[0], picture[1]);
      for (Glyphs glyphs : {Glyphs::kBraille, Glyphs::kHalfBlocks}) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + ", " +
                     std::to_string(picture[0]) + " lines");
        const CellGrid want = encode_first(fb, size[0], size[1], glyphs);
        ASSERT_TRUE(encode(fb, size[0], size[1], glyphs) == want);
        for (const Cell& c : want.cells) lit += c.dots != 0;
      }
    }
  }
  EXPECT_GT(lit, 100000);  // the pictures really light cells
}

}  // namespace
}  // namespace terminal
}  // namespace platform
