#include "viewer/spinvue_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen/driver.h"
#include "screen/memory_driver.h"
#include "tests/support/files.h"
#include "viewer/options.h"
#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::count_lit;
using viewer_test::kCubeFile;
using viewer_test::picture_at;
using viewer_test::same;

using platform::Framebuffer;
using platform::MemoryDriver;

constexpr uint16_t kSeed = 4711;

// ---- The whole run, from the command line ---------------------------------

// Runs the viewer on the memory driver in the test's folder and keeps what it
// wrote to standard output.
class RunViewerTest : public TempDirTest {
 protected:
  // One run with a fresh driver that has ESC waiting at the first poll.
  int run(std::vector<const char*> args) {
    const bool start_ok = driver_.start_ok;
    driver_ = MemoryDriver{};
    driver_.start_ok = start_ok;
    driver_.queue_key(27);
    args.insert(args.begin(), "spinvue");
    std::fflush(stdout);
    const int saved = dup(1);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    close(out);
    const int status = run_viewer(static_cast<int>(args.size()), args.data(), kSeed, &driver_);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    output_ = weft_test::read_file("stdout.txt");
    std::remove("stdout.txt");
    return status;
  }
  bool drew_something() const {
    return !driver_.paused_pictures.empty() && count_lit(driver_.paused_pictures[0]) > 0;
  }
  MemoryDriver driver_;
  std::string output_;
};

const char kUsage[] =
    "\nSPINVUE - Displays 3D scenes with data files in QMZ format"
    "\n   (free software of the weft project, written in 2026)"
    "\n\nUsage: SPINVUE Data_File [Config_File]"
    "\n\n       Data_file: text file with the scene description in QMZ format. The"
    "\n                    default extension is .QMZ"
    "\n\n       Config_File: Optional parameter with the name of configuration text"
    "\n                    file (default = ORVELKA.CFG)"
    "\n\n       After the displaying, press ESC,  Alt-Q  ou  Ctrl-Q to quit or"
    "\n                    another key to freeze the image on screen\n";

TEST_F(RunViewerTest, UsageTextByteForByte) {
  write_file("cube.qmz", kCubeFile);
  // A '?' anywhere, or '-' and more: a switch, not a file.
  for (const char* arg :
       {"?", "/?", "-?", "-h", "--help=", "cube?", "a/b?", "-x", "--bogus", "-/"}) {
    SCOPED_TRACE(arg);
    EXPECT_EQ(run({arg}), 0);
    EXPECT_EQ(output_, kUsage);
    EXPECT_EQ(driver_.start_calls, 0);  // no graphics
  }
  // The same for such a name from a settings file.
  for (const char* setting : {"file=-cube\r\n", "file=sub/c?be.qmz\r\n"}) {
    SCOPED_TRACE(setting);
    write_file("ORVELKA.CFG", setting);
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(output_, kUsage);
    EXPECT_EQ(driver_.start_calls, 0);
  }
}

// --help: the usage text unchanged, then one line for every option, each
// limit as the option's message gives it.
TEST_F(RunViewerTest, HelpListsEveryOptionAfterTheUsageText) {
  EXPECT_EQ(run({"cube", "--help"}), 0);
  EXPECT_EQ(driver_.start_calls, 0);
  ASSERT_EQ(output_.compare(0, sizeof kUsage - 1, kUsage), 0) << output_;
  const std::string options = output_.substr(sizeof kUsage - 1);
  for (const char* line : {"\n  -h ", "\n      --help ", "\n      --version ", "\n      --steer ",
                           "\n      --depth-cue ", "\n      --terminal HOW ", "\n      --seed N ",
                           "\n      --png FILE ", "\n      --svg FILE ", "\n      --gif FILE ",
                           "\n      --html FILE ", "\n      --frames N ", "\n      --frame N ",
                           "\n      --size WxH ", "auto, kitty, sixel, braille, blocks",
                           "0 to 4294967295", "1 to 100000", "0 to 100000", "1 to 8192"}) {
    EXPECT_NE(options.find(line), std::string::npos) << line << "\n" << options;
  }
  for (size_t at = 0, end; at < options.size(); at = end + 1) {
    end = options.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the text ends with a line end";
    EXPECT_LE(end - at, 79u) << options.substr(at, end - at);
  }
  // The limits are the ones the options hold to.
  const struct {
    const char* args[2];
    const char* message;
  } refusals[] = {
      {{"--seed", "4294967296"}, "0 to 4294967295"},
      {{"--frames", "100001"}, "1 to 100000"},
      {{"--size", "8193x1"}, "1 to 8192"},
      {{"--terminal", "x"}, "auto, kitty, sixel, braille, blocks"},
  };
  for (const auto& r : refusals) {
    ViewerOptions parsed;
    std::string error;
    const char* argv[] = {"spinvue", r.args[0], r.args[1]};
    ASSERT_FALSE(parse_viewer_options(3, argv, parsed, error));
    EXPECT_NE(error.find(r.message), std::string::npos) << error;
  }
}

TEST_F(RunViewerTest, NamesWithSlashOrBackslashArePaths) {
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  write_file("sub/cube.qmz", kCubeFile);
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  const std::string absolute = std::string(here) + "/sub/cube.qmz";
  for (const char* arg :
       {"sub/cube.qmz", "./sub/cube.qmz", "sub\\cube.qmz", "sub/CUBE", absolute.c_str()}) {
    SCOPED_TRACE(arg);
    EXPECT_EQ(run({arg}), 0);
    EXPECT_EQ(output_, "");
    EXPECT_TRUE(drew_something());
  }
  // From a settings file too.
  write_file("ORVELKA.CFG", "file=sub/cube.qmz\r\n");
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(output_, "");
  EXPECT_TRUE(drew_something());
}

TEST_F(RunViewerTest, VersionIsOneLine) {
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(output_, std::string("spinvue ") + WEFT_VERSION + "\n");
  EXPECT_EQ(driver_.start_calls, 0);
}

TEST_F(RunViewerTest, NamesWithoutDotGetQmzAndAreFoundCaseBlind) {
  write_file("cube.qmz", kCubeFile);
  EXPECT_EQ(run({"CUBE"}), 0);
  EXPECT_TRUE(drew_something());
  EXPECT_EQ(output_, "");
  EXPECT_EQ(driver_.stop_calls, 1);
}

TEST_F(RunViewerTest, NameWithDotIsUsedUnchanged) {
  write_file("..\\CUBE.QMZ", kCubeFile);  // only with ".QMZ" appended: not found
  EXPECT_EQ(run({"..\\CUBE"}), 1);
  EXPECT_EQ(output_, "");
  write_file("..\\CUBE", kCubeFile);
  EXPECT_EQ(run({"..\\CUBE"}), 0);
  EXPECT_TRUE(drew_something());
}

TEST_F(RunViewerTest, WithoutArgumentsShowsTheFileSetting) {
  EXPECT_EQ(run({}), 1);  // curve5.qmz is not here yet
  EXPECT_EQ(output_, "");
  EXPECT_EQ(driver_.start_calls, 1);
  EXPECT_EQ(driver_.stop_calls, 1);  // graphics closed again
  write_file("curve5.qmz", kCubeFile);
  EXPECT_EQ(run({}), 0);
  EXPECT_TRUE(drew_something());
  EXPECT_EQ(output_, "");
}

TEST_F(RunViewerTest, SettingsFilesReachTheLoop) {
  write_file("cube.qmz", kCubeFile);
  write_file("ORVELKA.CFG", "delay=7\r\nmethod=1\r\n");
  write_file("MY.CFG", "delay=9\r\n");
  EXPECT_EQ(run({"cube", "my"}), 0);
  ASSERT_EQ(driver_.pauses.size(), 1u);
  EXPECT_EQ(driver_.pauses[0], 9);
  // method=1: the first frame is the perspective picture.
  Viewer v;
  ASSERT_EQ(load_scene_bytes(v.scene, kCubeFile), 1);
  v.settings.method = 1;
  setup_perspective(v.perspective);
  ViewState view;
  view.screen_cx = 319.0f;
  view.screen_cy = 239.0f;
  const Framebuffer perspective = picture_at(v, view);
  v.settings.method = 0;
  EXPECT_FALSE(same(perspective, picture_at(v, view)));
  EXPECT_TRUE(same(driver_.paused_pictures[0], perspective));
}

TEST_F(RunViewerTest, FailuresEndSilentlyWithTheirStatus) {
  write_file("cube.qmz", kCubeFile);
  write_file("bad.qmz", "2\r\n0 0 0\r\n");
  EXPECT_EQ(run({"bad"}), 1);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(driver_.stop_calls, 1);
  EXPECT_TRUE(driver_.pauses.empty());

  driver_.start_ok = false;  // no display
  EXPECT_EQ(run({"cube"}), 2);
  EXPECT_EQ(output_, "");
  EXPECT_TRUE(driver_.pauses.empty());
}

TEST_F(RunViewerTest, LongestNamesThatTakeTheExtension) {
  // 195 characters and ".QMZ" fill the 200-byte field; 196 do not fit,
  // and the run ends as for a file that cannot be loaded.
  const std::string fits(195, 'a'), too_long(196, 'b');
  write_file(fits + ".QMZ", kCubeFile);
  write_file(too_long + ".QMZ", kCubeFile);
  EXPECT_EQ(run({fits.c_str()}), 0);
  EXPECT_TRUE(drew_something());
  EXPECT_EQ(run({too_long.c_str()}), 1);
  EXPECT_EQ(output_, "");

  // A first argument longer than the whole field is not cut down to some
  // other name either; a '?' anywhere in it still asks for the usage text.
  const std::string beyond_field(250, 'c');
  EXPECT_EQ(run({beyond_field.c_str()}), 1);
  EXPECT_EQ(output_, "");
  const std::string beyond_with_question = beyond_field + "/x?";
  EXPECT_EQ(run({beyond_with_question.c_str()}), 0);
  EXPECT_NE(output_.find("Usage: SPINVUE"), std::string::npos);
}

}  // namespace
