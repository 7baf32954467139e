// Helpers shared by the tests of scenes: scenes from bytes, files, and a
// temporary folder to put them in.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "scene/scene_reader.h"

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

/// Writes `bytes` to the file `path`, as they are.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

/// A fresh empty folder that is the current directory for the test's life.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    old_dir_ = here;
    char pattern[] = "/tmp/spinvue-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    if (!old_dir_.empty()) {
      EXPECT_EQ(chdir(old_dir_.c_str()), 0);
    }
    if (!dir_.empty()) {
      const std::string command = "rm -rf '" + dir_ + "'";
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
  }
  std::string dir_;

 private:
  std::string old_dir_;
};
