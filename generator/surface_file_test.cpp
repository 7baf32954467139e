/*
 * Tests write_surface_file() end to end in a scratch folder. A saddle plan built by hand is
 * written twice, once to a console that is not a terminal and once to one that is. Each time the
 * console text is checked, and the file is compared byte for byte with what write_surface() gives
 * on a temporary stream. The two failures checked are a missing folder, which leaves no file, and
 * a link to /dev/full, which is left in place.
 */
#include "generator/surface_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "generator/expression_check.h"
#include "generator/generator_test_support.h"

namespace {

using weft_test::entries;
using weft_test::expect_scene_loads;
using weft_test::read_file;
using weft_test::ScratchDir;

// A plan made by hand, as a caller without the dialogue makes one.
SurfacePlan saddle(const std::string& file_name) {
  SurfacePlan plan;
  std::snprintf(plan.file_name, sizeof plan.file_name, "%s", file_name.c_str());
  std::snprintf(plan.var1, sizeof plan.var1, "u");
  std::snprintf(plan.var2, sizeof plan.var2, "v");
  std::snprintf(plan.f1, sizeof plan.f1, "u");
  std::snprintf(plan.f2, sizeof plan.f2, "v");
  std::snprintf(plan.f3, sizeof plan.f3, "u*v");
  // The plan's expressions are meant to be as check_expression() leaves them; for "u*v" the test
  // expects it to return 1.
  EXPECT_EQ(check_expression(plan.f3), 1);
  plan.min1 = plan.min2 = -1.0f;
  plan.max1 = plan.max2 = 1.0f;
  // Both counts lie within 5..500, so they pass settle_subdivisions unchanged and give the 7 x 6
  // grid that expect_scene_loads checks together with colours 2 and 13.
  plan.subdiv1 = 6;
  plan.subdiv2 = 5;
  plan.color1 = 2;
  plan.color2 = 13;
  return plan;
}

TEST(WriteSurfaceFile, WritesThePlanAsTheStreamWriterDoes) {
  ScratchDir dir;
  const SurfacePlan plan = saddle(dir / "Saddle.qmz");
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "not a terminal");
    platform::MemoryConsole console("", terminal);
    ASSERT_EQ(write_surface_file(plan, console), kWeftgenCreated);
    // The whole name as given, in capitals.
    std::string name = dir / "Saddle.qmz";
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The code page 437 square that write_cp437(254) puts on the console is expected in the memory
    // console's output as U+25A0.
    const std::string shown = "\u25A0 File " + name + " successfully created!\n";
    const std::string output = console.output();
    // The blank line is written before sampling starts, so it comes first even when "Thinking..."
    // follows.
    EXPECT_EQ(output.substr(0, 1), "\n");
    EXPECT_EQ(output.substr(output.size() - shown.size()), shown);
    EXPECT_EQ(output.find("Thinking...") != std::string::npos, terminal);

    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(write_surface(plan, stream));
    // After writing, ftell gives the number of bytes the stream writer produced, which sizes the
    // buffer for the read-back.
    std::string expected(static_cast<size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    ASSERT_EQ(std::fread(&expected[0], 1, expected.size(), stream), expected.size());
    std::fclose(stream);
    EXPECT_EQ(read_file(dir / "Saddle.qmz"), expected);
    expect_scene_loads(dir / "Saddle.qmz", 7, 6, 2, 13);
  }
  // The second run replaced the first file: nothing else is left.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"Saddle.qmz"});
}

TEST(WriteSurfaceFile, RefusalsLeaveNoFile) {
  ScratchDir dir;
  platform::MemoryConsole console("", false);
  EXPECT_EQ(write_surface_file(saddle(dir / "no/such/folder.qmz"), console), kWeftgenCannotOpen);
  EXPECT_EQ(console.output(), "");  // the reason went to standard error
  EXPECT_TRUE(entries(dir.path()).empty());

  const std::string full = dir / "full.qmz";
  // Opening the link succeeds but the writes fail, so the result is a write failure, not a failure
  // to open.
  ASSERT_EQ(::symlink("/dev/full", full.c_str()), 0);
  EXPECT_EQ(write_surface_file(saddle(full), console), kWeftgenWriteFailed);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"full.qmz"});  // the link stays
}

}  // namespace
