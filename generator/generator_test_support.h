// Helpers shared by the generator's tests: scratch folders, whole files, and
// reading a written scene back with the scene loader.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "os/files.h"
#include "scene/scene_reader.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace weft_test {

/// Loads `path` with the scene loader and checks that the counts and the
/// whole path come back as written for a grid of `columns` x `rows` points.
inline void expect_scene_loads(const std::string& path, int columns, int rows, int color1,
                               int color2) {
  Scene scene;
  const SceneLoad load = load_scene(scene, path.c_str(), platform::open_case_blind);
  ASSERT_TRUE(load.ok()) << path << ": refused at line " << load.line;
  const int points = columns * rows;
  ASSERT_EQ(scene.point_count, points);
  ASSERT_EQ(scene.path_count, 2 * points);
  int k = 1;
  for (int i = 1; i <= points; ++i, ++k) {
    ASSERT_EQ(scene.path[k].point, i);
    ASSERT_EQ(scene.path[k].color, (i - 1) % columns == 0 ? 0 : color1) << "step " << k;
  }
  for (int i = 1; i <= columns; ++i) {
    for (int j = 0; j < rows; ++j, ++k) {
      ASSERT_EQ(scene.path[k].point, i + j * columns) << "step " << k;
      ASSERT_EQ(scene.path[k].color, j == 0 ? 0 : color2) << "step " << k;
    }
  }
  scene.release();
}

}  // namespace weft_test
