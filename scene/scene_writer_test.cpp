#include "scene/scene_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "scene/scene_test_support.h"

namespace {

using std::string;

// What `write` puts into a stream, as bytes.
template <typename Write>
string written_bytes(Write write, bool expect_ok = true) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return "";
  }
  EXPECT_EQ(write(f), expect_ok);
  string bytes;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(f);
  return bytes;
}

TEST(SceneWriterTest, LinesAsEveryWriterWritesThem) {
  struct Case {
    const char* what;
    double x, y, z;
    const char* line;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"three decimals, at least six wide", 1, -2.5, 0.0625, " 1.000 -2.500  0.062\r\n"},
      {"wide values keep every digit", 123456.789, -0.0004, 1e10,
       "123456.789 -0.000 10000000000.000\r\n"},
      {"largest float is written", FLT_MAX, 0, 0,
       "340282346638528859811704183484516925440.000  0.000  0.000\r\n"},
      {"beyond the float range becomes 0", 3.5e38, -1e39, 1, " 0.000  0.000  1.000\r\n"},
      {"NaN and infinities become 0", std::nan(""), inf, -inf, " 0.000  0.000  0.000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(written_bytes([&](std::FILE* f) { return write_scene_point(f, c.x, c.y, c.z); }),
              c.line);
  }
  EXPECT_EQ(written_bytes([](std::FILE* f) { return write_scene_count(f, 65535); }), "65535\r\n");
  EXPECT_EQ(written_bytes([](std::FILE* f) { return write_scene_step(f, 40000, 0); }),
            "40000 0\r\n");
  EXPECT_EQ(written_bytes([](std::FILE* f) { return write_scene_step(f, 1, 15); }), "1 15\r\n");
}

TEST(SceneWriterTest, DraftIsWrittenInFileOrderAndReadsBack) {
  SceneDraft draft;
  const uint32_t a = draft.point(0, 0, 0);
  const uint32_t b = draft.point(2, 0, 0);
  const uint32_t c = draft.point(2, 1, 0);
  EXPECT_EQ(c, 3u);
  draft.move(a);
  draft.draw(b, 14);
  draft.draw(c, 9);
  const string bytes = written_bytes([&](std::FILE* f) { return write_scene(f, draft); });
  EXPECT_EQ(bytes,
            "3\r\n 0.000  0.000  0.000\r\n 2.000  0.000  0.000\r\n 2.000  1.000  0.000\r\n"
            "3\r\n1 0\r\n2 14\r\n3 9\r\n");

  Scene scene;
  ASSERT_TRUE(read_scene_bytes(scene, bytes).ok());
  ASSERT_EQ(scene.point_count, 3);
  ASSERT_EQ(scene.path_count, 3);
  EXPECT_EQ(scene.path[2].point, 2);
  EXPECT_EQ(scene.path[2].color, 14);
  EXPECT_EQ(scene.path[3].color, 9);
  EXPECT_NEAR(scene.points[2].x, 0.70711, 1e-5);  // normalised on load
}

TEST(SceneWriterTest, TooManyPointsOrStepsWriteNothing) {
  SceneDraft points;
  for (size_t i = 0; i <= kMaxSceneCount; ++i) points.point(0, 0, 0);
  EXPECT_EQ(written_bytes([&](std::FILE* f) { return write_scene(f, points); }, false), "");

  SceneDraft steps;
  steps.point(0, 0, 0);
  for (size_t i = 0; i <= kMaxSceneCount; ++i) steps.move(1);
  EXPECT_EQ(written_bytes([&](std::FILE* f) { return write_scene(f, steps); }, false), "");

  steps.steps.pop_back();  // exactly the most a file holds
  const string bytes = written_bytes([&](std::FILE* f) { return write_scene(f, steps); });
  EXPECT_EQ(bytes.substr(0, 32), "1\r\n 0.000  0.000  0.000\r\n65535\r\n");
}

TEST(SceneWriterTest, FailedWritesAreReported) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr) << "no /dev/full";
  std::setvbuf(full, nullptr, _IONBF, 0);  // every line reaches the device at once
  EXPECT_FALSE(write_scene_count(full, 1));
  EXPECT_FALSE(write_scene_point(full, 1, 2, 3));
  EXPECT_FALSE(write_scene_step(full, 1, 2));
  SceneDraft draft;
  draft.point(1, 2, 3);
  EXPECT_FALSE(write_scene(full, draft));
  std::fclose(full);
}

}  // namespace
