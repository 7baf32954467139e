// The sixel and kitty painters: placing, scaling, and sending only frames
// that changed.
#include "terminal/image_paint.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pc_text.h"
#include "image/kitty.h"
#include "image/sixel.h"

namespace platform {
namespace terminal {

namespace {

// The first picture: colours reset to black on the default, screen cleared.
const char kClear[] = "\x1b[0;40m\x1b[2J";

// The kitty painter's two image ids (see KittyEncoder).
constexpr uint32_t kKittyFirstId = 7301;

// How many of `cells` cells, which cover `pixels` pixels together, a length
// of `length` pixels takes (rounded up).
int64_t cells_for(int64_t length, int64_t cells, int64_t pixels) {
  return (length * cells + pixels - 1) / pixels;
}

class ImagePainter : public Painter {
 public:
  ImagePainter(bool sixel, int cols, int rows, int px_width, int px_height)
      : sixel_(sixel), kitty_(kKittyFirstId) {
    resize_area(cols, rows, px_width, px_height);
  }

  void resize(int term_cols, int term_rows) override { resize_area(term_cols, term_rows, 0, 0); }

  void resize_area(int term_cols, int term_rows, int px_width, int px_height) override {
    cols_ = term_cols;
    rows_ = term_rows;
    px_width_ = px_width;
    px_height_ = px_height;
    known_ = false;
  }

  void forget() override { known_ = false; }

  bool picture_size(int& width, int& height) const override {
    return picture_area(sixel_, cols_, rows_, px_width_, px_height_, width, height);
  }

  std::string paint(const Framebuffer& screen) override {
    const ImagePlace place =
        image_place(sixel_, screen.width(), screen.height(), cols_, rows_, px_width_, px_height_);
    const bool same = known_ && place == shown_place_ && shown_width_ == screen.width() &&
                      shown_.size() == screen.pixel_count() &&
                      std::memcmp(shown_.data(), screen.data(), shown_.size()) == 0;
    if (same) return {};

    std::string out;
    if (!known_) out = kClear;
    if (place.width > 0 && place.height > 0) {
      const IndexedImage image{screen.data(), screen.width(), screen.height(),
                               static_cast<size_t>(screen.width())};
      out += "\x1b[" + std::to_string(place.row + 1) + ";" + std::to_string(place.col + 1) + "H";
      if (sixel_) {
        sixel_encoder_.encode(image, kPalette, place.width, place.height, stream_);
      } else {
        kitty_.encode(image, kPalette, place.width, place.height, 0, 0, stream_);
      }
      out += stream_;
    }
    shown_.assign(screen.data(), screen.data() + screen.pixel_count());
    shown_width_ = screen.width();
    shown_place_ = place;
    known_ = true;
    return out;
  }

  std::string leave_bytes() const override {
    // Sixel pixels are part of the screen: cleared with it (the alternate
    // screen goes too, but not every terminal drops its images with it).
    // Kitty keeps images apart from the text: both ids deleted.
    if (sixel_) return "\x1b[0m\x1b[H\x1b[2J";
    return kitty_delete_command(kKittyFirstId) + kitty_delete_command(kKittyFirstId + 1);
  }

 private:
  bool sixel_;
  int cols_ = 0, rows_ = 0, px_width_ = 0, px_height_ = 0;
  SixelEncoder sixel_encoder_;
  KittyEncoder kitty_;
  std::string stream_;  // the encoder's output, its memory kept between frames
  // What the terminal shows, when known_.
  bool known_ = false;
  std::vector<uint8_t> shown_;
  int shown_width_ = 0;
  ImagePlace shown_place_;
};

}  // namespace

namespace {

// The cell area of a terminal of `cols` x `rows` cells covering `px_width`
// x `px_height` pixels, with the unknowns filled in as image_place() says:
// `all_w` x `all_h` pixels in all, of which a picture may take `w` x `h`.
struct CellArea {
  int cols, rows;
  int64_t all_w, all_h;
  int64_t w, h;
};

CellArea cell_area(bool sixel, int cols, int rows, int px_width, int px_height) {
  CellArea a{};
  if (cols <= 0 || rows <= 0) {
    cols = 80;
    rows = 24;
  }
  a.cols = cols;
  a.rows = rows;
  a.all_w = px_width;
  a.all_h = px_height;
  if (px_width <= 0 || px_height <= 0) {
    a.all_w = static_cast<int64_t>(cols) * kFallbackCellWidth;
    a.all_h = static_cast<int64_t>(rows) * kFallbackCellHeight;
  }
  a.w = a.all_w;
  a.h = a.all_h;
  // A sixel image stays above the last row, so that the cursor below it
  // never scrolls the screen.
  if (sixel) a.h = a.all_h * (rows - 1) / rows;
  return a;
}

}  // namespace

bool picture_area(bool sixel, int cols, int rows, int px_width, int px_height, int& width,
                  int& height) {
  const CellArea a = cell_area(sixel, cols, rows, px_width, px_height);
  int64_t w = a.w, h = a.h;
  if (sixel) {
    w = std::min<int64_t>(w, kMaxSixelSide);
    h = std::min<int64_t>(h, kMaxSixelSide);
  }
  w = std::min<int64_t>(w, kMaxPictureSide);
  h = std::min<int64_t>(h, kMaxPictureSide);
  if (w <= 0 || h <= 0) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

ImagePlace image_place(bool sixel, int fb_width, int fb_height, int cols, int rows, int px_width,
                       int px_height) {
  ImagePlace place;
  if (fb_width <= 0 || fb_height <= 0) return place;
  const CellArea a = cell_area(sixel, cols, rows, px_width, px_height);
  cols = a.cols;
  rows = a.rows;
  const int64_t all_w = a.all_w, all_h = a.all_h;
  const int64_t area_w = a.w, area_h = a.h;
  const int64_t fw = fb_width, fh = fb_height;
  int64_t w = area_w, h = area_w * fh / fw;
  if (h > area_h) {
    h = area_h;
    w = area_h * fw / fh;
  }
  if (sixel && w > kMaxSixelSide) {
    w = kMaxSixelSide;
    h = w * fh / fw;
  }
  if (sixel && h > kMaxSixelSide) {
    h = kMaxSixelSide;
    w = h * fw / fh;
  }
  if (w <= 0 || h <= 0) return place;
  place.width = static_cast<int>(w);
  place.height = static_cast<int>(h);
  if (!sixel) {
    place.col = static_cast<int>((cols - cells_for(w, cols, all_w)) / 2);
    place.row = static_cast<int>((rows - cells_for(h, rows, all_h)) / 2);
  }
  return place;
}

std::unique_ptr<Painter> make_sixel_painter(int term_cols, int term_rows, int px_width,
                                            int px_height) {
  return std::make_unique<ImagePainter>(true, term_cols, term_rows, px_width, px_height);
}

std::unique_ptr<Painter> make_kitty_painter(int term_cols, int term_rows, int px_width,
                                            int px_height) {
  return std::make_unique<ImagePainter>(false, term_cols, term_rows, px_width, px_height);
}

}  // namespace terminal
}  // namespace platform
