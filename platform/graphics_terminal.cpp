// The terminal driver: braille cells in ANSI colours, raw keyboard.
#include "platform/graphics_terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/keys.h"

namespace platform {
namespace terminal {

// ---- Layout ---------------------------------------------------------------

namespace {
constexpr int kMaxCols = kScreenWidth / 2;   // 2 dots a cell across
constexpr int kMaxRows = kScreenHeight / 4;  // 4 dots a cell down
}  // namespace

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

CellGrid encode(const Framebuffer& fb, int cols, int rows, Glyphs glyphs) {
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

int ansi_foreground(uint8_t color) {
  // The EGA order is blue, green, cyan, red, magenta, brown, grey; ANSI's is
  // red, green, yellow, blue, magenta, cyan, white. 8..15 are the bright
  // ones (90..97).
  static const int kSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  return kSgr[color & 15];
}

int ansi_background(uint8_t color) { return ansi_foreground(color) + 10; }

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

// ---- Keys -----------------------------------------------------------------------

namespace {

constexpr int kEsc = 27;

// Code page 437's characters 128..165 (accented letters and a few
// currency signs) as Unicode code points.
constexpr uint16_t kCp437High[] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE,
    0xEC, 0xC4, 0xC5, 0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6,
    0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192, 0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1};

int cp437_of(uint32_t code_point) {
  for (size_t i = 0; i < sizeof kCp437High / sizeof kCp437High[0]; ++i) {
    if (kCp437High[i] == code_point) return static_cast<int>(128 + i);
  }
  return '?';
}

using platform::KeyPress;
using platform::NamedKey;

NamedKey nth_function_key(int n) {  // n = 0 for F1
  return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + n);
}

// The key named by a CSI or SS3 final letter.
KeyPress key_of_final(char f) {
  KeyPress k;
  switch (f) {
    case 'A': k.named = NamedKey::kUp; break;
    case 'B': k.named = NamedKey::kDown; break;
    case 'C': k.named = NamedKey::kRight; break;
    case 'D': k.named = NamedKey::kLeft; break;
    case 'H': k.named = NamedKey::kHome; break;
    case 'F': k.named = NamedKey::kEnd; break;
    case 'P': case 'Q': case 'R': case 'S': k.named = nth_function_key(f - 'P'); break;
    case 'Z': k.named = NamedKey::kTab; k.shift = true; break;
    default: break;
  }
  return k;
}

// The key of "ESC [ n ~".
KeyPress key_of_tilde(int n) {
  KeyPress k;
  switch (n) {
    case 1: case 7: k.named = NamedKey::kHome; break;
    case 2: k.named = NamedKey::kInsert; break;
    case 3: k.named = NamedKey::kDelete; break;
    case 4: case 8: k.named = NamedKey::kEnd; break;
    case 5: k.named = NamedKey::kPageUp; break;
    case 6: k.named = NamedKey::kPageDown; break;
    case 11: case 12: case 13: case 14: case 15: k.named = nth_function_key(n - 11); break;
    case 17: case 18: case 19: case 20: case 21: k.named = nth_function_key(n - 12); break;
    case 23: k.named = NamedKey::kF11; break;
    case 24: k.named = NamedKey::kF12; break;
    default: break;
  }
  return k;
}

KeyPress alt_key(int ch) {
  KeyPress k;
  k.ch = ch;
  k.alt = true;
  return k;
}

}  // namespace

void KeyDecoder::feed(const char* bytes, size_t n) {
  partial_.append(bytes, n);
  decode();
}

void KeyDecoder::timeout() {
  size_t start = 0;
  while (start < partial_.size()) start += decode_one(start, true);
  partial_.clear();
}

int KeyDecoder::next() {
  const int c = codes_.front();
  codes_.pop_front();
  return c;
}

void KeyDecoder::decode() {
  size_t start = 0;
  while (start < partial_.size()) {
    const size_t used = decode_one(start, false);
    if (used == 0) break;
    start += used;
  }
  partial_.erase(0, start);
}

size_t KeyDecoder::decode_one(size_t start, bool final) {
  const size_t avail = partial_.size() - start;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(partial_[start + i]); };
  // Keys the PC keyboard has get the codes the window driver gives them too.
  const auto press = [&](const KeyPress& key) {
    int codes[2];
    const int n = platform::dos_key_codes(key, codes);
    for (int i = 0; i < n; ++i) codes_.push_back(codes[i]);
  };
  const uint8_t b = byte(0);

  if (b != kEsc) {
    if (b < 0x80) {
      if (b == 3) {
        codes_.push_back(kEsc);  // Ctrl-C ends the run, as ESC does
      } else if (b == 127) {
        codes_.push_back(8);  // Backspace
      } else {
        codes_.push_back(b);
      }
      return 1;
    }
    // One UTF-8 character, one key.
    size_t len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (len == 0 || b > 0xF4) {
      codes_.push_back('?');
      return 1;
    }
    uint32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < len; ++i) {
      if (i >= avail) {
        if (!final) return 0;
        codes_.push_back('?');
        return avail;
      }
      if ((byte(i) & 0xC0) != 0x80) {
        codes_.push_back('?');
        return i;
      }
      cp = (cp << 6) | (byte(i) & 0x3F);
    }
    codes_.push_back(cp437_of(cp));
    return len;
  }

  // ESC: alone, Alt+key, or the start of a sequence.
  if (avail < 2) {
    if (!final) return 0;
    codes_.push_back(kEsc);
    return 1;
  }
  const uint8_t second = byte(1);
  if (second == '[' || second == 'O') {
    size_t i = 2;
    if (second == '[' && avail > 2 && byte(2) == '[') {
      // The Linux console's F1..F5: ESC [ [ A..E.
      if (avail < 4) {
        if (!final) return 0;
        return avail;  // unfinished: dropped
      }
      const uint8_t f = byte(3);
      if (f >= 'A' && f <= 'E') {
        KeyPress k;
        k.named = nth_function_key(f - 'A');
        press(k);
      }
      return 4;
    }
    // Parameters (digits and ';'), then one final byte 0x40..0x7E.
    int first_param = -1;
    while (i < avail && byte(i) >= 0x20 && byte(i) <= 0x3F) {
      const uint8_t p = byte(i);
      if (p >= '0' && p <= '9') {
        if (first_param < 0) first_param = 0;
        if (first_param < 10000) first_param = first_param * 10 + (p - '0');
      } else if (first_param < 0) {
        first_param = 0;
      } else if (p == ';') {
        // Later parameters (modifiers) do not change the key.
        while (i + 1 < avail && byte(i + 1) >= 0x20 && byte(i + 1) <= 0x3F) ++i;
      }
      ++i;
    }
    if (i >= avail) {
      if (!final) return 0;
      if (avail == 2) {
        // ESC [ or ESC O and nothing more: Alt+[ (0, then the key's scan
        // code 26) or Alt+O.
        if (second == '[') {
          codes_.push_back(0);
          codes_.push_back(26);
        } else {
          press(alt_key('o'));
        }
        return 2;
      }
      return avail;  // an unfinished sequence is dropped
    }
    const uint8_t f = byte(i);
    if (f < 0x40 || f > 0x7E) return i;  // malformed: dropped up to the odd byte
    press(f == '~' ? key_of_tilde(first_param) : key_of_final(static_cast<char>(f)));
    return i + 1;
  }
  if ((second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z')) {
    press(alt_key(second | 0x20));
    return 2;
  }
  if (second >= '0' && second <= '9') {
    press(alt_key(second));
    return 2;
  }
  codes_.push_back(kEsc);  // ESC then some other key: both on their own
  return 1;
}

std::vector<int> decode_keys(const std::string& bytes) {
  KeyDecoder d;
  d.feed(bytes.data(), bytes.size());
  d.timeout();
  std::vector<int> codes;
  while (d.has_key()) codes.push_back(d.next());
  return codes;
}

}  // namespace terminal

// ---- The driver -------------------------------------------------------------------

namespace {

using terminal::CellGrid;
using terminal::Layout;

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

// How long an ESC waits for the rest of a sequence before it counts as the
// ESC key. Sequences from a key arrive together even over a slow link;
// 40 ms is well below what a person notices.
constexpr int64_t kEscTimeoutMs = 40;

// The alternate screen with the cursor hidden (the first picture clears it).
const char kEnter[] = "\x1b[?1049h\x1b[?25l";
// Back: colours reset, cursor shown, the main screen as it was.
const char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// What the signal handlers need, kept where they can reach it. Only one
// terminal session exists at a time.
struct termios g_saved;                   // the settings found at start
struct termios g_raw;                     // the settings used while running
volatile sig_atomic_t g_session = 0;      // between start() and stop()
volatile sig_atomic_t g_raw_on = 0;       // raw mode and alternate screen on
volatile sig_atomic_t g_resized = 0;      // SIGWINCH seen
volatile sig_atomic_t g_repaint = 0;      // screen content unknown

const int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                             SIGBUS, SIGFPE,  SIGILL, SIGABRT};
constexpr size_t kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction g_old_fatal[kFatalCount];
struct sigaction g_old_winch, g_old_tstp, g_old_cont;

void write_all_raw(const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(kOut, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd p = {kOut, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal is gone; nothing more to do
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: write() and tcsetattr() only.
void leave_raw() {
  if (!g_raw_on) return;
  g_raw_on = 0;
  write_all_raw(kLeave, sizeof kLeave - 1);
  tcsetattr(kIn, TCSADRAIN, &g_saved);
}

void enter_raw() {
  if (g_raw_on) return;
  tcsetattr(kIn, TCSADRAIN, &g_raw);
  write_all_raw(kEnter, sizeof kEnter - 1);
  g_raw_on = 1;
  g_repaint = 1;
}

void on_fatal(int sig) {
  const int saved_errno = errno;
  leave_raw();
  // Then whatever was there before us: die of the same signal by default,
  // or the earlier handler (a sanitizer's report, say). The signal raised
  // here is delivered as soon as this handler returns; a fault simply
  // happens again.
  for (size_t i = 0; i < kFatalCount; ++i) {
    if (kFatalSignals[i] == sig) sigaction(sig, &g_old_fatal[i], nullptr);
  }
  raise(sig);
  errno = saved_errno;
}

void on_winch(int) { g_resized = 1; }

void on_tstp(int) {
  const int saved_errno = errno;
  leave_raw();
  // Stop as without us; SIGCONT brings the session back.
  struct sigaction dfl, ours;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  if (g_session) enter_raw();
  errno = saved_errno;
}

void on_cont(int) {
  const int saved_errno = errno;
  // The shell may have set its own terminal modes while we were stopped.
  if (g_session) {
    g_raw_on = 0;
    enter_raw();
  }
  errno = saved_errno;
}

void at_exit_guard() {
  if (g_session) {
    leave_raw();
    g_session = 0;
  }
}

void install(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a resize wakes a waiting poll()
  sigaction(sig, &sa, old);
}

int64_t now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Layout current_layout() {
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (ioctl(kOut, TIOCGWINSZ, &ws) != 0) return terminal::fit_layout(0, 0);
  return terminal::fit_layout(ws.ws_col, ws.ws_row);
}

class TerminalDriver : public Driver {
 public:
  ~TerminalDriver() override { stop(); }

  bool start() override {
    if (g_session) return false;  // one terminal session at a time
    if (!isatty(kIn) || !isatty(kOut)) return false;
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
    // The Linux console's fonts have the block characters but no braille.
    glyphs_ = term != nullptr && std::strcmp(term, "linux") == 0 ? terminal::Glyphs::kHalfBlocks
                                                                 : terminal::Glyphs::kBraille;
    if (tcgetattr(kIn, &g_saved) != 0) return false;

    g_raw = g_saved;
    // No echo, no line editing, no signals from keys (Ctrl-C, Ctrl-Z and
    // Ctrl-\ arrive as bytes), no flow control (Ctrl-Q and Ctrl-S arrive
    // too), Enter as CR, 8-bit bytes.
    g_raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    g_raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT |
                                            INPCK | PARMRK);
    g_raw.c_cflag |= CS8;
    g_raw.c_cc[VMIN] = 1;
    g_raw.c_cc[VTIME] = 0;

    static bool guard_registered = false;
    if (!guard_registered) {
      std::atexit(at_exit_guard);
      guard_registered = true;
    }
    for (size_t i = 0; i < kFatalCount; ++i) {
      // A signal ignored before (SIGHUP under nohup, say) stays ignored.
      sigaction(kFatalSignals[i], nullptr, &g_old_fatal[i]);
      if (g_old_fatal[i].sa_handler != SIG_IGN) install(kFatalSignals[i], on_fatal, nullptr);
    }
    install(SIGWINCH, on_winch, &g_old_winch);
    install(SIGTSTP, on_tstp, &g_old_tstp);
    install(SIGCONT, on_cont, &g_old_cont);

    g_session = 1;
    g_resized = 0;
    enter_raw();
    layout_ = current_layout();
    shown_valid_ = false;
    last_ = nullptr;
    eof_ = false;
    active_ = true;
    return true;
  }

  void stop() override {
    if (!active_) return;
    active_ = false;
    leave_raw();
    g_session = 0;
    for (size_t i = 0; i < kFatalCount; ++i) sigaction(kFatalSignals[i], &g_old_fatal[i], nullptr);
    sigaction(SIGWINCH, &g_old_winch, nullptr);
    sigaction(SIGTSTP, &g_old_tstp, nullptr);
    sigaction(SIGCONT, &g_old_cont, nullptr);
  }

  bool key_waiting() override {
    // Reads what has arrived, never shows (the figure is erased now).
    collect(now_ms(), false, false);
    return eof_ || keys_.has_key();
  }

  int read_key(const Framebuffer& screen) override {
    if (!keys_.has_key() && !eof_) {
      last_ = &screen;
      show(screen);
      collect(-1, true, false);
    }
    if (keys_.has_key()) return keys_.next();
    return 27;  // the terminal is gone: end the run as ESC does
  }

  void pause(uint16_t ms, const Framebuffer& screen) override {
    last_ = &screen;
    show(screen);
    collect(now_ms() + ms, true, true);
  }

 private:
  // Encodes `screen` and sends what changed since the last picture, in one
  // write; all of it after a resize or when the screen content is unknown.
  void show(const Framebuffer& screen) {
    bool full = !shown_valid_ || g_repaint;
    if (g_resized) {
      // The terminal may have moved or cut what it showed: all of it again.
      g_resized = 0;
      layout_ = current_layout();
      full = true;
    }
    g_repaint = 0;
    CellGrid grid = terminal::encode(screen, layout_.cols, layout_.rows, glyphs_);
    const std::string bytes = full ? terminal::full_paint_bytes(grid, layout_)
                                   : terminal::repaint_bytes(shown_, grid, layout_);
    if (!bytes.empty()) write_all_raw(bytes.data(), bytes.size());
    shown_ = std::move(grid);
    shown_valid_ = true;
  }

  // Reads key bytes until `deadline` (monotonic ms; -1: until a key comes).
  // An ESC that arrived last is given its time to become a sequence, also
  // past the deadline. With `quit_only`, only a key that ends the run (ESC,
  // or an extended key) ends the wait before the deadline. With
  // `may_show`, a resized or disturbed terminal is repainted at once.
  void collect(int64_t deadline, bool may_show, bool quit_only) {
    for (;;) {
      if (may_show && last_ != nullptr && (g_resized || g_repaint)) show(*last_);
      if (eof_) return;
      if (keys_.has_key() && (!quit_only || keys_.peek() == 27 || keys_.peek() == 0)) return;
      int64_t now = now_ms();
      int64_t until = deadline;
      if (keys_.pending()) {
        const int64_t esc_end = last_byte_ms_ + kEscTimeoutMs;
        if (now >= esc_end) {
          keys_.timeout();
          continue;
        }
        if (until < 0 || until > esc_end || now >= until) until = esc_end;
      } else if (deadline >= 0 && now >= deadline) {
        return;
      }
      struct pollfd p = {kIn, POLLIN, 0};
      const int timeout = until < 0 ? -1 : static_cast<int>(std::min<int64_t>(until - now, 60000));
      const int r = poll(&p, 1, timeout);
      if (r < 0) {
        if (errno == EINTR) continue;
        eof_ = true;
        return;
      }
      if (r == 0) continue;
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[256];
        const ssize_t n = read(kIn, buf, sizeof buf);
        if (n > 0) {
          last_byte_ms_ = now_ms();
          keys_.feed(buf, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          eof_ = true;  // hung up: the run ends as with ESC
        }
      } else if (p.revents & POLLNVAL) {
        eof_ = true;
      }
    }
  }

  bool active_ = false;
  terminal::Glyphs glyphs_ = terminal::Glyphs::kBraille;
  Layout layout_;
  CellGrid shown_;
  bool shown_valid_ = false;
  const Framebuffer* last_ = nullptr;  // the picture to repaint while waiting
  terminal::KeyDecoder keys_;
  int64_t last_byte_ms_ = 0;
  bool eof_ = false;
};

}  // namespace

std::unique_ptr<Driver> make_terminal_driver() { return std::make_unique<TerminalDriver>(); }

}  // namespace platform
