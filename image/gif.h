// Animated GIF output, one frame at a time, so that a long animation never
// has to be held in memory: begin(), add_frame() for each frame, finish().
//
// The file has the 16 colours as its global colour table (4 bits a pixel)
// and every frame shows for the same delay. A frame after the first is
// stored as the smallest rectangle that holds every pixel that differs from
// the frame before, drawn over it (disposal "do not dispose", no
// transparency): a turning wire-frame changes only around the figure, and
// the LZW coder, the costly part, sees only that rectangle.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/indexed_image.h"

namespace platform {

/// GIF delays are counted in hundredths of a second: `ms` rounded to the
/// nearest hundredth, a half upwards (50 ms -> 5, 54 ms -> 5, 55 ms -> 6,
/// 4 ms -> 0), at most 65535. Many viewers show a delay of 0 or 1 as a
/// tenth of a second.
uint16_t gif_delay_centiseconds(uint32_t ms);

class GifWriter {
 public:
  GifWriter();
  /// An animation not finished is abandoned: its stream keeps what was
  /// written by then (a caller writing a file discards it, see
  /// platform::write_file_safely()).
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  /// Starts an animation of `width` x `height` pixels (1..65535 each) in
  /// the open stream `file`, which stays open. Each frame shows for
  /// `delay_ms` (see gif_delay_centiseconds); with `loop_forever` the
  /// animation repeats without end. False when the size is bad, `file` is
  /// null or a writer is already begun.
  bool begin(std::FILE* file, int width, int height, const Palette16& palette, uint32_t delay_ms,
             bool loop_forever = true);

  /// Appends a frame of exactly the begun size. False when the size differs
  /// or a write fails; the writer is then failed, and finish() reports it.
  bool add_frame(const IndexedImage& frame);

  /// Ends the animation: writes the trailer and flushes the stream. False
  /// when anything failed since begin() or no frame was added.
  bool finish();

  /// Frames added so far.
  int frame_count() const { return frames_; }

 private:
  struct Encoder;
  bool start(std::FILE* file, int width, int height, const Palette16& palette, uint32_t delay_ms,
             bool loop_forever);
  bool put_rectangle(const IndexedImage& frame, int left, int top, int width, int height);
  void abandon();

  std::unique_ptr<Encoder> encoder_;
  int width_ = 0;
  int height_ = 0;
  uint16_t delay_cs_ = 0;
  int frames_ = 0;
  bool failed_ = false;
  std::vector<uint8_t> previous_;  // the last frame, width_ x height_, low four bits
  std::vector<uint8_t> line_;      // one row of a rectangle for the coder
};

}  // namespace platform
