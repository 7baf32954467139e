/*
 * Checks that the scene writer's lines match printf byte for byte, that a draft is written in file
 * order and loads back through the scene reader, that a draft too large for a file writes nothing,
 * and that failed writes are reported and remembered. Each check runs a write into a temporary
 * file and reads the bytes back, so it sees exactly what reached the stream. Point lines are
 * compared with snprintf over hand-picked awkward values and over random values, and count and
 * step lines over every 16-bit number. The failure tests write to /dev/full with stdio buffering
 * off.
 */
#include "scene/scene_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "scene/scene_test_support.h"

namespace {

using std::string;

// One line of each kind, as format_scene_*() gives it, written to `out`.
bool write_scene_count(std::FILE* out, uint16_t count) {
  // Each format function needs kSceneLineRoom bytes, so one stack line is enough for one call.
  char line[kSceneLineRoom];
  const size_t length = format_scene_count(line, count);
  return std::fwrite(line, 1, length, out) == length;
}
bool write_scene_point(std::FILE* out, double x, double y, double z) {
  char line[kSceneLineRoom];
  const size_t length = format_scene_point(line, x, y, z);
  return std::fwrite(line, 1, length, out) == length;
}
bool write_scene_step(std::FILE* out, uint16_t point, uint16_t color) {
  char line[kSceneLineRoom];
  const size_t length = format_scene_step(line, point, color);
  return std::fwrite(line, 1, length, out) == length;
}

// What `write` puts into a stream, as bytes.
template <typename Write>
string written_bytes(Write write, bool expect_ok = true) {
  // tmpfile opens for update, so the same stream can be read back after the write.
  std::FILE* f = std::tmpfile();
  if (f == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return "";
  }
  // Failure cases pass false here and still get the bytes back, which must then be empty.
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
  // -0.0004 rounds to "-0.000" with its sign kept, and 0.0625 is an exact tie that rounds to even,
  // "0.062".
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
  // 40000 is above 32767, so this checks that a point number is printed unsigned.
  EXPECT_EQ(written_bytes([](std::FILE* f) { return write_scene_step(f, 40000, 0); }),
            "40000 0\r\n");
  EXPECT_EQ(written_bytes([](std::FILE* f) { return write_scene_step(f, 1, 15); }), "1 15\r\n");
}

TEST(SceneWriterTest, DraftIsWrittenInFileOrderAndReadsBack) {
  SceneDraft draft;
  // Point numbers start at 1, so a, b and c are 1, 2 and 3.
  const uint32_t a = draft.point(0, 0, 0);
  const uint32_t b = draft.point(2, 0, 0);
  const uint32_t c = draft.point(2, 1, 0);
  EXPECT_EQ(c, 3u);
  // move is a draw with colour 0, hence the step line "1 0".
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
  // The second step, "2 14", is found at path[2], so the loaded path is indexed from 1, as the
  // points are.
  EXPECT_EQ(scene.path[2].point, 2);
  EXPECT_EQ(scene.path[2].color, 14);
  EXPECT_EQ(scene.path[3].color, 9);
  EXPECT_NEAR(scene.points[2].x, 0.70711, 1e-5);  // normalised on load
}

TEST(SceneWriterTest, TooManyPointsOrStepsWriteNothing) {
  SceneDraft points;
  // The loop runs kMaxSceneCount + 1 times, one more than a file holds.
  for (size_t i = 0; i <= kMaxSceneCount; ++i) points.point(0, 0, 0);
  EXPECT_EQ(written_bytes([&](std::FILE* f) { return write_scene(f, points); }, false), "");

  SceneDraft steps;
  steps.point(0, 0, 0);
  for (size_t i = 0; i <= kMaxSceneCount; ++i) steps.move(1);
  EXPECT_EQ(written_bytes([&](std::FILE* f) { return write_scene(f, steps); }, false), "");

  steps.steps.pop_back();  // exactly the most a file holds
  const string bytes = written_bytes([&](std::FILE* f) { return write_scene(f, steps); });
  // 32 bytes is "1\r\n" (3), the point line (22) and "65535\r\n" (7).
  EXPECT_EQ(bytes.substr(0, 32), "1\r\n 0.000  0.000  0.000\r\n65535\r\n");
}

TEST(SceneWriterTest, FailedWritesAreReported) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr) << "no /dev/full";
  // With no stdio buffer, fwrite's result shows the device's failure.
  std::setvbuf(full, nullptr, _IONBF, 0);  // every line reaches the device at once
  SceneTextBuffer lines(full);
  // Lines only gather in the block, so nothing fails before flush.
  EXPECT_TRUE(lines.count(1));  // gathered, not yet written
  EXPECT_TRUE(lines.point(1, 2, 3));
  EXPECT_TRUE(lines.step(1, 2));
  EXPECT_FALSE(lines.flush());
  // room() tests ok_ first, so no line is added after a failure.
  EXPECT_FALSE(lines.count(1));  // and refused from then on
  SceneDraft draft;
  draft.point(1, 2, 3);
  // A new buffer starts with ok_ true; this fails only at its final flush.
  EXPECT_FALSE(write_scene(full, draft));
  std::fclose(full);
}

}  // namespace

namespace {

// What printf makes of a point line, as the writer's reference.
std::string printf_point(double x, double y, double z) {
  char line[kSceneLineRoom];
  const int n = std::snprintf(line, sizeof line, "%6.3f %6.3f %6.3f\r\n", x, y, z);
  return n < 0 ? std::string("snprintf failed") : std::string(line, static_cast<size_t>(n));
}

std::string formatted_point(double x, double y, double z) {
  char line[kSceneLineRoom];
  // format_scene_point gives the length it wrote, which bounds the string.
  return std::string(line, format_scene_point(line, x, y, z));
}

// The values whose bytes are most easily got wrong: signs of zero, exact
// ties at the third decimal (printf rounds them to even), the neighbours of
// ties, carries into a new digit, widths around six and the float range's ends.
std::vector<double> awkward_values() {
  std::vector<double> values = {
      0.0,     -0.0,     1e-300,  -1e-300,  4.9e-324,   -4.9e-324, 0.0005,     -0.0005,  0.0015,
      0.0625,  -0.0625,  0.1875,  0.9995,   -0.9995,    9.9995,    99.9995,    999.9995, -99.9995,
      1.0,     -1.0,     10.0,    -10.0,    100.0,      1e15,      1e22,       1e23,     123.4565,
      FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN, 16777217.0, 0.49999,   -0.00049999};
  // The multiples of 1/2048 in -2..2: among them every exact tie at the
  // third decimal there (the odd sixteenths).
  for (int k = -4096; k <= 4096; k += 1) values.push_back(static_cast<double>(k) / 2048.0);
  // n is taken first, so only the listed values get neighbours and the loop does not run over its
  // own additions.
  const size_t n = values.size();
  for (size_t i = 0; i < n; ++i) {
    // One step up and one down around each value, so both sides of every tie are tried.
    values.push_back(std::nextafter(values[i], 1e300));
    values.push_back(std::nextafter(values[i], -1e300));
  }
  return values;
}

TEST(SceneWriterTest, PointBytesAreThoseOfPrintfForAwkwardValues) {
  for (const double value : awkward_values()) {
    // The negated test also skips NaN, whose comparisons are all false.
    if (!(std::fabs(value) <= FLT_MAX)) continue;  // beyond the float range: 0 (tested above)
    SCOPED_TRACE(value);
    // -value checks the sign handling, and value / 7 gives a value that is seldom a tie.
    ASSERT_EQ(formatted_point(value, -value, value / 7), printf_point(value, -value, value / 7));
  }
}

TEST(SceneWriterTest, PointBytesAreThoseOfPrintfForRandomValues) {
  // A fixed seed, so a failing value comes back on every run.
  std::mt19937_64 random(20261213);
  // Random bit patterns over the whole float range, random floats (the
  // evaluator's operands), and values near the 0.0005 steps where rounding
  // turns.
  for (int i = 0; i < 300000; ++i) {
    uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    // A pattern that is NaN, infinite or beyond the float range is replaced by its top 53 bits
    // scaled by 2^-40, a value below 8192 with many fraction bits.
    if (!(std::fabs(any) <= FLT_MAX)) any = std::ldexp(static_cast<double>(bits >> 11), -40);
    const uint32_t float_bits = static_cast<uint32_t>(random());
    float f;
    std::memcpy(&f, &float_bits, sizeof f);
    // Non-finite floats are replaced by 0.5.
    const double single = std::isfinite(f) ? static_cast<double>(f) : 0.5;
    const double near_step =
        static_cast<double>(static_cast<int64_t>(random() % 20000001) - 10000000) * 0.0005;
    // z sits one double away from that multiple, above on even passes and below on odd ones.
    const double x = any, y = single, z = std::nextafter(near_step, i % 2 == 0 ? 1e9 : -1e9);
    const std::string got = formatted_point(x, y, z);
    const std::string want = printf_point(x, y, z);
    if (got != want) {
      // Hex floats show the exact inputs. The test stops at the first mismatch rather than
      // reporting thousands.
      ADD_FAILURE() << std::hexfloat << x << " " << y << " " << z << ": " << got << " vs " << want;
      return;
    }
  }
}

TEST(SceneWriterTest, CountAndStepBytesAreThoseOfPrintf) {
  // A 32-bit counter lets the loop end after 65535, where a 16-bit one would wrap.
  for (uint32_t n = 0; n <= 65535; ++n) {
    char want[32];
    char line[kSceneLineRoom];
    std::snprintf(want, sizeof want, "%u\r\n", n);
    ASSERT_EQ(std::string(line, format_scene_count(line, static_cast<uint16_t>(n))), want);
    // Pairing n with 65535 - n puts both ends of the range in each field.
    std::snprintf(want, sizeof want, "%u %u\r\n", n, 65535 - n);
    ASSERT_EQ(std::string(line, format_scene_step(line, static_cast<uint16_t>(n),
                                                  static_cast<uint16_t>(65535 - n))),
              want);
  }
}

TEST(SceneWriterTest, BufferedTextIsWrittenInOrderAndFailuresAreKept) {
  // More than one block, so that the text goes out in several writes.
  const string bytes = written_bytes([](std::FILE* f) {
    SceneTextBuffer text(f);
    bool ok = text.count(65535);
    // ok short-circuits, so no line is added once a call has failed.
    for (uint32_t i = 0; i < 65535; ++i) ok = ok && text.point(i, -0.5 * i, 1e-4 * i);
    for (uint32_t i = 0; i < 65535; ++i) ok = ok && text.step(static_cast<uint16_t>(i), 15);
    return ok && text.flush();
  });
  string want = "65535\r\n";
  for (uint32_t i = 0; i < 65535; ++i) want += printf_point(i, -0.5 * i, 1e-4 * i);
  for (uint32_t i = 0; i < 65535; ++i) want += std::to_string(i) + " 15\r\n";
  // More than 2 MiB of text needs several writes of the 1 MiB block.
  ASSERT_GT(want.size(), size_t{2} << 20);
  // Comparing inside EXPECT_TRUE keeps gtest from printing two strings of megabytes.
  EXPECT_TRUE(bytes == want) << "the buffered text differs from the lines written one by one";

  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr) << "no /dev/full";
  std::setvbuf(full, nullptr, _IONBF, 0);
  SceneTextBuffer text(full);
  EXPECT_TRUE(text.count(1));  // gathered, not yet written
  EXPECT_FALSE(text.flush());
  // flush leaves ok_ false and does not write again.
  EXPECT_FALSE(text.flush()) << "a failed write is remembered";
  EXPECT_FALSE(text.step(1, 2));
  std::fclose(full);
}

}  // namespace
