// Helpers shared by the viewer's tests: scenes from bytes, temporary folders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/scratch_dir.h"
#include "viewer/scene_file.h"

/// Loads `bytes` as a scene file through an in-memory stream.
inline int16_t load_scene_bytes(Scene& scene, const std::string& bytes) {
  // fmemopen wants a non-empty buffer; an empty file is one that has ended.
  std::string copy = bytes.empty() ? std::string(1, '\xff') : bytes;
  std::FILE* f = fmemopen(&copy[0], copy.size(), "rb");
  if (f == nullptr) return -100;
  const int16_t result = load_scene_from(scene, f);
  std::fclose(f);
  return result;
}

/// Writes `bytes` to the file `path`, as they are.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

/// A fresh empty folder that is the current directory for the test's life.
using TempDirTest = weft_test::ScratchDirTest;
