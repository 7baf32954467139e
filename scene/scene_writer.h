// Writing QMZ scene files: the one writer of the format, used by weftgen, the
// sample-scene maker (through qmztool), the benchmarks and the tests.
//
// A file is the point count ("%u"), one "%6.3f %6.3f %6.3f" line per point,
// the step count ("%u") and one "%u %u" line (point, colour) per step; every
// line ends with CR LF, whatever the platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "scene/scene.h"

/// Writes a count line. True when the write succeeded.
bool write_scene_count(std::FILE* out, uint16_t count);

/// Writes a point line. A coordinate that is not a finite 32-bit float (NaN,
/// infinities, beyond about 3.4e38) is written as 0.000, so that the file
/// always reads back. True when the write succeeded.
bool write_scene_point(std::FILE* out, double x, double y, double z);

/// Writes a step line: the point number, then the colour (0 for a move).
/// True when the write succeeded.
bool write_scene_step(std::FILE* out, uint16_t point, uint16_t color);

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

/// Largest count of points or steps a file can hold.
constexpr size_t kMaxSceneCount = 65535;

/// Writes the whole draft. False when a write failed, or when the draft holds
/// more than kMaxSceneCount points or steps (nothing is written then).
bool write_scene(std::FILE* out, const SceneDraft& draft);
