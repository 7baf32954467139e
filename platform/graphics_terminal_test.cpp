#include "platform/graphics_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace terminal {
namespace {

// ---- Layout ---------------------------------------------------------------

TEST(TerminalLayout, KnownSizes) {
  struct Case {
    int term_cols, term_rows, cols, rows, origin_col, origin_row;
  };
  const Case cases[] = {
      {80, 24, 64, 24, 8, 0},     // the classic terminal: 128 x 96 dots
      {0, 0, 64, 24, 8, 0},       // size unknown: taken as 80 x 24
      {200, 50, 133, 50, 33, 0},  // wide: limited by the height
      {40, 50, 40, 15, 0, 17},    // tall: limited by the width
      {400, 200, 320, 120, 40, 40},  // never more dots than pixels
      {2, 5, 0, 0, 0, 0},         // too narrow for any picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.term_cols) + "x" + std::to_string(c.term_rows));
    const Layout l = fit_layout(c.term_cols, c.term_rows);
    EXPECT_EQ(l.cols, c.cols);
    EXPECT_EQ(l.rows, c.rows);
    EXPECT_EQ(l.origin_col, c.origin_col);
    EXPECT_EQ(l.origin_row, c.origin_row);
  }
}

TEST(TerminalLayout, FitsCentredKeepsFourToThreeAndIsLargest) {
  for (int tc = 3; tc <= 400; tc += 7) {
    for (int tr = 1; tr <= 160; tr += 3) {
      SCOPED_TRACE(std::to_string(tc) + "x" + std::to_string(tr));
      const Layout l = fit_layout(tc, tr);
      ASSERT_GE(l.rows, 1);
      EXPECT_LE(l.origin_col + l.cols, tc);
      EXPECT_LE(l.origin_row + l.rows, tr);
      EXPECT_LE(std::abs(2 * l.origin_col + l.cols - tc), 1);
      EXPECT_LE(std::abs(2 * l.origin_row + l.rows - tr), 1);
      // Dots 2*cols by 4*rows: 4:3 to within one dot column.
      EXPECT_LE(std::abs(3 * 2 * l.cols - 4 * 4 * l.rows), 3 * 2);
      // One more row would not fit with its width, or would pass the limits.
      const bool larger_fits = l.rows + 1 <= tr && l.rows + 1 <= 120 && 8 * (l.rows + 1) <= 3 * tc;
      EXPECT_FALSE(larger_fits);
    }
  }
}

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
  fb.line(0, 0, 639, 0, 15);      // top edge: the top dots of row 0
  fb.line(639, 0, 639, 479, 2);   // right edge: the right dots of column 63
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
    EXPECT_EQ(g.at(0, 0).color, c.want) << c.n_a << " of " << int(c.a) << ", " << c.n_b
                                        << " of " << int(c.b);
  }
}

TEST(TerminalColours, AnsiColourShowsThePaletteColour) {
  // The standard 16 colours of a PC console, by ANSI index.
  const uint32_t ansi_rgb[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                 0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
  for (uint8_t c = 0; c < 16; ++c) {
    const int sgr = ansi_foreground(c);
    const int index = sgr >= 90 ? sgr - 90 + 8 : sgr - 30;
    ASSERT_TRUE((sgr >= 30 && sgr <= 37) || (sgr >= 90 && sgr <= 97)) << sgr;
    EXPECT_EQ(ansi_rgb[index], kPalette[c]) << "colour " << int(c);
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

// ---- Repaint bytes ------------------------------------------------------------

CellGrid grid_with(int cols, int rows, const std::map<std::pair<int, int>, Cell>& cells) {
  CellGrid g(cols, rows);
  for (const auto& [pos, cell] : cells)
    g.cells[static_cast<size_t>(pos.second) * cols + pos.first] = cell;
  return g;
}

TEST(TerminalRepaint, ExactBytesForChangedCellsOnly) {
  const Layout l = fit_layout(80, 24);  // origin column 8, row 0
  struct Case {
    const char* name;
    std::map<std::pair<int, int>, Cell> before, after;
    std::string want;
  };
  const Case cases[] = {
      {"nothing changed", {{{3, 3}, {0x11, 4}}}, {{{3, 3}, {0x11, 4}}}, ""},
      {"neighbours share one move and one colour",
       {},
       {{{0, 0}, {0x01, 4}}, {{1, 0}, {0x08, 4}}},
       "\x1b[1;9H\x1b[31m\xe2\xa0\x81\xe2\xa0\x88"},
      {"blank gaps of one and three cells are written as spaces, then the next row",
       {},
       {{{0, 0}, {0x01, 4}}, {{2, 0}, {0x01, 4}}, {{6, 0}, {0xFF, 14}}, {{0, 1}, {0x40, 14}}},
       "\x1b[1;9H\x1b[31m\xe2\xa0\x81 \xe2\xa0\x81   \x1b[93m\xe2\xa3\xbf\x1b[2;9H\xe2\xa1\x80"},
      {"blank gaps of four cells are spaces, of five and more a move",
       {},
       {{{0, 0}, {0x01, 4}}, {{5, 0}, {0x01, 4}}, {{11, 0}, {0x01, 4}}, {{22, 0}, {0x01, 4}}},
       "\x1b[1;9H\x1b[31m\xe2\xa0\x81    \xe2\xa0\x81\x1b[5C\xe2\xa0\x81\x1b[10C\xe2\xa0\x81"},
      {"a move is shorter than two unchanged braille cells",
       {{{1, 0}, {0x01, 4}}, {{2, 0}, {0x01, 4}}},
       {{{0, 0}, {0x02, 4}}, {{1, 0}, {0x01, 4}}, {{2, 0}, {0x01, 4}}, {{3, 0}, {0x02, 4}}},
       "\x1b[1;9H\x1b[31m\xe2\xa0\x82\x1b[2C\xe2\xa0\x82"},
      {"an unchanged cell in another colour is moved over",
       {{{1, 0}, {0x01, 2}}},
       {{{0, 0}, {0x02, 4}}, {{1, 0}, {0x01, 2}}, {{2, 0}, {0x02, 4}}},
       "\x1b[1;9H\x1b[31m\xe2\xa0\x82\x1b[C\xe2\xa0\x82"},
      {"an erased cell is a space and sets no colour",
       {{{2, 3}, {0x22, 2}}, {{5, 23}, {0x80, 7}}},
       {{{5, 23}, {0x80, 7}}},
       "\x1b[4;11H "},
      {"same dots in another colour",
       {{{63, 23}, {0x80, 7}}},
       {{{63, 23}, {0x80, 8}}},
       "\x1b[24;72H\x1b[90m\xe2\xa2\x80"},
      {"an unchanged cell of the same colour is written again, as short as a move",
       {{{1, 5}, {0x01, 1}}, {{2, 5}, {0x01, 1}}},
       {{{0, 5}, {0x01, 1}}, {{1, 5}, {0x01, 1}}, {{3, 5}, {0x01, 1}}},
       "\x1b[6;9H\x1b[34m\xe2\xa0\x81\xe2\xa0\x81 \xe2\xa0\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repaint_bytes(grid_with(64, 24, c.before), grid_with(64, 24, c.after), l), c.want);
  }
}

TEST(TerminalRepaint, HalfBlocksExactBytes) {
  const Layout l = fit_layout(80, 24);  // origin column 8, row 0
  CellGrid before(64, 24, Glyphs::kHalfBlocks), after(64, 24, Glyphs::kHalfBlocks);
  const auto set = [](CellGrid& g, int c, int r, Cell cell) {
    g.cells[static_cast<size_t>(r) * g.cols + c] = cell;
  };
  set(after, 0, 0, {1, 4, 0});    // upper half, red
  set(after, 1, 0, {2, 0, 4});    // lower half, red
  set(after, 2, 0, {3, 4, 4});    // full block, red
  set(after, 3, 0, {3, 4, 14});   // red above yellow: background yellow
  set(after, 4, 0, {1, 4, 0});    // upper half: black background again
  set(after, 5, 0, {3, 14, 12});  // both colours change
  set(before, 0, 2, {1, 9, 0});
  set(after, 0, 2, {3, 4, 14});
  // (1, 2) is erased: a space on black.
  set(before, 1, 2, {3, 1, 1});
  EXPECT_EQ(repaint_bytes(before, after, l),
            "\x1b[1;9H\x1b[31m\xe2\x96\x80\xe2\x96\x84\xe2\x96\x88\x1b[103m\xe2\x96\x80"
            "\x1b[40m\xe2\x96\x80\x1b[93;101m\xe2\x96\x80"
            "\x1b[3;9H\x1b[31;103m\xe2\x96\x80\x1b[40m ");
  // A full block does not care about the background: none is set for it,
  // and the background is black again at the end.
  CellGrid last(64, 24, Glyphs::kHalfBlocks);
  set(last, 0, 0, {3, 4, 14});
  set(last, 1, 0, {3, 2, 2});
  EXPECT_EQ(repaint_bytes(CellGrid(64, 24, Glyphs::kHalfBlocks), last, l),
            "\x1b[1;9H\x1b[31;103m\xe2\x96\x80\x1b[32m\xe2\x96\x88\x1b[40m");
  // Grids of different glyphs cannot be compared: nothing.
  EXPECT_EQ(repaint_bytes(CellGrid(64, 24), last, l), "");
}

TEST(TerminalRepaint, FullPaintClearsThenDrawsOnlyLitCells) {
  const Layout l = fit_layout(80, 24);
  const CellGrid g = grid_with(64, 24, {{{10, 2}, {0x07, 12}}});
  EXPECT_EQ(full_paint_bytes(g, l), "\x1b[0;40m\x1b[2J\x1b[3;19H\x1b[91m\xe2\xa0\x87");
  EXPECT_EQ(full_paint_bytes(CellGrid(), fit_layout(2, 5)), "\x1b[0;40m\x1b[2J");
}

// A minimal terminal that understands exactly what the driver sends: cursor
// position, cursor forward, colours, clear, spaces, braille and block
// characters. It keeps what each cell looks like: the glyph, the foreground
// colour where the glyph shows one and the background where it shows.
struct FakeTerminal {
  int cols, rows;
  std::vector<std::string> text;  // one UTF-8 glyph per cell
  std::vector<int> fg, bg;        // -1 where not visible
  int row = 0, col = 0, color = 39, back = 49;

  FakeTerminal(int c, int r)
      : cols(c), rows(r), text(c * r, " "), fg(c * r, -1), bg(c * r, 49) {}

  void run(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == '\x1b') {
        ASSERT_EQ(s[i + 1], '[');
        size_t j = i + 2;
        std::vector<int> params(1, 0);
        bool any = false;
        while (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';') {
          if (s[j] == ';') params.push_back(0);
          else params.back() = params.back() * 10 + (s[j] - '0'), any = true;
          ++j;
        }
        const char f = s[j];
        if (f == 'H') {
          row = params[0] - 1;
          col = params[1] - 1;
        } else if (f == 'C') {
          col += any ? params[0] : 1;
        } else if (f == 'm') {
          for (int p : params) {
            if (p == 0) color = 39, back = 49;
            else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) color = p;
            else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) back = p;
            else FAIL() << "unexpected colour " << p;
          }
        } else if (f == 'J') {
          ASSERT_EQ(params[0], 2);
          std::fill(text.begin(), text.end(), " ");
          std::fill(fg.begin(), fg.end(), -1);
          std::fill(bg.begin(), bg.end(), back);
        } else {
          FAIL() << "unexpected sequence ending in " << f;
        }
        i = j + 1;
        continue;
      }
      const size_t len = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : 3;
      ASSERT_LT(col, cols);
      ASSERT_LT(row, rows);
      const std::string glyph = s.substr(i, len);
      const size_t at = static_cast<size_t>(row) * cols + col;
      text[at] = glyph;
      fg[at] = glyph == " " ? -1 : color;
      bg[at] = glyph == "\xe2\x96\x88" ? -1 : back;
      ++col;
      i += len;
    }
  }
};

Cell random_cell(std::mt19937& rng, Glyphs glyphs) {
  const auto color = [&] { return static_cast<uint8_t>(1 + rng() % 15); };
  if (glyphs == Glyphs::kBraille) return {static_cast<uint8_t>(1 + rng() % 255), color(), 0};
  const uint8_t dots = static_cast<uint8_t>(1 + rng() % 3);
  // Often the same colour above and below, as on a thick line.
  const uint8_t upper = (dots & 1) ? color() : 0;
  const uint8_t lower = (dots & 2) ? (upper != 0 && rng() % 2 ? upper : color()) : 0;
  return {dots, upper, lower};
}

TEST(TerminalRepaint, RandomChangesReproduceTheNewPicture) {
  for (Glyphs glyphs : {Glyphs::kBraille, Glyphs::kHalfBlocks}) {
    SCOPED_TRACE(glyphs == Glyphs::kBraille ? "braille" : "half blocks");
    std::mt19937 rng(7);
    const Layout l = fit_layout(50, 17);
    for (int round = 0; round < 40; ++round) {
      CellGrid a(l.cols, l.rows, glyphs), b(l.cols, l.rows, glyphs);
      for (size_t i = 0; i < a.cells.size(); ++i) {
        if (rng() % 3 == 0) a.cells[i] = random_cell(rng, glyphs);
        b.cells[i] = rng() % 4 == 0 ? a.cells[i] : Cell{};
        if (rng() % 5 == 0) b.cells[i] = random_cell(rng, glyphs);
      }
      FakeTerminal step(l.term_cols, l.term_rows), fresh(l.term_cols, l.term_rows);
      step.run(full_paint_bytes(a, l));
      ASSERT_EQ(step.back, 40);
      step.run(repaint_bytes(a, b, l));
      ASSERT_EQ(step.back, 40) << "the background is left in another colour";
      fresh.run(full_paint_bytes(b, l));
      ASSERT_EQ(step.text, fresh.text) << "round " << round;
      ASSERT_EQ(step.fg, fresh.fg) << "round " << round;
      ASSERT_EQ(step.bg, fresh.bg) << "round " << round;
    }
  }
}

// ---- Keys -----------------------------------------------------------------------

TEST(TerminalKeys, SequencesToDosCodes) {
  struct Case {
    std::string bytes;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"\x1b", {27}},
      {"a", {'a'}},
      {"Z9 ", {'Z', '9', ' '}},
      {"\r", {13}},
      {"\x11", {17}},        // Ctrl-Q: an ordinary key
      {"\x01\x1a", {1, 26}},
      {"\x03", {27}},        // Ctrl-C ends the run as ESC does
      {"\x7f", {8}},         // Backspace
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[D", {0, 75}},
      {"\x1b[C", {0, 77}},
      {"\x1bOA", {0, 72}},   // application cursor keys
      {"\x1b[H", {0, 71}},
      {"\x1b[F", {0, 79}},
      {"\x1bOH", {0, 71}},
      {"\x1b[1~", {0, 71}},
      {"\x1b[4~", {0, 79}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x1bOP", {0, 59}},
      {"\x1bOS", {0, 62}},
      {"\x1b[15~", {0, 63}},  // F5
      {"\x1b[17~", {0, 64}},  // F6
      {"\x1b[21~", {0, 68}},  // F10
      {"\x1b[23~", {0, 133}},
      {"\x1b[24~", {0, 134}},
      {"\x1b[[A", {0, 59}},   // Linux console F1
      {"\x1b[[E", {0, 63}},
      {"\x1b[1;5A", {0, 72}},   // Ctrl-Up: modifiers do not change the key
      {"\x1b[3;2~", {0, 83}},
      {"\x1b[1;2P", {0, 59}},
      {"\x1bq", {0, 16}},     // Alt-Q
      {"\x1bQ", {0, 16}},
      {"\x1bx", {0, 45}},
      {"\x1b" "1", {0, 120}},
      {"\x1b" "0", {0, 129}},
      {"\x1b\x1b", {27, 27}},
      {"\x1b\x1b[A", {27, 0, 72}},  // Alt-Up in some terminals
      {"\x1b[", {0, 26}},     // Alt-[ alone
      {"\x1bO", {0, 24}},     // Alt-O alone
      {"\x1b ", {27, ' '}},
      {"\x1b[99~x", {'x'}},   // unknown sequence dropped
      {"\x1b[<0;3;4Mq", {'q'}},  // a mouse report dropped
      {"\x1b[1;5", {}},       // unfinished at the timeout: dropped
      {"\x1b[\x03", {27}},    // broken sequence: the odd byte still counts
      {"\xc3\xa9", {130}},    // é is 130 in code page 437
      {"\xc3\x91", {165}},    // Ñ
      {"\xe2\x82\xac", {'?'}},  // € has no code
      {"\xff", {'?'}},
      {"\xc3", {'?'}},        // cut short
      {"\xc3" "a", {'?', 'a'}},
      {"ab\x1b[Ac", {'a', 'b', 0, 72, 'c'}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (unsigned char ch : c.bytes) shown += "\\x" + std::to_string(ch);
    EXPECT_EQ(decode_keys(c.bytes), c.codes) << shown;
  }
}

TEST(TerminalKeys, PiecesOfASequenceWaitForTheRest) {
  KeyDecoder d;
  d.feed("\x1b", 1);
  EXPECT_FALSE(d.has_key());
  EXPECT_TRUE(d.pending());
  d.feed("[", 1);
  EXPECT_FALSE(d.has_key());
  d.feed("1", 1);
  d.feed("~", 1);
  ASSERT_TRUE(d.has_key());
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(d.next(), 0);
  EXPECT_EQ(d.next(), 71);
  EXPECT_FALSE(d.has_key());

  // ESC, then a letter before the timeout: Alt+letter.
  d.feed("\x1b", 1);
  d.feed("q", 1);
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.next(), 0);
  EXPECT_EQ(d.next(), 16);

  // ESC, the timeout, then a letter: two keys.
  d.feed("\x1b", 1);
  d.timeout();
  d.feed("q", 1);
  EXPECT_EQ(d.next(), 27);
  EXPECT_EQ(d.next(), 'q');
  EXPECT_FALSE(d.has_key());

  // A UTF-8 character split across reads.
  d.feed("\xc3", 1);
  EXPECT_FALSE(d.has_key());
  d.feed("\xa9", 1);
  EXPECT_EQ(d.next(), 130);
}

// ---- The driver on a pseudo-terminal ----------------------------------------------

int child_ack_fd = -1;

// Every terminal setting of two tcgetattr() results (the struct has padding).
bool same_settings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// A child process runs the real driver with a pseudo-terminal as its
// standard input and output; the parent plays the terminal.
class PtySession {
 public:
  explicit PtySession(int cols = 80, int rows = 24) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_name_ = ptsname(master_);
    // Kept open so that the parent can read the settings and the master
    // stays readable after the child ends.
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    struct winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(slave_, TIOCSWINSZ, &ws);
    ok_ = slave_ >= 0 && pipe(report_) == 0 && pipe(ack_) == 0;
  }
  ~PtySession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, report_[0], report_[1], ack_[0], ack_[1]})
      if (fd >= 0) close(fd);
  }
  bool ok() const { return ok_; }
  int slave() const { return slave_; }

  // Runs `body` in the child; its return value is the child's exit status.
  template <class F>
  void start(F body) {
    pid_ = fork();
    if (pid_ != 0) {
      close(report_[1]);
      close(ack_[0]);
      report_[1] = ack_[0] = -1;
      return;
    }
    close(master_);
    close(report_[0]);
    close(ack_[1]);
    child_ack_fd = ack_[0];
    setsid();
    const int fd = open(slave_name_.c_str(), O_RDWR);
    if (fd < 0) _exit(90);
    dup2(fd, 0);
    dup2(fd, 1);
    setenv("TERM", "xterm", 1);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    _exit(body(report_[1]));
  }

  // What the driver wrote until the child reports its next step (or ends),
  // and a short quiet time after it.
  std::string until_step(char* step = nullptr) {
    std::string out;
    bool reported = false;
    for (int idle = 0; idle < 100;) {
      struct pollfd p[2] = {{master_, POLLIN, 0}, {report_[0], POLLIN, 0}};
      const int r = poll(p, reported ? 1 : 2, 100);
      if (r <= 0) {
        if (reported) break;
        ++idle;  // 10 s at most
        continue;
      }
      if (p[0].revents & POLLIN) {
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<size_t>(n));
      }
      if (!reported && (p[1].revents & (POLLIN | POLLHUP))) {
        char c = 0;
        if (read(report_[0], &c, 1) != 1) c = 0;
        if (step) *step = c;
        reported = true;
      }
    }
    return out;
  }

  // Lets the child go on after a step.
  void go() {
    const char g = 'g';
    ASSERT_EQ(write(ack_[1], &g, 1), 1);
  }

  void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  void kill_child(int sig) { kill(pid_, sig); }

  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  int master_ = -1, slave_ = -1, report_[2] = {-1, -1}, ack_[2] = {-1, -1};
  std::string slave_name_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

// Tells the parent that step `step` is done and waits until it has looked.
bool report(int fd, char step) {
  char go;
  return write(fd, &step, 1) == 1 && read(child_ack_fd, &go, 1) == 1;
}

const char kEnterBytes[] = "\x1b[?1049h\x1b[?25l";
const char kLeaveBytes[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

TEST(TerminalDriver, ShowsChangesOnlyAtPausesAndKeyWaitsAndReadsKeys) {
  PtySession pty;
  ASSERT_TRUE(pty.ok());
  struct termios before;
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);

  pty.start([](int rep) {
    std::unique_ptr<Driver> d = make_terminal_driver();
    if (!d->start()) return 11;
    Framebuffer fb;
    fb.line(0, 0, 639, 479, 4);
    d->pause(0, fb);
    if (!report(rep, '1')) return 12;
    fb.clear();  // erased, as before the poll of a frame
    if (d->key_waiting()) return 13;
    if (!report(rep, '2')) return 14;
    fb.line(0, 0, 639, 479, 4);
    fb.line(0, 479, 639, 0, 14);
    d->pause(0, fb);
    if (!report(rep, '3')) return 15;
    // The parent types x, Up, Ctrl-Q and ESC in one go.
    if (d->read_key(fb) != 'x') return 20;
    if (!d->key_waiting()) return 21;
    if (d->read_key(fb) != 0 || d->read_key(fb) != 72) return 22;
    if (d->read_key(fb) != 17) return 23;
    if (d->read_key(fb) != 27) return 24;
    d->stop();
    return 0;
  });

  char step = 0;
  const std::string first = pty.until_step(&step);
  ASSERT_EQ(step, '1');
  // The alternate screen, the cursor hidden, a clear, then the picture.
  ASSERT_EQ(first.rfind(kEnterBytes, 0), 0u);
  Framebuffer fb;
  fb.line(0, 0, 639, 479, 4);
  const Layout l = fit_layout(80, 24);
  const CellGrid one = encode(fb, l.cols, l.rows);
  EXPECT_EQ(first, kEnterBytes + full_paint_bytes(one, l));
  pty.go();

  EXPECT_EQ(pty.until_step(&step), "") << "key_waiting() showed something";
  ASSERT_EQ(step, '2');
  pty.go();

  const std::string second = pty.until_step(&step);
  ASSERT_EQ(step, '3');
  fb.line(0, 479, 639, 0, 14);
  EXPECT_EQ(second, repaint_bytes(one, encode(fb, l.cols, l.rows), l));
  pty.go();

  pty.type("x\x1b[A\x11\x1b");
  // Waiting for keys shows the same picture again: nothing to send.
  EXPECT_EQ(pty.until_step(&step), kLeaveBytes);
  const int status = pty.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed, see above";

  struct termios after;
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(same_settings(before, after));
}

TEST(TerminalDriver, RestoresTheTerminalOnEveryWayOut) {
  struct Case {
    const char* name;
    int signal;        // the signal the child dies of, 0: exits normally
    bool from_parent;  // sent by the parent while the child waits for a key
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, true}, {"SIGHUP", SIGHUP, true}, {"SIGINT", SIGINT, true},
      {"abort", SIGABRT, false},  {"segfault", SIGSEGV, false},
      {"exit without stop", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty;
    ASSERT_TRUE(pty.ok());
    struct termios before;
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    pty.start([&c](int rep) {
      // Without an earlier handler (a sanitizer's, say) the process dies
      // of the signal itself once the terminal is restored.
      if (c.signal != 0) signal(c.signal, SIG_DFL);
      static Driver* d;  // never stopped by us; still reachable at exit
      d = make_terminal_driver().release();
      if (!d->start()) return 11;
      Framebuffer fb;
      fb.line(0, 0, 639, 479, 9);
      d->pause(0, fb);
      report(rep, '1');
      if (c.from_parent) {
        d->read_key(fb);
        return 12;
      }
      if (c.signal == SIGSEGV) raise(SIGSEGV);
      if (c.signal == SIGABRT) abort();
      exit(0);  // the atexit guard restores
    });
    char step = 0;
    pty.until_step(&step);
    ASSERT_EQ(step, '1');
    struct termios during;
    ASSERT_EQ(tcgetattr(pty.slave(), &during), 0);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
    pty.go();
    // Let the child settle in its key wait.
    usleep(100 * 1000);
    if (c.from_parent) pty.kill_child(c.signal);
    const std::string rest = pty.until_step();
    EXPECT_EQ(rest, kLeaveBytes);
    const int status = pty.wait();
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    struct termios after;
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(same_settings(before, after));
  }
}

TEST(TerminalDriver, GlyphsByTerminalType) {
  struct Case {
    const char* term;
    bool starts;
    Glyphs glyphs;
  };
  const Case cases[] = {
      {"xterm-256color", true, Glyphs::kBraille},
      {"linux", true, Glyphs::kHalfBlocks},  // the Linux console: no braille in its fonts
      {"dumb", false, Glyphs::kBraille},     // no escape sequences at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    PtySession pty;
    ASSERT_TRUE(pty.ok());
    pty.start([&c](int) {
      setenv("TERM", c.term, 1);
      std::unique_ptr<Driver> d = make_terminal_driver();
      if (!d->start()) return 1;
      Framebuffer fb;
      fb.line(0, 0, 639, 479, 4);
      fb.line(0, 300, 639, 300, 14);
      d->pause(0, fb);
      d->stop();
      return 0;
    });
    const std::string out = pty.until_step();
    const int status = pty.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.starts ? 0 : 1);
    if (!c.starts) {
      EXPECT_EQ(out, "");
      continue;
    }
    Framebuffer fb;
    fb.line(0, 0, 639, 479, 4);
    fb.line(0, 300, 639, 300, 14);
    const Layout l = fit_layout(80, 24);
    EXPECT_EQ(out, kEnterBytes + full_paint_bytes(encode(fb, l.cols, l.rows, c.glyphs), l) +
                       kLeaveBytes);
  }
}

TEST(TerminalDriver, ASignalIgnoredBeforeStaysIgnored) {
  // As under nohup: a hang-up signal does not end the run.
  PtySession pty;
  ASSERT_TRUE(pty.ok());
  pty.start([](int rep) {
    signal(SIGHUP, SIG_IGN);
    std::unique_ptr<Driver> d = make_terminal_driver();
    if (!d->start()) return 11;
    Framebuffer fb;
    fb.line(0, 0, 639, 479, 9);
    d->pause(0, fb);
    report(rep, '1');
    const int key = d->read_key(fb);
    d->stop();
    return key == 27 ? 0 : 20;
  });
  char step = 0;
  pty.until_step(&step);
  ASSERT_EQ(step, '1');
  pty.go();
  usleep(100 * 1000);
  pty.kill_child(SIGHUP);
  usleep(100 * 1000);
  pty.type("\x1b");
  EXPECT_EQ(pty.until_step(), kLeaveBytes);
  const int status = pty.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace terminal
}  // namespace platform
