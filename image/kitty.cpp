// The kitty graphics protocol: base64, chunking, double-buffered frames.
#include "image/kitty.h"

#include <algorithm>

#if WEFT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace platform {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Raw bytes per full chunk: 4096 base64 bytes encode 3072.
constexpr size_t kChunkRaw = kKittyChunkBytes / 4 * 3;

}  // namespace

void base64_append(const uint8_t* data, size_t size, std::string& out) {
  const size_t start = out.size();
  // Grows `out` once by four characters per started group of three bytes, then writes through a
  // pointer; for example, 4 bytes take (4 + 2) / 3 * 4 = 8 characters.
  out.resize(start + (size + 2) / 3 * 4);
  char* p = &out[start];
  size_t i = 0;
  // Each full group of three bytes becomes one 24-bit value, split high to low into four 6-bit
  // alphabet indices.
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = static_cast<uint32_t>(data[i]) << 16 |
                       static_cast<uint32_t>(data[i + 1]) << 8 | data[i + 2];
    p[0] = kBase64[v >> 18];
    p[1] = kBase64[(v >> 12) & 63];
    p[2] = kBase64[(v >> 6) & 63];
    p[3] = kBase64[v & 63];
    p += 4;
  }
  // One or two bytes are left: the missing bytes count as zero and '=' stands for each absent
  // output character, so "f" gives "Zg==".
  if (i < size) {
    const bool two = i + 1 < size;
    const uint32_t v =
        static_cast<uint32_t>(data[i]) << 16 | (two ? static_cast<uint32_t>(data[i + 1]) << 8 : 0u);
    p[0] = kBase64[v >> 18];
    p[1] = kBase64[(v >> 12) & 63];
    p[2] = two ? kBase64[(v >> 6) & 63] : '=';
    p[3] = '=';
  }
}

void kitty_append_command(const std::string& control, const uint8_t* data, size_t size,
                          std::string& out) {
  // The first chunk's q=..., repeated on the later ones.
  std::string quiet;
  // Walks the comma-separated keys (a missing comma is clamped to the end); a later q= overwrites
  // an earlier one.
  for (size_t at = 0; at < control.size();) {
    const size_t comma = std::min(control.find(',', at), control.size());
    if (control.compare(at, 2, "q=") == 0) quiet = "," + control.substr(at, comma - at);
    at = comma + 1;
  }
  size_t done = 0;
  bool first = true;
  // A do-while, so an empty payload still yields one command, with no ';'. Since 3072 is a
  // multiple of 3, every chunk but the last is exactly 4096 characters with no padding; 6145 bytes
  // go as 3072, 3072 and 1.
  do {
    const size_t n = std::min(kChunkRaw, size - done);
    const bool last = done + n == size;
    out += "\x1b_G";
    if (first) {
      out += control;
      if (!last) out += ",m=1";
    } else {
      // Later chunks start with m, so the saved quiet key, which carries its own leading comma,
      // follows it.
      out += last ? "m=0" : "m=1";
      out += quiet;
    }
    if (n > 0) {
      out += ';';
      base64_append(data + done, n, out);
    }
    out += "\x1b\\";
    done += n;
    first = false;
  } while (done < size);
}

std::string kitty_delete_command(uint32_t image_id) {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(image_id) + ",q=2\x1b\\";
}

bool KittyEncoder::compression_available() { return WEFT_HAVE_ZLIB != 0; }

void KittyEncoder::encode(const IndexedImage& image, const std::array<uint32_t, 16>& palette,
                          int out_width, int out_height, int cols, int rows, std::string& out) {
  // Cleared before the checks, so bad input leaves `out` empty and the frame ids untouched.
  out.clear();
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 || out_width <= 0 ||
      out_height <= 0) {
    return;
  }
  // The 16 colours as 3 bytes each, so a pixel is one copy.
  uint8_t rgb_of[16][3];
  for (size_t c = 0; c < 16; ++c) {
    rgb_of[c][0] = static_cast<uint8_t>(palette[c] >> 16);
    rgb_of[c][1] = static_cast<uint8_t>(palette[c] >> 8);
    rgb_of[c][2] = static_cast<uint8_t>(palette[c]);
  }
  // The column mapping is computed once per frame and reused for every output row.
  columns_.resize(static_cast<size_t>(out_width));
  for (int x = 0; x < out_width; ++x) {
    columns_[static_cast<size_t>(x)] = nearest_source(x, out_width, image.width);
  }
  rgb_.resize(static_cast<size_t>(out_width) * static_cast<size_t>(out_height) * 3);
  uint8_t* p = rgb_.data();
  for (int y = 0; y < out_height; ++y) {
    const uint8_t* row =
        image.pixels +
        static_cast<size_t>(nearest_source(y, out_height, image.height)) * image.stride;
    for (int x = 0; x < out_width; ++x) {
      // Masking to the low four bits keeps any index inside the 16-entry table.
      const uint8_t* rgb = rgb_of[row[columns_[static_cast<size_t>(x)]] & 0x0F];
      p[0] = rgb[0];
      p[1] = rgb[1];
      p[2] = rgb[2];
      p += 3;
    }
  }

  const uint32_t previous = shown_id_;
  // Alternates the two ids: with first id 40, frames get 40, 41, 40. After clear(), previous is 0,
  // so the next frame starts at first_id_.
  shown_id_ = previous == first_id_ ? first_id_ + 1 : first_id_;
  control_ = "a=T,f=24,s=" + std::to_string(out_width) + ",v=" + std::to_string(out_height) +
             ",i=" + std::to_string(shown_id_) + ",p=1,C=1,q=2";
  if (cols > 0) control_ += ",c=" + std::to_string(cols);
  if (rows > 0) control_ += ",r=" + std::to_string(rows);
  const uint8_t* payload = rgb_.data();
  size_t payload_size = rgb_.size();
#if WEFT_HAVE_ZLIB
  // If compress2 fails, the raw pixels go out without o=z; on success packed_size holds the real
  // compressed length.
  if (compress_) {
    uLongf packed_size = compressBound(static_cast<uLong>(rgb_.size()));
    packed_.resize(packed_size);
    if (compress2(packed_.data(), &packed_size, rgb_.data(), static_cast<uLong>(rgb_.size()),
                  Z_BEST_SPEED) == Z_OK) {
      control_ += ",o=z";
      payload = packed_.data();
      payload_size = packed_size;
    }
  }
#endif
  kitty_append_command(control_, payload, payload_size, out);
  // The delete follows the new picture, so the old one stays up until the new one is shown.
  if (previous != 0) out += kitty_delete_command(previous);
}

std::string KittyEncoder::clear() {
  // Resetting shown_id_ means the next encode sends no delete.
  if (shown_id_ == 0) return {};
  const std::string command = kitty_delete_command(shown_id_);
  shown_id_ = 0;
  return command;
}

}  // namespace platform
