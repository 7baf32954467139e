/*
 * Encodes an animated GIF through giflib straight into a caller's stdio stream, one frame at a
 * time. begin() checks its arguments, and start() opens the encoder and writes the screen
 * descriptor, the 16-colour global table and, when asked, the loop extension. Each add_frame()
 * compares the frame with previous_, what a viewer shows so far, and put_rectangle() writes only
 * the changed box after its delay block. failed_ is sticky: once set, later frames are refused and
 * finish() reports it. finish() and abandon() both end the encoder, and neither closes the stream.
 */
#include "image/gif.h"

#include <gif_lib.h>

#include <cstring>

namespace platform {

// Integer rounding: ms / 10, plus one when the remainder is 5 or more. For example, 655345 ms
// gives 65534 + 1 = 65535, and 655355 ms gives 65536, which is clamped to 65535. The sum cannot
// overflow, as ms / 10 is at most 429496729.
uint16_t gif_delay_centiseconds(uint32_t ms) {
  const uint32_t cs = ms / 10u + (ms % 10u >= 5u ? 1u : 0u);
  return static_cast<uint16_t>(cs > 65535u ? 65535u : cs);
}

struct GifWriter::Encoder {
  std::FILE* file = nullptr;
  GifFileType* gif = nullptr;
};

namespace {

constexpr int kMaxSide = 65535;  // sizes are 16-bit fields in the file

// The output callback given to EGifOpen: giflib passes each run of coded bytes here, and the count
// that fwrite accepted is returned.
int write_to_stream(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* file = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), file));
}

// The Netscape application extension: the animation repeats without end
// (a repeat count of 0).
bool put_loop_forever(GifFileType* gif) {
  // An 11-byte application name, then a data sub-block: the byte 1 followed by the 16-bit
  // little-endian repeat count, here 0.
  static const GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kRepeat[] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kName, kName) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kRepeat, kRepeat) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

GifWriter::GifWriter() = default;

GifWriter::~GifWriter() { abandon(); }

bool GifWriter::begin(std::FILE* file, int width, int height, const Palette16& palette,
                      uint32_t delay_ms, bool loop_forever) {
  // A refused call writes nothing to the stream; an encoder already present means the writer is
  // begun.
  if (encoder_ != nullptr || file == nullptr || width < 1 || height < 1 || width > kMaxSide ||
      height > kMaxSide) {
    return false;
  }
  return start(file, width, height, palette, delay_ms, loop_forever);
}

bool GifWriter::start(std::FILE* file, int width, int height, const Palette16& palette,
                      uint32_t delay_ms, bool loop_forever) {
  // The encoder moves into encoder_ only once EGifOpen succeeds, so a failed open leaves the
  // writer unbegun.
  auto encoder = std::make_unique<Encoder>();
  encoder->file = file;
  int error = 0;
  encoder->gif = EGifOpen(file, write_to_stream, &error);
  if (encoder->gif == nullptr) return false;
  encoder_ = std::move(encoder);
  width_ = width;
  height_ = height;
  delay_cs_ = gif_delay_centiseconds(delay_ms);
  frames_ = 0;
  failed_ = false;

  GifColorType colors[16];
  for (size_t i = 0; i < 16; ++i) {
    // Each palette entry is read as 0xRRGGBB; for example, 0x00AA55 gives red 0, green 0xAA and
    // blue 0x55.
    colors[i].Red = static_cast<GifByteType>((palette[i] >> 16) & 0xFF);
    colors[i].Green = static_cast<GifByteType>((palette[i] >> 8) & 0xFF);
    colors[i].Blue = static_cast<GifByteType>(palette[i] & 0xFF);
  }
  ColorMapObject* map = GifMakeMapObject(16, colors);
  EGifSetGifVersion(encoder_->gif, true);  // the extensions below need GIF89a
  // 8 bits a primary in the palette; background colour 0 (black).
  bool ok = map != nullptr && EGifPutScreenDesc(encoder_->gif, width, height, 8, 0, map) == GIF_OK;
  // EGifPutScreenDesc keeps its own copy of the table, so the map is freed here whether or not
  // that call succeeded.
  GifFreeMapObject(map);
  ok = ok && (!loop_forever || put_loop_forever(encoder_->gif));
  if (!ok) {
    abandon();
    return false;
  }
  // previous_ starts zeroed, but the first frame is always stored whole, so every entry is
  // replaced before any comparison reads it.
  previous_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  line_.assign(static_cast<size_t>(width), 0);
  return true;
}

bool GifWriter::put_rectangle(const IndexedImage& frame, int left, int top, int width, int height) {
  GifFileType* gif = encoder_->gif;
  GraphicsControlBlock control;
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay_cs_;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) != GIF_OK ||
      EGifPutImageDesc(gif, left, top, width, height, false, nullptr) != GIF_OK) {
    return false;
  }
  for (int y = top; y < top + height; ++y) {
    // The coder masks the line it is given in place, so it gets a copy.
    const uint8_t* src = frame.row(y) + left;
    // Only the low four bits index the 16-entry table; for example, a pixel of 0x19 is written as
    // 9.
    for (int x = 0; x < width; ++x) line_[static_cast<size_t>(x)] = src[x] & 0x0F;
    if (EGifPutLine(gif, line_.data(), width) != GIF_OK) return false;
  }
  return true;
}

bool GifWriter::add_frame(const IndexedImage& frame) {
  if (encoder_ == nullptr || failed_) return false;
  if (frame.pixels == nullptr || frame.width != width_ || frame.height != height_ ||
      frame.stride < static_cast<size_t>(width_)) {
    failed_ = true;
    return false;
  }
  const size_t w = static_cast<size_t>(width_);
  // The rectangle to store: everything for the first frame, else the box of
  // changed pixels (low four bits compared, as that is what is stored).
  int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
  // Each row is scanned from the left to its first changed pixel, and from the right only down to
  // the current right edge, because columns up to that edge are already inside the box.
  if (frames_ > 0) {
    left = width_;
    right = -1;
    top = height_;
    bottom = -1;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* now = frame.row(y);
      const uint8_t* before = &previous_[static_cast<size_t>(y) * w];
      int x = 0;
      while (x < width_ && (now[x] & 0x0F) == before[x]) ++x;
      if (x == width_) continue;
      if (x < left) left = x;
      int r = width_ - 1;
      while (r > right && (now[r] & 0x0F) == before[r]) --r;
      if (r > right) right = r;
      if (y < top) top = y;
      bottom = y;
    }
    // An unchanged frame still needs an image to carry its delay: one pixel,
    // as it was.
    if (right < 0) left = right = top = bottom = 0;
  }
  if (!put_rectangle(frame, left, top, right - left + 1, bottom - top + 1)) {
    failed_ = true;
    return false;
  }
  // Only the stored rectangle is copied into previous_, since every pixel outside it already
  // matches the frame.
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* src = frame.row(y);
    uint8_t* dst = &previous_[static_cast<size_t>(y) * w];
    for (int x = left; x <= right; ++x) dst[x] = src[x] & 0x0F;
  }
  ++frames_;
  return true;
}

bool GifWriter::finish() {
  if (encoder_ == nullptr) return false;
  bool ok = !failed_ && frames_ > 0;
  int error = 0;
  // Writes the trailer; frees the coder whatever happens.
  if (EGifCloseFile(encoder_->gif, &error) != GIF_OK) ok = false;
  encoder_->gif = nullptr;
  ok = ok && std::fflush(encoder_->file) == 0 && !std::ferror(encoder_->file);
  encoder_.reset();
  previous_.clear();
  line_.clear();
  return ok;
}

void GifWriter::abandon() {
  // Used by the destructor and by a failed start(). The handle is closed without reporting, so
  // whatever it wrote stays in the stream, which is left open.
  if (encoder_ == nullptr) return;
  if (encoder_->gif != nullptr) {
    int error = 0;
    EGifCloseFile(encoder_->gif, &error);
  }
  encoder_.reset();
  previous_.clear();
  line_.clear();
}

}  // namespace platform
