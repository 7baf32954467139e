// Writing QMZ scene files: the one writer of the format, used by weftgen, the
// sample-scene maker (through qmztool), the benchmarks and the tests.
//
// A file is the point count ("%u"), one "%6.3f %6.3f %6.3f" line per point,
// the step count ("%u") and one "%u %u" line (point, colour) per step; every
// line ends with CR LF, whatever the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "scene/scene.h"

/// Room for the longest line the writer makes, CR LF included: a point line
/// holds three values of up to 39 digits with sign, point and decimals.
constexpr size_t kSceneLineRoom = 160;

/// Formats a count, point or step line, CR LF included, into `line` (which
/// holds at least kSceneLineRoom bytes) and give its length. The bytes are
/// those of "%u", "%6.3f %6.3f %6.3f" and "%u %u"; a coordinate that is not
/// a finite 32-bit float (NaN, infinities, beyond about 3.4e38) is written as
/// 0.000, so that the file always reads back.
size_t format_scene_count(char* line, uint16_t count);
size_t format_scene_point(char* line, double x, double y, double z);
size_t format_scene_step(char* line, uint16_t point, uint16_t color);

/// Scene lines gathered in memory and written to a stream in large blocks
/// (a 181 x 181 surface, about 1.4 MB, in two writes).
class SceneTextBuffer {
 public:
  explicit SceneTextBuffer(std::FILE* out);
  SceneTextBuffer(const SceneTextBuffer&) = delete;
  SceneTextBuffer& operator=(const SceneTextBuffer&) = delete;

  /// Each adds a line (a full block is written first); false once a write
  /// has failed.
  bool count(uint16_t n) { return room() && add(format_scene_count(end(), n)); }
  bool point(double x, double y, double z) {
    return room() && add(format_scene_point(end(), x, y, z));
  }
  bool step(uint16_t point, uint16_t color) {
    return room() && add(format_scene_step(end(), point, color));
  }
  /// Writes what is gathered. True when every write so far succeeded.
  bool flush();

 private:
  static constexpr size_t kBlock = size_t{1} << 20;
  char* end() { return &text_[used_]; }
  bool add(size_t length) {
    used_ += length;
    return true;
  }
  // Makes room for one more line, writing the block once it is full.
  bool room() { return ok_ && (used_ + kSceneLineRoom <= kBlock || flush()); }

  std::FILE* out_;
  std::unique_ptr<char[]> text_;
  size_t used_ = 0;
  bool ok_ = true;
};

/// A scene being put together in full before it is written, with points kept
/// in double precision as the writer formats them.
struct SceneDraft {
  struct Point {
    double x, y, z;
  };
  std::vector<Point> points;
  std::vector<PathStep> steps;

  /// Adds a point and gives its number (from 1).
  uint32_t point(double x, double y, double z);
  /// Adds a step that moves the pen to point `p`.
  void move(uint32_t p);
  /// Adds a step that draws a line to point `p` in `color`. The number is
  /// kept in 16 bits, as files hold it (a draft that can be written has at
  /// most 65535 points).
  void draw(uint32_t p, int16_t color);
};

/// Writes the whole draft. False when a write failed, or when the draft holds
/// more than kMaxSceneCount points or steps (nothing is written then).
bool write_scene(std::FILE* out, const SceneDraft& draft);
