// The in-memory QMZ scene: its points and its drawing path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

/// The largest count of points or steps a scene file holds, and so the
/// largest point number: counts are written as unsigned 16-bit numbers. The
/// reader refuses larger ones, and negative ones, rather than wrap them.
constexpr size_t kMaxSceneCount = 65535;

/// One point of the scene, in file units until the load normalises it.
struct ScenePoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

/// One step of the drawing path.
struct PathStep {
  /// Number of the point, 1..point_count. Unsigned, like the counts (files
  /// are written with %u), so that scenes of more than 32767 points can be
  /// addressed; a number outside 1..point_count is refused by the reader.
  uint16_t point = 0;
  /// 0: move the pen to the point; otherwise draw a line to it in this colour.
  int16_t color = 0;
};

/// A loaded scene. Both tables are indexed from 1; entry 0 exists and is
/// never filled. Counts are the low 16 bits of the file's counts taken as
/// unsigned, so up to 65535 each, and the tables always have count + 1
/// entries (never a size computed in 16 bits).
struct Scene {
  uint16_t point_count = 0;
  std::unique_ptr<ScenePoint[]> points;
  uint16_t path_count = 0;
  std::unique_ptr<PathStep[]> path;
  /// How the load normalised the points: a point in file units is
  /// point * file_scale + file_centre (in double; the normalised points are
  /// 32-bit floats, so this gives the file's values to about 7 digits).
  double file_scale = 1.0;
  double file_centre[3] = {0.0, 0.0, 0.0};

  /// Gives back both tables, the points first, then the path, and sets both
  /// counts to 0.
  void release();
};
