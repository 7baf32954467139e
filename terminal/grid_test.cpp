#include "terminal/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/pc_text.h"
#include "terminal/paint.h"

namespace platform {
namespace terminal {
namespace {

// ---- Layout ---------------------------------------------------------------

TEST(TerminalLayout, KnownSizes) {
  struct Case {
    int term_cols, term_rows, cols, rows, origin_col, origin_row;
  };
  const Case cases[] = {
      {80, 24, 64, 24, 8, 0},        // the classic terminal: 128 x 96 dots
      {0, 0, 64, 24, 8, 0},          // size unknown: taken as 80 x 24
      {200, 50, 133, 50, 33, 0},     // wide: limited by the height
      {40, 50, 40, 15, 0, 17},       // tall: limited by the width
      {400, 200, 320, 120, 40, 40},  // never more dots than pixels
      {2, 5, 0, 0, 0, 0},            // too narrow for any picture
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
      // Moves and colours chosen by cost.
      {"neighbours of two colours: one colour, then back along the row for the other",
       {},
       {{{0, 0}, {0x01, 4}}, {{1, 0}, {0x01, 14}}, {{2, 0}, {0x01, 4}}, {{3, 0}, {0x01, 14}}},
       "\x1b[1;9H\x1b[31m\xe2\xa0\x81\x1b[C\xe2\xa0\x81\x1b[93m\xe2\xa0\x81\b\b\b\xe2\xa0\x81"},
      {"the next row by a move down and backspaces",
       {},
       {{{20, 0}, {0x01, 4}}, {{18, 1}, {0x01, 4}}},
       "\x1b[1;29H\x1b[31m\xe2\xa0\x81\x1b[B\b\b\b\xe2\xa0\x81"},
      {"far back in the next row: the cursor position",
       {},
       {{{60, 3}, {0x01, 4}}, {{10, 4}, {0x01, 4}}},
       "\x1b[4;69H\x1b[31m\xe2\xa0\x81\x1b[5;19H\xe2\xa0\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repaint_bytes(grid_with(64, 24, c.before), grid_with(64, 24, c.after), l), c.want);
  }
}

// A glyph in the terminal's last column leaves the cursor there with a wrap
// pending, which terminals resolve differently: the next cell is reached by
// a cursor position, never by a relative move. Column 1 is given as the
// row alone.
TEST(TerminalRepaint, AfterTheLastColumnTheCursorIsPlacedAgain) {
  const Layout l = fit_layout(40, 50);  // 40 x 15 cells from row 18, column 1
  ASSERT_EQ(l.origin_col + l.cols, l.term_cols);
  CellGrid after(l.cols, l.rows);
  after.cells[39] = {0x01, 4};
  after.cells[static_cast<size_t>(l.cols)] = {0x01, 4};
  EXPECT_EQ(repaint_bytes(CellGrid(l.cols, l.rows), after, l),
            "\x1b[18;40H\x1b[31m\xe2\xa0\x81\x1b[19H\xe2\xa0\x81");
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
// position, column, moves up, down, forward and back, backspace, colours,
// clear, spaces, braille and block characters. It keeps what each cell
// looks like: the glyph, the foreground colour where the glyph shows one and
// the background where it shows. It is strict where terminals differ: a
// move past an edge, or any move but a cursor position while a wrap is
// pending (after a glyph in the last column), fails the test.
struct FakeTerminal {
  int cols, rows;
  std::vector<std::string> text;  // one UTF-8 glyph per cell
  std::vector<int> fg, bg;        // -1 where not visible
  int row = 0, col = 0, color = 39, back = 49;
  bool wrap_pending = false;
  bool in_frame = false;  // between the marks of synchronized output
  int frames_begun = 0, frames_ended = 0;

  FakeTerminal(int c, int r) : cols(c), rows(r), text(c * r, " "), fg(c * r, -1), bg(c * r, 49) {}

  void run(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == '\b') {
        ASSERT_FALSE(wrap_pending) << "backspace with a wrap pending";
        ASSERT_GT(col, 0) << "backspace in the first column";
        --col;
        ++i;
        continue;
      }
      if (s[i] == '\x1b') {
        ASSERT_EQ(s[i + 1], '[');
        if (s.compare(i, 8, "\x1b[?2026h") == 0 || s.compare(i, 8, "\x1b[?2026l") == 0) {
          in_frame = s[i + 7] == 'h';
          ++(in_frame ? frames_begun : frames_ended);
          i += 8;
          continue;
        }
        size_t j = i + 2;
        std::vector<int> params(1, 0);
        bool any = false;
        while (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';') {
          if (s[j] == ';') params.push_back(0);
          else params.back() = params.back() * 10 + (s[j] - '0'), any = true;
          ++j;
        }
        const char f = s[j];
        const int n = any ? params[0] : 1;
        if (f != 'H' && f != 'm' && f != 'J') {
          ASSERT_FALSE(wrap_pending) << "a relative move with a wrap pending: " << f;
        }
        if (f == 'H') {
          row = std::max(params[0], 1) - 1;
          col = params.size() > 1 ? std::max(params[1], 1) - 1 : 0;
          wrap_pending = false;
        } else if (f == 'C') {
          col += n;
        } else if (f == 'D') {
          col -= n;
        } else if (f == 'B') {
          row += n;
        } else if (f == 'A') {
          row -= n;
        } else if (f == 'G') {
          col = std::max(params[0], 1) - 1;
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
        ASSERT_TRUE(col >= 0 && col < cols && row >= 0 && row < rows)
            << "moved off the screen to " << row << "," << col;
        i = j + 1;
        continue;
      }
      ASSERT_GE(static_cast<unsigned char>(s[i]), 0x20) << "control byte " << int(s[i]);
      const size_t len = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : 3;
      ASSERT_FALSE(wrap_pending) << "a glyph that would wrap to the next line";
      ASSERT_LT(col, cols);
      ASSERT_LT(row, rows);
      const std::string glyph = s.substr(i, len);
      const size_t at = static_cast<size_t>(row) * cols + col;
      text[at] = glyph;
      fg[at] = glyph == " " ? -1 : color;
      bg[at] = glyph == "\xe2\x96\x88" ? -1 : back;
      if (col + 1 < cols) {
        ++col;
      } else {
        wrap_pending = true;
      }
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

// The next frame of a moving figure: runs of cells along its lines change
// their dots, some of them their colour too (among a few colours, as where
// rings of several colours cross), some go blank and some light up.
CellGrid next_frame(std::mt19937& rng, const CellGrid& now) {
  CellGrid next = now;
  const int runs = 1 + static_cast<int>(rng() % 40);
  for (int k = 0; k < runs; ++k) {
    const int row = static_cast<int>(rng() % now.rows), length = 1 + static_cast<int>(rng() % 12);
    int col = static_cast<int>(rng() % now.cols);
    for (int i = 0; i < length && col < now.cols; ++i, col += 1 + static_cast<int>(rng() % 3)) {
      Cell& c = next.cells[static_cast<size_t>(row) * now.cols + col];
      switch (rng() % 5) {
        case 0: c = Cell{}; break;
        case 1: c = random_cell(rng, now.glyphs); break;
        default:
          if (c.dots == 0) {
            c = random_cell(rng, now.glyphs);
          } else if (now.glyphs == Glyphs::kBraille) {
            c.dots = static_cast<uint8_t>(1 + rng() % 255);
          } else {
            c = random_cell(rng, now.glyphs);
          }
      }
    }
  }
  return next;
}

// Frame after frame, the terminal that receives the changes shows what a
// terminal given each frame whole shows: the glyph, colour and background
// of every cell, over long random sequences, on layouts where the picture
// touches the right edge and the bottom row, in braille and half blocks.
// Each frame comes wrapped in synchronized output, and the background is
// black between frames.
TEST(TerminalRepaint, FrameSequencesShowWhatAFullRepaintShows) {
  const int sizes[][2] = {{50, 17}, {40, 50}, {80, 24}, {200, 60}, {9, 3}};
  for (Glyphs glyphs : {Glyphs::kBraille, Glyphs::kHalfBlocks}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(glyphs == Glyphs::kBraille ? "braille " : "half blocks ") +
                   std::to_string(size[0]) + "x" + std::to_string(size[1]));
      std::mt19937 rng(static_cast<unsigned>(size[0] * 1000 + size[1]));
      const Layout l = fit_layout(size[0], size[1]);
      CellGrid shown(l.cols, l.rows, glyphs);
      for (size_t i = 0; i < shown.cells.size(); ++i) {
        if (rng() % 4 == 0) shown.cells[i] = random_cell(rng, glyphs);
      }
      FakeTerminal step(l.term_cols, l.term_rows);
      step.run(frame_bytes(full_paint_bytes(shown, l)));
      int written = 1;
      for (int frame = 0; frame < 60; ++frame) {
        const CellGrid next = next_frame(rng, shown);
        const std::string bytes = frame_bytes(repaint_bytes(shown, next, l));
        step.run(bytes);
        written += !bytes.empty();
        FakeTerminal fresh(l.term_cols, l.term_rows);
        fresh.run(full_paint_bytes(next, l));
        ASSERT_EQ(step.text, fresh.text) << "frame " << frame;
        ASSERT_EQ(step.fg, fresh.fg) << "frame " << frame;
        ASSERT_EQ(step.bg, fresh.bg) << "frame " << frame;
        ASSERT_EQ(step.back, 40) << "frame " << frame;
        ASSERT_FALSE(step.in_frame);
        shown = next;
      }
      EXPECT_EQ(step.frames_begun, written);
      EXPECT_EQ(step.frames_ended, written);
    }
  }
}

// The same through the cell painter, from pictures of a turning star of
// lines in several colours: the terminal shows the cells the painter
// encodes, colours kept from frame to frame as it keeps them.
TEST(TerminalRepaint, ThePainterShowsItsCellsFrameAfterFrame) {
  for (Glyphs glyphs : {Glyphs::kBraille, Glyphs::kHalfBlocks}) {
    SCOPED_TRACE(glyphs == Glyphs::kBraille ? "braille" : "half blocks");
    const Layout l = fit_layout(120, 40);
    const std::unique_ptr<Painter> painter = make_cell_painter(glyphs, 120, 40);
    FakeTerminal step(l.term_cols, l.term_rows);
    CellGrid kept;
    for (int frame = 0; frame < 40; ++frame) {
      Framebuffer fb;
      for (int k = 0; k < 24; ++k) {
        const double a = frame * 0.02 + k * 0.2617993877991494;
        fb.line(320, 240, 320 + static_cast<int>(230 * std::cos(a)),
                240 + static_cast<int>(230 * std::sin(a)), static_cast<uint8_t>(1 + k % 15));
      }
      step.run(frame_bytes(painter->paint(fb)));
      kept = encode(fb, l.cols, l.rows, glyphs, frame == 0 ? nullptr : &kept);
      FakeTerminal fresh(l.term_cols, l.term_rows);
      fresh.run(full_paint_bytes(kept, l));
      ASSERT_EQ(step.text, fresh.text) << "frame " << frame;
      ASSERT_EQ(step.fg, fresh.fg) << "frame " << frame;
      ASSERT_EQ(step.bg, fresh.bg) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace terminal
}  // namespace platform
