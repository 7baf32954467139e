// Sixel encoding: one pass over each band of six rows, then one run-length
// coded line per colour present in the band.
#include "image/sixel.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr int kColors = 16;
constexpr int kBandRows = 6;

// Writes `value` (>= 0) in decimal at `p`; returns the end.
char* put_number(char* p, int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

// `count` (>= 1) copies of one sixel; "!count<sixel>" once that is shorter.
char* put_run(char* p, int count, char sixel) {
  if (count >= 4) {
    *p++ = '!';
    p = put_number(p, count);
    *p++ = sixel;
  } else {
    while (count-- > 0) *p++ = sixel;
  }
  return p;
}

// Selects colour `c`, defining it first when the stream has not defined it
// yet.
char* put_color(char* p, int c, const std::array<uint32_t, 16>& palette, uint32_t& defined) {
  *p++ = '#';
  p = put_number(p, c);
  if ((defined & (1u << c)) == 0) {
    defined |= 1u << c;
    const uint32_t rgb = palette[static_cast<size_t>(c)];
    *p++ = ';';
    *p++ = '2';
    for (int shift = 16; shift >= 0; shift -= 8) {
      *p++ = ';';
      p = put_number(p, sixel_percent((rgb >> shift) & 0xFF));
    }
  }
  return p;
}

// Set bits in `count` bytes.
int count_bits(const uint8_t* line, int count) {
  int total = 0, x = 0;
  for (; x + 8 <= count; x += 8) {
    uint64_t word;
    std::memcpy(&word, line + x, sizeof word);
    total += __builtin_popcountll(word);
  }
  for (; x < count; ++x) total += __builtin_popcount(line[x]);
  return total;
}

}  // namespace

int nearest_source(int i, int out_size, int in_size) {
  const int64_t centre2 = 2 * static_cast<int64_t>(i) + 1;  // in half steps
  return static_cast<int>(centre2 * in_size / (2 * static_cast<int64_t>(out_size)));
}

int sixel_percent(uint32_t channel) { return static_cast<int>((channel * 100 + 127) / 255); }

void SixelEncoder::encode(const IndexedImage& image, const std::array<uint32_t, 16>& palette,
                          int out_width, int out_height, std::string& out) {
  out.clear();
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 || out_width <= 0 ||
      out_height <= 0) {
    return;
  }
  const int w = out_width;
  column_source_.resize(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x)
    column_source_[static_cast<size_t>(x)] = nearest_source(x, w, image.width);
  sixels_.assign(static_cast<size_t>(kColors) * static_cast<size_t>(w), 0);

  // The most one band can take: a colour selection with its definition
  // ("#15;2;100;100;100", 17 bytes) and '$' for each colour, at most one
  // byte per column for each colour (a run is coded only where that is
  // shorter), and the '-'.
  const size_t band_bound = static_cast<size_t>(kColors) * (static_cast<size_t>(w) + 24) + 1;
  char header[64];
  char* h = header;
  const char intro[] = "\x1bP9;1q\"1;1;";  // 1:1 pixels, unset pixels left alone
  std::memcpy(h, intro, sizeof intro - 1);
  h += sizeof intro - 1;
  h = put_number(h, w);
  *h++ = ';';
  h = put_number(h, out_height);
  out.append(header, static_cast<size_t>(h - header));

  // Every colour of the picture is defined before the first band: xterm
  // (VT340 mode) draws a colour defined in the middle of a band with the
  // register's old value.
  bool seen[kColors] = {};
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels + static_cast<size_t>(y) * image.stride;
    for (int x = 0; x < image.width; ++x) seen[row[x] & 0x0F] = true;
  }
  uint32_t defined = 0;  // colours whose registers the stream has set
  for (int c = 0; c < kColors; ++c) {
    if (!seen[c]) continue;
    char definition[32];
    char* d = put_color(definition, c, palette, defined);
    out.append(definition, static_cast<size_t>(d - definition));
  }
  for (int top = 0; top < out_height; top += kBandRows) {
    const int rows = std::min(kBandRows, out_height - top);
    const uint8_t* src[kBandRows];
    for (int k = 0; k < rows; ++k) {
      const int sy = nearest_source(top + k, out_height, image.height);
      src[k] = image.pixels + static_cast<size_t>(sy) * image.stride;
    }

    // Gather each colour's sixels across the band.
    uint8_t* lines = sixels_.data();
    uint32_t present = 0;
    for (int x = 0; x < w; ++x) {
      const int sx = column_source_[static_cast<size_t>(x)];
      for (int k = 0; k < rows; ++k) {
        const int c = src[k][sx] & 0x0F;
        lines[static_cast<size_t>(c) * static_cast<size_t>(w) + static_cast<size_t>(x)] |=
            static_cast<uint8_t>(1u << k);
        present |= 1u << c;
      }
    }

    // Fill the band with its most frequent colour, then draw the others.
    int fill = 0, fill_count = -1;
    for (int c = 0; c < kColors; ++c) {
      if ((present & (1u << c)) == 0) continue;
      const int n = count_bits(lines + static_cast<size_t>(c) * static_cast<size_t>(w), w);
      if (n > fill_count) {
        fill = c;
        fill_count = n;
      }
    }
    const size_t start = out.size();
    out.resize(start + band_bound);
    char* p = &out[start];
    p = put_color(p, fill, palette, defined);
    p = put_run(p, w, static_cast<char>('?' + (1 << rows) - 1));
    for (int c = 0; c < kColors; ++c) {
      if ((present & (1u << c)) == 0) continue;
      uint8_t* line = lines + static_cast<size_t>(c) * static_cast<size_t>(w);
      if (c != fill) {
        *p++ = '$';
        p = put_color(p, c, palette, defined);
        int end = w;
        while (line[end - 1] == 0) --end;  // the colour is present, so end > 0
        for (int x = 0; x < end;) {
          const uint8_t v = line[x];
          int run = 1;
          while (x + run < end && line[x + run] == v) ++run;
          p = put_run(p, run, static_cast<char>('?' + v));
          x += run;
        }
      }
      std::memset(line, 0, static_cast<size_t>(w));
    }
    if (top + kBandRows < out_height) *p++ = '-';
    out.resize(static_cast<size_t>(p - out.data()));
  }
  out.append("\x1b\\");
}

}  // namespace platform
