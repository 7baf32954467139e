// Helpers shared by the tests of scenes: scenes from bytes, files, and a
// temporary folder to put them in.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/scene_reader.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

/// Loads `bytes` as a scene file through an in-memory stream.
inline SceneLoad read_scene_bytes(Scene& scene, const std::string& bytes) {
  // fmemopen wants a non-empty buffer; an empty file is one that has ended.
  std::string copy = bytes.empty() ? std::string(1, '\xff') : bytes;
  std::FILE* f = fmemopen(&copy[0], copy.size(), "rb");
  if (f == nullptr) {
    ADD_FAILURE() << "fmemopen failed";
    return SceneLoad{SceneRefusal::kCannotOpen, 0};
  }
  const SceneLoad result = load_scene_from(scene, f);
  std::fclose(f);
  return result;
}

using weft_test::write_file;

/// A fresh empty folder that is the current directory for the test's life.
using TempDirTest = weft_test::ScratchDirTest;
