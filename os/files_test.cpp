#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "os/files.h"
#include "tests/support/scratch_dir.h"

namespace platform {
namespace {

// A fresh temporary folder, made the current directory for the test.
struct CaseBlind : weft_test::ScratchDirTest {
  std::string root;
  void SetUp() override {
    ScratchDirTest::SetUp();
    root = dir_;
    ASSERT_EQ(::mkdir("Scenes", 0755), 0);
    write("orvelka.cfg", "a");
    write("Scenes/cube.QMZ", "b");
    write("Scenes/TWIN.qmz", "c");
    write("Scenes/twin.QMZ", "d");
    write("Scenes/Exact", "e");
    write("Scenes/EXACT", "f");
  }
  static void write(const char* name, const char* text) {
    std::FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  static std::string read(const char* name) {
    std::FILE* f = open_case_blind(name, "rb");
    if (f == nullptr) return "(none)";
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
  }
};

TEST_F(CaseBlind, FindsTheOneMatchOrKeepsTheName) {
  const std::string abs = root + "/SCENES/CUBE.qmz";
  struct Case {
    std::string name, resolved, content;
  } cases[] = {
      {"orvelka.cfg", "orvelka.cfg", "a"},
      {"ORVELKA.CFG", "orvelka.cfg", "a"},
      {"Scenes/CUBE.QMZ", "Scenes/cube.QMZ", "b"},
      {"scenes/Cube.qmz", "Scenes/cube.QMZ", "b"},
      {"SCENES\\CUBE.QMZ", "Scenes/cube.QMZ", "b"},  // DOS separators
      {"./scenes/../ORVELKA.cfg", "./Scenes/../orvelka.cfg", "a"},
      {abs, root + "/Scenes/cube.QMZ", "b"},
      // The exact name wins over other case-blind matches.
      {"Scenes/Exact", "Scenes/Exact", "e"},
      {"Scenes/EXACT", "Scenes/EXACT", "f"},
      // Two case-blind matches and no exact one: ambiguous, none is taken.
      {"Scenes/Twin.qmz", "Scenes/Twin.qmz", "(none)"},
      {"scenes/missing.qmz", "Scenes/missing.qmz", "(none)"},
      {"nodir/cube.qmz", "nodir/cube.qmz", "(none)"},
      {"", "", "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_case_blind(c.name.c_str()), c.resolved) << c.name;
    EXPECT_EQ(read(c.name.c_str()), c.content) << c.name;
  }
}

TEST_F(CaseBlind, WritingReachesTheExistingFileOrCreatesTheTypedName) {
  std::FILE* f = open_case_blind("SCENES/CUBE.QMZ", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(read("Scenes/cube.QMZ"), "new");

  f = open_case_blind("scenes/Fresh.qmz", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct stat st;
  EXPECT_EQ(::stat("Scenes/Fresh.qmz", &st), 0);
}

// Reading never waits at the open and takes only what ends: a directory and
// a device are refused, a FIFO without a writer reads as empty at once.
TEST_F(CaseBlind, ReadingRefusesDirectoriesAndDevicesAndNeverWaitsForAFifo) {
  ::alarm(20);  // a wait for a writer would end the test here, as a failure
  ASSERT_EQ(::mkfifo("Pipe.qmz", 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", "zero.cfg"), 0);
  struct Case {
    const char* name;
    int error;  // 0: opens
  } cases[] = {
      {"scenes", EISDIR},    {"SCENES/", EISDIR}, {"Zero.CFG", ENODEV},
      {"/dev/null", ENODEV}, {"pipe.QMZ", 0},
  };
  for (const Case& c : cases) {
    errno = 0;
    std::FILE* f = open_case_blind(c.name, "rb");
    if (c.error != 0) {
      EXPECT_EQ(f, nullptr) << c.name;
      EXPECT_EQ(errno, c.error) << c.name;
      if (f != nullptr) std::fclose(f);
    } else {
      ASSERT_NE(f, nullptr) << c.name;
      EXPECT_EQ(std::fgetc(f), EOF) << c.name;
      EXPECT_FALSE(std::ferror(f)) << c.name;
      std::fclose(f);
    }
  }
  ::alarm(0);
}

}  // namespace
}  // namespace platform
