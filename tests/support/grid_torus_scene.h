// The surface scene the hidden-line tests and benchmarks draw: a torus
// sampled on a `side` x `side` grid as weftgen samples a parametric surface
// (radii 2 and 1, both parameters over 0..2 pi, the seam's points repeated),
// written in weftgen's order: the rows in colour 4, each begun by a move,
// then the columns in colour 8. At 181 x 181 (32761 points, 65522 steps,
// 32400 quads) it is the largest grid a scene file can hold.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "scene/scene_writer.h"

namespace weft_test {

constexpr int kLargestGridSide = 181;

inline SceneDraft grid_torus_draft(int side) {
  const double pi = 3.14159265358979323846;
  SceneDraft draft;
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      const double u = 2 * pi * i / (side - 1), v = 2 * pi * j / (side - 1);
      draft.point((2 + std::cos(v)) * std::cos(u), (2 + std::cos(v)) * std::sin(u), std::sin(v));
    }
  }
  const auto at = [side](int i, int j) { return static_cast<uint32_t>(i * side + j + 1); };
  for (int i = 0; i < side; ++i) {
    draft.move(at(i, 0));
    for (int j = 1; j < side; ++j) draft.draw(at(i, j), 4);
  }
  for (int j = 0; j < side; ++j) {
    draft.move(at(0, j));
    for (int i = 1; i < side; ++i) draft.draw(at(i, j), 8);
  }
  return draft;
}

/// Writes grid_torus_draft(side) to `path`; false when it could not be
/// written in full.
inline bool write_grid_torus(const std::string& path, int side) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = write_scene(f, grid_torus_draft(side));
  return std::fclose(f) == 0 && written;
}

}  // namespace weft_test
