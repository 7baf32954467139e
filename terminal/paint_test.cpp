#include "terminal/paint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace terminal {
namespace {

// ---- Encoding ---------------------------------------------------------------

TEST(TerminalEncode, BlankScreenGivesBlankCells) {
  Framebuffer fb;
  const CellGrid g = encode(fb, 64, 24);
  ASSERT_EQ(g.cols, 64);
  ASSERT_EQ(g.rows, 24);
  for (const Cell& c : g.cells) EXPECT_EQ(c, Cell());
}

TEST(TerminalEncode, PixelsLandOnTheirDots) {
  struct Case {
    int cols, rows, x, y, cell_col, cell_row;
    uint8_t dots;
  };
  const Case cases[] = {
      // One dot per pixel.
      {320, 120, 0, 0, 0, 0, 0x01},
      {320, 120, 0, 1, 0, 0, 0x02},
      {320, 120, 0, 2, 0, 0, 0x04},
      {320, 120, 0, 3, 0, 0, 0x40},
      {320, 120, 1, 0, 0, 0, 0x08},
      {320, 120, 1, 1, 0, 0, 0x10},
      {320, 120, 1, 2, 0, 0, 0x20},
      {320, 120, 1, 3, 0, 0, 0x80},
      {320, 120, 639, 479, 319, 119, 0x80},
      {320, 120, 2, 4, 1, 1, 0x01},
      // 80 x 24 terminal: 64 x 24 cells, 128 x 96 dots of 5 x 5 pixels.
      {64, 24, 4, 4, 0, 0, 0x01},
      {64, 24, 5, 0, 0, 0, 0x08},
      {64, 24, 9, 19, 0, 0, 0x80},
      {64, 24, 10, 20, 1, 1, 0x01},
      {64, 24, 639, 479, 63, 23, 0x80},
      // Uneven: 7 cells across, 14 dots of 45 or 46 pixels.
      {7, 3, 44, 0, 0, 0, 0x01},
      {7, 3, 45, 0, 0, 0, 0x08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " cols, pixel " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    Framebuffer fb;
    fb.set(c.x, c.y, 5);
    const CellGrid g = encode(fb, c.cols, c.rows);
    for (int r = 0; r < g.rows; ++r) {
      for (int col = 0; col < g.cols; ++col) {
        const Cell want = (col == c.cell_col && r == c.cell_row) ? Cell{c.dots, 5} : Cell{};
        ASSERT_EQ(g.at(col, r), want) << "cell " << col << "," << r;
      }
    }
  }
}

TEST(TerminalEncode, DrawnLinesOnAnEightyColumnTerminal) {
  Framebuffer fb;
  fb.line(0, 0, 639, 0, 15);     // top edge: the top dots of row 0
  fb.line(639, 0, 639, 479, 2);  // right edge: the right dots of column 63
  const CellGrid g = encode(fb, 64, 24);
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 64; ++c) {
      Cell want;
      if (r == 0 && c < 63) want = {0x09, 15};
      if (c == 63) want = {0xB8, 2};
      if (r == 0 && c == 63) want = {0xB9, 2};  // 5 pixels of 15, 20 of 2 (the corner is 2)
      ASSERT_EQ(g.at(c, r), want) << "cell " << c << "," << r;
    }
  }
}

TEST(TerminalEncode, CellColourIsTheColourOfMostLitPixels) {
  struct Case {
    int n_a;
    uint8_t a;
    int n_b;
    uint8_t b;
    uint8_t want;
  };
  const Case cases[] = {
      {3, 2, 2, 12, 2},
      {2, 2, 3, 12, 12},
      {2, 9, 2, 4, 4},  // a tie: the lower index
      {1, 15, 0, 1, 15},
  };
  for (const Case& c : cases) {
    Framebuffer fb;
    // At 64 x 24 cells, cell (0,0) covers pixels 0..9 x 0..19.
    for (int i = 0; i < c.n_a; ++i) fb.set(i, 0, c.a);
    for (int i = 0; i < c.n_b; ++i) fb.set(i, 19, c.b);
    const CellGrid g = encode(fb, 64, 24);
    EXPECT_EQ(g.at(0, 0).color, c.want)
        << c.n_a << " of " << int(c.a) << ", " << c.n_b << " of " << int(c.b);
  }
}

TEST(TerminalEncode, HalfBlocksGiveEachDotItsOwnColour) {
  // 64 x 24 cells of half blocks: 64 x 48 dots of 10 x 10 pixels.
  struct Case {
    std::vector<std::pair<std::pair<int, int>, uint8_t>> pixels;  // (x, y), colour
    int cell_col, cell_row;
    Cell want;
  };
  const Case cases[] = {
      {{{{0, 0}, 5}}, 0, 0, {1, 5, 0}},
      {{{{9, 9}, 5}}, 0, 0, {1, 5, 0}},
      {{{{0, 10}, 5}}, 0, 0, {2, 0, 5}},
      {{{{10, 19}, 5}}, 1, 0, {2, 0, 5}},
      {{{{0, 20}, 5}}, 0, 1, {1, 5, 0}},
      {{{{639, 479}, 7}}, 63, 23, {2, 0, 7}},
      // Each dot takes the colour of most of its own pixels.
      {{{{0, 0}, 2}, {{1, 0}, 2}, {{2, 0}, 12}, {{3, 12}, 9}}, 0, 0, {3, 2, 9}},
      {{{{0, 0}, 12}, {{1, 0}, 12}, {{2, 15}, 2}, {{3, 15}, 2}, {{4, 15}, 2}}, 0, 0, {3, 12, 2}},
  };
  for (const Case& c : cases) {
    Framebuffer fb;
    for (const auto& [xy, color] : c.pixels) fb.set(xy.first, xy.second, color);
    const CellGrid g = encode(fb, 64, 24, Glyphs::kHalfBlocks);
    ASSERT_EQ(g.glyphs, Glyphs::kHalfBlocks);
    for (int r = 0; r < g.rows; ++r) {
      for (int col = 0; col < g.cols; ++col) {
        const Cell want = (col == c.cell_col && r == c.cell_row) ? c.want : Cell{};
        ASSERT_EQ(g.at(col, r), want) << "cell " << col << "," << r;
      }
    }
  }
}

// A lit cell keeps the colour it showed while that colour is still among
// its pixels; only then does the colour of most of them decide.
TEST(TerminalEncode, ACellKeepsItsColourWhileThatColourIsStillInIt) {
  struct Pixel {
    int x, y;
    uint8_t color;
  };
  struct Case {
    const char* what;
    Glyphs glyphs;
    Cell before;
    std::vector<Pixel> pixels;  // all in cell (0, 0)
    Cell want;
  };
  // At 320 x 120 braille cells a pixel is a dot; a half block dot there is
  // 2 x 2 pixels, the first cell's upper dot from (0, 0), its lower from
  // (0, 2).
  const std::vector<Case> cases = {
      {"kept though outnumbered",
       Glyphs::kBraille,
       {0x01, 12, 0},
       {{0, 0, 12}, {1, 0, 9}, {0, 1, 9}, {1, 1, 9}},
       {0x1b, 12, 0}},
      {"gone: the most pixels decide",
       Glyphs::kBraille,
       {0x01, 12, 0},
       {{0, 0, 9}, {1, 0, 3}, {0, 1, 3}},
       {0x0b, 3, 0}},
      {"unlit before: the most pixels decide",
       Glyphs::kBraille,
       {0, 0, 0},
       {{0, 0, 12}, {1, 0, 9}, {0, 1, 9}},
       {0x0b, 9, 0}},
      {"half blocks: each dot keeps its own",
       Glyphs::kHalfBlocks,
       {0x03, 5, 6},
       {{0, 0, 5}, {1, 0, 7}, {0, 1, 7}, {0, 2, 6}, {1, 2, 9}, {0, 3, 9}},
       {0x03, 5, 6}},
      {"half blocks: lit only now, and gone",
       Glyphs::kHalfBlocks,
       {0x02, 0, 4},
       {{0, 0, 4}, {1, 0, 2}, {0, 1, 2}, {0, 2, 8}},
       {0x03, 2, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int rows = 120;
    CellGrid before(320, rows, c.glyphs);
    before.cells[0] = c.before;
    Framebuffer fb;
    for (const Pixel& p : c.pixels) fb.set(p.x, p.y, p.color);
    const CellGrid g = encode(fb, 320, rows, c.glyphs, &before);
    EXPECT_EQ(g.at(0, 0), c.want);
    // Without the cells shown before, or with cells of another size, the
    // colour of most pixels.
    EXPECT_EQ(g.at(0, 0).dots, encode(fb, 320, rows, c.glyphs).at(0, 0).dots);
    const CellGrid other(319, rows, c.glyphs);
    EXPECT_EQ(encode(fb, 320, rows, c.glyphs, &other), encode(fb, 320, rows, c.glyphs));
  }
}

// ---- The cell painter -------------------------------------------------------

// The painter keeps what it sent: the whole picture first and after the
// terminal was resized or its content lost, then only the changed cells.
TEST(TerminalCellPainter, SendsAllOfThePictureOnlyWhenTheTerminalMayNotShowIt) {
  for (Glyphs glyphs : {Glyphs::kBraille, Glyphs::kHalfBlocks}) {
    SCOPED_TRACE(glyphs == Glyphs::kBraille ? "braille" : "half blocks");
    Framebuffer a, b;
    a.line(100, 100, 500, 300, 12);
    b.line(100, 100, 500, 300, 12);
    b.line(600, 20, 40, 460, 3);
    const Layout l80 = fit_layout(80, 24), l120 = fit_layout(120, 40);
    const auto cells = [&](const Framebuffer& fb, const Layout& l) {
      return encode(fb, l.cols, l.rows, glyphs);
    };

    const std::unique_ptr<Painter> painter = make_cell_painter(glyphs, 80, 24);
    EXPECT_EQ(painter->paint(a), full_paint_bytes(cells(a, l80), l80));
    EXPECT_EQ(painter->paint(a), "");
    // Between pictures the cells keep their colours (encode() with the
    // cells shown); a full picture starts afresh.
    const CellGrid a80 = cells(a, l80);
    const CellGrid b_after_a = encode(b, l80.cols, l80.rows, glyphs, &a80);
    EXPECT_FALSE(b_after_a == cells(b, l80));  // where the lines cross
    const std::string change = painter->paint(b);
    EXPECT_EQ(change, repaint_bytes(a80, b_after_a, l80));
    EXPECT_NE(change, "");
    painter->forget();
    EXPECT_EQ(painter->paint(b), full_paint_bytes(cells(b, l80), l80));
    painter->resize(120, 40);
    EXPECT_EQ(painter->paint(b), full_paint_bytes(cells(b, l120), l120));
    EXPECT_EQ(painter->paint(a), repaint_bytes(cells(b, l120), cells(a, l120), l120));
    painter->resize(0, 0);  // no size given: taken as 80 x 24
    EXPECT_EQ(painter->paint(a), full_paint_bytes(cells(a, l80), l80));
  }
}

}  // namespace
}  // namespace terminal
}  // namespace platform
