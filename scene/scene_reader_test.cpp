#include "scene/scene_reader.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "common/decimal.h"
#include "common/numeric.h"
#include "os/files.h"
#include "scene/scene_test_support.h"
#include "scene/scene_writer.h"

namespace {

using std::string;

// Two points and a two-step path, the smallest scene that draws something.
const string kTwoPoints = "2\r\n0 0 0\r\n1 1 1\r\n";

struct LoadCase {
  const char* what;
  string bytes;
  SceneRefusal refusal;
  uint32_t line;         // of the refusal
  uint16_t point_count;  // checked on success
  uint16_t path_count;
};

TEST(LoadSceneTest, AcceptsAndRefusesByteStrings) {
  using R = SceneRefusal;
  constexpr R kNone = R::kNone, kLineMissing = R::kLineMissing, kLineTooLong = R::kLineTooLong,
              kLineUnended = R::kLineUnended;
  constexpr R kCoordinateOutOfRange = R::kCoordinateOutOfRange;
  constexpr R kStepPointOutOfRange = R::kStepPointOutOfRange;
  constexpr R kCountOutOfRange = R::kCountOutOfRange, kColorOutOfRange = R::kColorOutOfRange;
  const string long_ok = "1 2 3" + string(994, ' ');   // 999 characters
  const string long_bad = "1 2 3" + string(995, ' ');  // 1000 characters
  const LoadCase cases[] = {
      {"CR LF throughout", kTwoPoints + "2\r\n1 0\r\n2 4\r\n", kNone, 0, 2, 2},
      {"CR alone ends lines", "2\r0 0 0\r1 1 1\r2\r1 0\r2 4\r", kNone, 0, 2, 2},
      {"LF alone ends lines", "2\n0 0 0\n1 1 1\n2\n1 0\n2 4\n", kNone, 0, 2, 2},
      {"CR LF, LF and CR mixed", "2\n0 0 0\r\n1 1 1\r2\n1 0\r\n2 4\n", kNone, 0, 2, 2},
      {"LF CR is two line ends", "2\n\r1 1 1\n1\n1 3\n", kNone, 0, 2, 1},
      {"last step without LF", "2\n0 0 0\n1 1 1\n2\n1 0\n2 4", kLineUnended, 6, 0, 0},
      {"byte-order mark skipped", "\xEF\xBB\xBF" + kTwoPoints + "2\r\n1 0\r\n2 4\r\n", kNone, 0, 2,
       2},
      {"byte-order mark on a Linux file",
       "\xEF\xBB\xBF"
       "2\n0 0 0\n1 1 1\n2\n1 0\n2 4\n",
       kNone, 0, 2, 2},
      {"byte-order mark only at the start",
       kTwoPoints + "\xEF\xBB\xBF"
                    "1\r\n2 4\r\n",
       kNone, 0, 2, 0},
      {"part of a byte-order mark",
       "\xEF\xBB"
       "2\r\n0 0 0\r\n1 1 1\r\n",
       kNone, 0, 0, 0},
      {"last step without CR", kTwoPoints + "2\r\n1 0\r\n2 4", kLineUnended, 6, 0, 0},
      {"last step ended by LF alone", kTwoPoints + "2\r\n1 0\r\n2 4\n", kNone, 0, 2, 2},
      {"file ends in the points", "3\r\n0 0 0\r\n1 1 1\r\n", kLineMissing, 4, 0, 0},
      {"file ends before the step count", kTwoPoints, kLineMissing, 4, 0, 0},
      {"empty file", "", kLineMissing, 1, 0, 0},
      {"no points, no steps", "0\r\n0\r\n", kNone, 0, 0, 0},
      {"text after a count", "2 points\r\n0 0 0\r\n1 1 1\r\n1 step\r\n2 9\r\n", kNone, 0, 2, 1},
      {"anything after the last step", kTwoPoints + "1\r\n2 9\r\ngarbage", kNone, 0, 2, 1},
      {"NUL bytes dropped",
       string("\0"
              "2\r\n",
              4) +
           "0 0 0\r1 1 1\r1\r" + string("2\0 3\r", 5),
       kNone, 0, 2, 1},
      {"byte 255 ends the file",
       "0\r\xff"
       "0\r",
       kLineMissing, 2, 0, 0},
      {"byte 255 after the last line", "0\r0\r\xff", kNone, 0, 0, 0},
      {"empty line is a point", "2\r\n\r\n1 1 1\r\n1\r\n1 3\r\n", kNone, 0, 2, 1},
      {"empty line is a step to point 0", kTwoPoints + "1\r\n\r\n", kStepPointOutOfRange, 5, 0, 0},
      {"step to point 0", kTwoPoints + "1\r\n0 4\r\n", kStepPointOutOfRange, 5, 0, 0},
      {"step past the last point", kTwoPoints + "1\r\n3 4\r\n", kStepPointOutOfRange, 5, 0, 0},
      {"step to a negative point", kTwoPoints + "1\r\n-1 4\r\n", kStepPointOutOfRange, 5, 0, 0},
      {"step to the last point", kTwoPoints + "1\r\n2 4\r\n", kNone, 0, 2, 1},
      {"white space alone is no point number", kTwoPoints + "1\r\n\v 2 4\r\n", kStepPointOutOfRange,
       5, 0, 0},
      {"steps but no points", "0\r\n1\r\n1 4\r\n", kStepPointOutOfRange, 3, 0, 0},
      {"line of 999 characters", "1\r\n" + long_ok + "\r\n0\r\n", kNone, 0, 1, 0},
      {"line of 1000 characters", "1\r\n" + long_bad + "\r\n0\r\n", kLineTooLong, 2, 0, 0},
      // NUL bytes are dropped but counted, so that an endless run of them
      // (/dev/zero) ends as a line too long.
      {"999 bytes with NULs", "1\r\n" + long_ok.substr(5) + string(5, '\0') + "\r\n0\r\n", kNone, 0,
       1, 0},
      {"1000 bytes with NULs", "1\r\n" + long_ok + string(1, '\0') + "\r\n0\r\n", kLineTooLong, 2,
       0, 0},
      {"NULs alone past 999", string(5000, '\0') + "\r\n0\r\n0\r\n", kLineTooLong, 1, 0, 0},
      {"coordinate at the float limit", "1\r\n3.4028234e38 -3.4028234e38 0\r\n0\r\n", kNone, 0, 1,
       0},
      {"coordinate beyond the float range", "1\r\n0 1e39 0\r\n0\r\n", kCoordinateOutOfRange, 2, 0,
       0},
      {"negative coordinate beyond the range", "1\r\n0 0 -3.5e38\r\n0\r\n", kCoordinateOutOfRange,
       2, 0, 0},
      {"huge fourth field is not read", "1\r\n0 0 0 1e999\r\n0\r\n", kNone, 0, 1, 0},
      {"tiny coordinate underflows to 0", "1\r\n1e-999 0 0\r\n0\r\n", kNone, 0, 1, 0},
      // Numbers that do not fit are refused, not wrapped to 16 bits.
      {"point count 70000", "70000\r\n0 0 0\r\n0\r\n", kCountOutOfRange, 1, 0, 0},
      {"point count 65536", "65536\r\n0 0 0\r\n0\r\n", kCountOutOfRange, 1, 0, 0},
      {"point count -1", "-1\r\n0\r\n", kCountOutOfRange, 1, 0, 0},
      {"step count 65536", kTwoPoints + "65536\r\n1 0\r\n", kCountOutOfRange, 4, 0, 0},
      {"step count -25536", kTwoPoints + "-25536\r\n", kCountOutOfRange, 4, 0, 0},
      {"step to point 65538 of 2", kTwoPoints + "1\r\n65538 4\r\n", kStepPointOutOfRange, 5, 0, 0},
      {"step to point 2^64 + 1", kTwoPoints + "1\r\n18446744073709551617 4\r\n",
       kStepPointOutOfRange, 5, 0, 0},
      {"colour 65540", kTwoPoints + "1\r\n2 65540\r\n", kColorOutOfRange, 5, 0, 0},
      {"colour 32768", kTwoPoints + "1\r\n2 32768\r\n", kColorOutOfRange, 5, 0, 0},
      {"colour -32769", kTwoPoints + "1\r\n2 -32769\r\n", kColorOutOfRange, 5, 0, 0},
      {"colours at the 16-bit ends", kTwoPoints + "2\r\n1 32767\r\n2 -32768\r\n", kNone, 0, 2, 2},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    const SceneLoad load = read_scene_bytes(scene, c.bytes);
    EXPECT_EQ(load.refusal, c.refusal);
    EXPECT_EQ(load.line, c.line);
    EXPECT_EQ(scene.point_count, c.point_count);
    EXPECT_EQ(scene.path_count, c.path_count);
    if (!load.ok()) {
      // A failed load leaves nothing behind.
      EXPECT_EQ(scene.points, nullptr);
      EXPECT_EQ(scene.path, nullptr);
    }
  }
}

TEST(LoadSceneTest, CountsAbove32767AreUnsigned) {
  // The writer writes %u: counts run to 65535.
  string bytes = "40000\r\n";
  for (int i = 0; i < 40000; ++i) bytes += (i == 39999) ? "1 2 3\r\n" : "0 0 0\r\n";
  bytes += "65535\r\n";
  for (int i = 0; i < 65535; ++i) bytes += (i % 2) ? "40000 7\r\n" : "1 0\r\n";
  Scene scene;
  ASSERT_TRUE(read_scene_bytes(scene, bytes).ok());
  EXPECT_EQ(scene.point_count, 40000);
  EXPECT_EQ(scene.path_count, 65535);
  EXPECT_EQ(scene.path[65535].point, 1);
  EXPECT_EQ(scene.path[65534].point, 40000);
  EXPECT_EQ(scene.path[65534].color, 7);
  // Extents 1, 2, 3: scale 3 / sqrt 2, centre (0.5, 1, 1.5).
  EXPECT_NEAR(scene.points[40000].z, 0.70711, 1e-5);
  EXPECT_NEAR(scene.points[40000].y, 0.47140, 1e-5);
}

TEST(LoadSceneTest, FourPointsNormaliseAsWorkedOut) {
  Scene scene;
  ASSERT_TRUE(read_scene_bytes(scene, "4\r\n0 0 0\r\n2 0 0\r\n2 1 0\r\n0 1 0\r\n0\r\n").ok());
  const float expected[5][3] = {{0, 0, 0},
                                {-0.70711f, -0.35355f, 0},
                                {0.70711f, -0.35355f, 0},
                                {0.70711f, 0.35355f, 0},
                                {-0.70711f, 0.35355f, 0}};
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(scene.points[i].x, expected[i][0], 1e-5);
    EXPECT_NEAR(scene.points[i].y, expected[i][1], 1e-5);
    EXPECT_EQ(scene.points[i].z, 0.0f);
  }
}

TEST(LoadSceneTest, NormalisationEdgeExtents) {
  struct Case {
    const char* what;
    string points;  // two point lines
    float first[3], second[3];
  } cases[] = {
      // All points at one place: scale 1, the figure sits at the origin.
      {"one place", "3 4 5\r\n3 4 5\r\n", {0, 0, 0}, {0, 0, 0}},
      // Extent beyond the float range: still finite, still +-0.7071.
      {"across the whole float range",
       "-3e38 0 0\r\n3e38 0 0\r\n",
       {-0.70711f, 0, 0},
       {0.70711f, 0, 0}},
      // Extent so small that its scale would round to 0 as a float.
      {"smallest extent", "0 0 0\r\n0 0 1e-45\r\n", {0, 0, -0.70711f}, {0, 0, 0.70711f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    ASSERT_TRUE(read_scene_bytes(scene, "2\r\n" + c.points + "0\r\n").ok());
    const ScenePoint* got[2] = {&scene.points[1], &scene.points[2]};
    const float* want[2] = {c.first, c.second};
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(got[i]->x, want[i][0], 1e-5);
      EXPECT_NEAR(got[i]->y, want[i][1], 1e-5);
      EXPECT_NEAR(got[i]->z, want[i][2], 1e-5);
    }
  }
}

TEST(SceneLineTest, FieldsOfPointAndStepLines) {
  struct PointCase {
    const char* line;
    float x, y, z;
  } points[] = {
      {"1 2 3", 1, 2, 3},
      {"1 2 3 4", 1, 2, 3},  // a fourth field is ignored
      {"1 2 ", 1, 2, 0},     // blanks at the end: an empty z
      {"1 2", 1, 2, 0},      // no field for z: 0
      {"   ", 0, 0, 0},      // only blanks: x empty
      {"", 0, 0, 0},
      {"   -1.5e1   +.25 7.", -15, 0.25, 7},
      {"1.5abc abc 2", 1.5, 0, 2},  // a field is read as far as it is a number
      {"1,5 2;3 0x10", 1, 2, 0},    // commas and semicolons are part of a field
      {"inf nan 1e", 0, 0, 1},      // decimal only
      {"\v5 1 2", 0, 1, 2},         // no white space inside a field before its number
  };
  for (const PointCase& c : points) {
    SCOPED_TRACE(c.line);
    ScenePoint p{9, 9, 9};
    ASSERT_TRUE(parse_point_line(c.line, p));
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.z, c.z);
  }

  struct StepCase {
    const char* line;
    uint16_t point;  // 9 (untouched) when refused
    int16_t color;
  } steps[] = {
      // What does not fit is refused, not wrapped.
      {"65536 3", 9, 9},
      {"-1 3", 9, 9},
      {"65537 65540", 9, 9},
      {"5 32768", 9, 9},
      {"5 -32769", 9, 9},
      {"5 99999999999999999999999", 9, 9},
      {"5 3", 5, 3},
      {"5", 5, 0},
      {"5 ", 5, 0},
      {"  5   3  9", 5, 3},
      {"5abc 3", 5, 3},
      {"65535 -1", 65535, -1},
      {"x 3", 0, 3},
      {"5 \v7", 5, 7},
      {"", 0, 0},
      // A field of white space alone holds no number; the next field is not
      // read in its place.
      {"5 \v 7", 5, 0},
      {"\v 5 3", 0, 5},
      {"\f\v 5", 0, 5},
  };
  for (const StepCase& c : steps) {
    SCOPED_TRACE(c.line);
    PathStep s{9, 9};
    EXPECT_EQ(parse_step_line(c.line, s), c.point != 9);
    EXPECT_EQ(s.point, c.point);
    EXPECT_EQ(s.color, c.color);
  }
}

TEST(SceneLineTest, ReadLineNeverWritesPastTheBuffer) {
  // Tabs become blanks, NULs vanish, CR LF is one line end; a too-long line
  // stops at 999 stored characters with the NUL in the last byte.
  string bytes = string("a\tb\0c\r\nd\n", 9) + string(5000, 'x') + "\r";
  std::FILE* f = fmemopen(&bytes[0], bytes.size(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[kSceneLineSize + 1];
  buffer[kSceneLineSize] = '#';  // a guard byte just past the line buffer
  char(&line)[kSceneLineSize] = *reinterpret_cast<char(*)[kSceneLineSize]>(buffer);
  EXPECT_EQ(read_scene_line(f, line), 1);
  EXPECT_STREQ(line, "a bc");
  EXPECT_EQ(read_scene_line(f, line), 1);
  EXPECT_STREQ(line, "d");
  EXPECT_EQ(read_scene_line(f, line), -1);
  EXPECT_EQ(std::string(line), string(999, 'x'));
  EXPECT_EQ(buffer[kSceneLineSize], '#');
  std::fclose(f);
}

TEST(SceneLineTest, MaxOfThree) {
  EXPECT_EQ(max_of_three(3, 2, 1), 3);
  EXPECT_EQ(max_of_three(1, 3, 2), 3);
  EXPECT_EQ(max_of_three(1, 2, 3), 3);
  EXPECT_EQ(max_of_three(2, 2, 1), 2);
  EXPECT_EQ(max_of_three(-1, -2, -3), -1);
}

int open_descriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

class LoadSceneFileTest : public TempDirTest {};

TEST_F(LoadSceneFileTest, FileAsTheGeneratorWritesIt) {
  // A 3 x 2 grid written by the scene writer, as weftgen writes it; rows in
  // colour 4, columns in 8.
  SceneDraft draft;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 3; ++i) draft.point(-3.0 + 3.0 * i, 10.0 * j, 0.125 * i * j);
  }
  const int path[][2] = {{1, 0}, {2, 4}, {3, 4}, {4, 0}, {5, 4}, {6, 4},
                         {1, 0}, {4, 8}, {2, 0}, {5, 8}, {3, 0}, {6, 8}};
  for (const auto& s : path) draft.draw(static_cast<uint32_t>(s[0]), static_cast<int16_t>(s[1]));
  std::FILE* file = std::fopen("surf1.qmz", "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(write_scene(file, draft));
  ASSERT_EQ(std::fclose(file), 0);

  Scene scene;
  // The programs open names case-blind.
  ASSERT_TRUE(load_scene(scene, "SURF1.QMZ", platform::open_case_blind).ok());
  ASSERT_EQ(scene.point_count, 6);
  ASSERT_EQ(scene.path_count, 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(scene.path[i + 1].point, path[i][0]);
    EXPECT_EQ(scene.path[i + 1].color, path[i][1]);
  }
  // y has the largest extent (10): it runs -0.7071..0.7071; x (6) is
  // scaled by the same factor and centred; the z row (0..0.25) too.
  EXPECT_NEAR(scene.points[1].y, -0.70711, 1e-5);
  EXPECT_NEAR(scene.points[6].y, 0.70711, 1e-5);
  EXPECT_NEAR(scene.points[1].x, -0.42426, 1e-5);
  EXPECT_NEAR(scene.points[3].x, 0.42426, 1e-5);
  EXPECT_NEAR(scene.points[2].x, 0.0, 1e-6);
  EXPECT_NEAR(scene.points[6].z, 0.125 / (10 / std::sqrt(2.0)), 1e-5);
}

TEST_F(LoadSceneFileTest, MissingOrFailedFilesAreClosedAndEmpty) {
  Scene scene;
  const int before = open_descriptors();
  const SceneLoad missing = load_scene(scene, "NOSUCH.QMZ", platform::open_case_blind);
  EXPECT_EQ(missing.refusal, SceneRefusal::kNotFound);
  EXPECT_EQ(missing.line, 0u);
  write_file("bad.qmz", kTwoPoints + "1\r\n3 4\r\n");
  const SceneLoad bad = load_scene(scene, "bad.qmz", platform::open_case_blind);
  EXPECT_EQ(bad.refusal, SceneRefusal::kStepPointOutOfRange);
  EXPECT_EQ(bad.line, 5u);
  EXPECT_EQ(scene.points, nullptr);
  write_file("cut.qmz", "5\r\n1 2 3\r\n");
  const SceneLoad cut = load_scene(scene, "cut.qmz", platform::open_case_blind);
  EXPECT_EQ(cut.refusal, SceneRefusal::kLineMissing);
  EXPECT_EQ(cut.line, 3u);
  EXPECT_EQ(open_descriptors(), before);

  // A good load after failed ones fills the scene afresh.
  write_file("good.qmz", kTwoPoints + "1\r\n2 4\r\n");
  EXPECT_TRUE(load_scene(scene, "good.qmz", platform::open_case_blind).ok());
  EXPECT_EQ(scene.path_count, 1);
  EXPECT_EQ(open_descriptors(), before);
}

// Every way a file on disk can be refused has its own refusal and its own
// line of text; a FIFO without a writer is not waited for.
TEST_F(LoadSceneFileTest, EachRefusalSaysWhy) {
  write_file("empty.qmz", "");
  ASSERT_EQ(mkdir("dir.qmz", 0755), 0);
  ASSERT_EQ(mkfifo("fifo.qmz", 0644), 0);
  ASSERT_EQ(symlink("/dev/null", "null.qmz"), 0);
  write_file("step.qmz", kTwoPoints + "1\r\n40 4\r\n");
  write_file("short.qmz", kTwoPoints + "2\r\n1 0\r\n");
  write_file("unended.qmz", kTwoPoints + "2\r\n1 0\r\n2 4");
  write_file("huge.qmz", "1\r\n1e39 0 0\r\n0\r\n");
  write_file("long.qmz", "1\r\n" + string(1200, '1') + "\r\n0\r\n");
  write_file("wrap.qmz", kTwoPoints + "1\r\n65538 4\r\n");
  write_file("minus.qmz", kTwoPoints + "1\r\n-1 4\r\n");
  write_file("count.qmz", "70000\r\n");
  write_file("colour.qmz", kTwoPoints + "1\r\n2 65540\r\n");
  struct Case {
    const char* name;
    SceneRefusal refusal;
    uint32_t line;
    const char* text;
  } const cases[] = {
      {"nosuch.qmz", SceneRefusal::kNotFound, 0, "no such file"},
      {"empty.qmz", SceneRefusal::kEmpty, 0, "the file is empty"},
      {"dir.qmz", SceneRefusal::kDirectory, 0, "is a directory, not a scene file"},
      {"fifo.qmz", SceneRefusal::kEmptyPipe, 0, "a pipe that gave nothing (no writer)"},
      {"null.qmz", SceneRefusal::kNotRegularFile, 0, "is a device, not a scene file"},
      {"step.qmz", SceneRefusal::kStepPointOutOfRange, 5, "line 5: path step names point 40 of 2"},
      {"short.qmz", SceneRefusal::kLineMissing, 6, "line 6: the file ends before this line"},
      {"unended.qmz", SceneRefusal::kLineUnended, 6,
       "line 6: the file ends inside this line (no line end)"},
      {"huge.qmz", SceneRefusal::kCoordinateOutOfRange, 2,
       "line 2: a coordinate beyond the range of 32-bit floats"},
      {"long.qmz", SceneRefusal::kLineTooLong, 2, "line 2: longer than 999 characters"},
      {"wrap.qmz", SceneRefusal::kStepPointOutOfRange, 5,
       "line 5: path step names point 65538 of 2"},
      {"minus.qmz", SceneRefusal::kStepPointOutOfRange, 5, "line 5: path step names point -1 of 2"},
      {"count.qmz", SceneRefusal::kCountOutOfRange, 1,
       "line 1: the count 70000 does not fit 0 to 65535"},
      {"colour.qmz", SceneRefusal::kColorOutOfRange, 5,
       "line 5: the colour 65540 does not fit -32768 to 32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    const SceneLoad load = load_scene(scene, c.name, platform::open_case_blind);
    EXPECT_EQ(load.refusal, c.refusal);
    EXPECT_EQ(load.line, c.line);
    EXPECT_EQ(describe_refusal(load), c.text);
    EXPECT_EQ(scene.points, nullptr);
  }
  EXPECT_EQ(describe_refusal(SceneLoad{}), "");
  SceneLoad odd;
  odd.refusal = SceneRefusal::kCannotOpen;
  odd.error = EMFILE;
  EXPECT_EQ(describe_refusal(odd), string("cannot be opened: ") + std::strerror(EMFILE));
}

TEST(SampleScenesTest, EveryShippedSceneLoads) {
  for (const char* name : {"curve5.qmz", "cube.qmz", "axes.qmz", "icosahedron.qmz", "helix.qmz"}) {
    SCOPED_TRACE(name);
    Scene scene;
    const string path = string(WEFT_SOURCE_DIR) + "/scenes/" + name;
    ASSERT_TRUE(load_scene(scene, path.c_str(), platform::open_case_blind).ok());
    EXPECT_GT(scene.path_count, 0);
    bool has_move_after_a_line = false;
    for (int i = 2; i <= scene.path_count; ++i) {
      if (scene.path[i].color == 0 && scene.path[i - 1].color != 0) has_move_after_a_line = true;
    }
    if (string(name) != "curve5.qmz") {
      EXPECT_TRUE(has_move_after_a_line);
    }
  }
}

}  // namespace

namespace {

// Random bytes rich in what the line reader decides on (line ends, NUL, TAB,
// byte 255), with lines of every length up to past 999, over several of the
// reader's blocks.
string random_line_bytes(std::mt19937& random, size_t size, bool with_255) {
  const char alphabet[] = {'1', '.', '-', ' ', 'a', '\t', '\0', '\r', '\n', '\v'};
  string bytes;
  while (bytes.size() < size) {
    const uint32_t kind = random() % 8;
    if (kind == 0) {  // a long line, around the 999 limit
      bytes.append(995 + random() % 10, 'x');
    } else if (kind == 1) {
      bytes.append(random() % 300, '7');
    } else {
      bytes += alphabet[random() % sizeof alphabet];
    }
  }
  if (with_255) bytes[bytes.size() - 1 - random() % 1000] = '\xff';
  return bytes;
}

TEST(SceneLineTest, BlockReaderGivesTheLinesOfTheByteReader) {
  std::mt19937 random(15);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // Sizes across the 64 KiB block, and a CR as the last byte of one block.
    string bytes = random_line_bytes(random, 70000 + random() % 140000, round % 3 == 0);
    if (round % 4 == 1 || round % 4 == 2) {
      bytes[65535] = '\r';
      bytes[65536] = round % 4 == 1 ? '\n' : 'q';
    }
    std::FILE* by_byte = fmemopen(&bytes[0], bytes.size(), "rb");
    // A file on disk is read in blocks, a stream without a file line by line.
    std::FILE* by_block = nullptr;
    if (round % 2 == 0) {
      by_block = std::tmpfile();
      ASSERT_NE(by_block, nullptr);
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), by_block), bytes.size());
      std::rewind(by_block);
    } else {
      by_block = fmemopen(&bytes[0], bytes.size(), "rb");
    }
    ASSERT_TRUE(by_byte != nullptr && by_block != nullptr);
    SceneLineReader lines(by_block);
    char want[kSceneLineSize], got[kSceneLineSize + 1];
    got[kSceneLineSize] = '#';  // a guard byte just past the line buffer
    char(&line)[kSceneLineSize] = *reinterpret_cast<char(*)[kSceneLineSize]>(got);
    int count = 0;
    for (;; ++count) {
      const int16_t expected = read_scene_line(by_byte, want);
      ASSERT_EQ(lines.read(line), expected) << "line " << count;
      if (expected >= 0) {  // a line, or what there is of an unended one
        ASSERT_STREQ(line, want) << "line " << count;
      }
      if (expected == 0) break;
    }
    EXPECT_GT(count, 100);
    EXPECT_EQ(got[kSceneLineSize], '#');
    std::fclose(by_byte);
    std::fclose(by_block);
  }
}

TEST(SceneLineTest, AStreamIsReadNoFurtherThanTheLastLineNeeded) {
  // From a stream that is not a file (a pipe, a terminal) the loader takes
  // what it needs and no more, as reading byte by byte does: after a CR,
  // the byte that follows is looked at and given back.
  for (const string end : {"\r\n", "\n", "\r"}) {
    string bytes = "1\r\n0 0 0\r\n1\r\n1 0" + end + "rest";
    SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF");
    std::FILE* f = fmemopen(&bytes[0], bytes.size(), "rb");
    ASSERT_NE(f, nullptr);
    Scene scene;
    ASSERT_TRUE(load_scene_from(scene, f).ok());
    string rest;
    for (int c; (c = std::fgetc(f)) != EOF;) rest += static_cast<char>(c);
    EXPECT_EQ(rest, "rest");
    std::fclose(f);
  }
}

// A random decimal field: sign, digits, point, digits, exponent, and now and
// then something after it; never empty (that would be no field).
string random_number_field(std::mt19937& random) {
  static const char* const signs[] = {"", "", "-", "+"};
  string s = signs[random() % 4];
  auto digits = [&](uint32_t most) {
    const uint32_t n = random() % (most + 1);
    for (uint32_t i = 0; i < n; ++i) s += static_cast<char>('0' + random() % 10);
  };
  digits(random() % 4 == 0 ? 45 : 8);
  if (random() % 2 == 0) {
    s += '.';
    digits(random() % 4 == 0 ? 40 : 6);
  }
  if (random() % 3 == 0) {
    s += random() % 2 == 0 ? 'e' : 'E';
    if (random() % 2 == 0) s += random() % 2 == 0 ? '-' : '+';
    digits(3);
  }
  if (random() % 8 == 0) s += random() % 2 == 0 ? "x1" : ".5e";
  return s.empty() ? "-" : s;  // a field, if one without a number
}

TEST(ScenePointTest, CoordinatesAreThoseOfTheDecimalReader) {
  // The loader reads a coordinate with std::from_chars; every bit, and the
  // refusal beyond the float range, must be those of decimal_real.
  std::mt19937 random(1513);
  for (int i = 0; i < 200000; ++i) {
    const string fields[3] = {random_number_field(random), random_number_field(random),
                              random_number_field(random)};
    const string line = fields[0] + " " + fields[1] + "  " + fields[2];
    float want[3] = {0, 0, 0};
    bool want_ok = true;
    for (int k = 0; k < 3 && want_ok; ++k) {
      want[k] = to_float32(decimal_real(fields[k].c_str()));
      if (!std::isfinite(want[k])) want_ok = false;
    }
    ScenePoint p;
    const bool ok = parse_point_line(line.c_str(), p);
    ASSERT_EQ(ok, want_ok) << line;
    if (!ok) continue;
    const float got[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(std::memcmp(&got[k], &want[k], sizeof got[k]), 0)
          << line << ": field " << k << " " << got[k] << " vs " << want[k];
    }
  }
}

}  // namespace
