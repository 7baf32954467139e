// Scratch folders for tests that need real files on disk.
//
//   ScratchDir      a fresh empty folder under $TMPDIR (or /tmp), removed
//                   with all it holds when the object goes
//   InScratchDir    a ScratchDir that is also the current directory for the
//                   object's life
//   ScratchDirTest  a GoogleTest fixture: every test runs in its own fresh
//                   folder, which is the current directory; dir_ is its path
#pragma once

#include <ftw.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace weft_test {

class ScratchDir {
 public:
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    pattern += "/weft-test-XXXXXX";
    if (::mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    if (path_.empty()) return;
    // Depth first, without following symbolic links out of the folder.
    ::nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p), 0; }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// Empty when the folder could not be made.
  const std::string& path() const { return path_; }
  /// The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class InScratchDir {
 public:
  InScratchDir() {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) != nullptr) previous_ = here;
    EXPECT_FALSE(dir_.path().empty()) << "no scratch folder";
    EXPECT_EQ(::chdir(dir_.path().c_str()), 0) << dir_.path();
  }
  ~InScratchDir() {
    if (!previous_.empty()) {
      EXPECT_EQ(::chdir(previous_.c_str()), 0) << previous_;
    }
  }
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

  const ScratchDir& dir() const { return dir_; }
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }

 private:
  ScratchDir dir_;
  std::string previous_;
};

class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = std::make_unique<InScratchDir>();
    dir_ = here_->path();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { here_.reset(); }

  std::string dir_;

 private:
  std::unique_ptr<InScratchDir> here_;
};

}  // namespace weft_test
