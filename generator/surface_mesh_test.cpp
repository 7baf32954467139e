#include "generator/surface_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/pc_text.h"
#include "generator/expression_check.h"
#include "scene/mesh_writer.h"

namespace {

SurfacePlan torus_plan(int16_t n1, int16_t n2) {
  SurfacePlan plan;
  std::snprintf(plan.var1, sizeof plan.var1, "u");
  std::snprintf(plan.var2, sizeof plan.var2, "v");
  std::snprintf(plan.f1, sizeof plan.f1, "(2+cos(v))*cos(u)");
  std::snprintf(plan.f2, sizeof plan.f2, "(2+cos(v))*sin(u)");
  std::snprintf(plan.f3, sizeof plan.f3, "sin(v)");
  plan.min1 = plan.min2 = 0.0f;
  plan.max1 = plan.max2 = 6.2831853f;
  plan.subdiv1 = n1;
  plan.subdiv2 = n2;
  plan.color1 = 14;
  plan.color2 = 1;
  plan.format = SurfaceFormat::kObj;
  for (char* f : {plan.f1, plan.f2, plan.f3}) EXPECT_EQ(check_expression(f), 1) << f;
  return plan;
}

// The mesh's points are the scene's: each vertex is a point of the QMZ
// file that write_surface() writes for the same plan, to its three decimals.
TEST(SurfaceMesh, VerticesAreTheScenesPoints) {
  const SurfacePlan plan = torus_plan(12, 6);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(write_surface(plan, f));
  std::rewind(f);
  unsigned count = 0;
  ASSERT_EQ(std::fscanf(f, "%u", &count), 1);
  ASSERT_EQ(count, 13u * 7);
  std::vector<MeshPoint> scene(count);
  for (MeshPoint& p : scene) ASSERT_EQ(std::fscanf(f, "%lf %lf %lf", &p.x, &p.y, &p.z), 3);
  std::fclose(f);

  SurfaceMeshNotes notes;
  const Mesh mesh = make_surface_mesh(plan, notes);
  EXPECT_FALSE(notes.folded);
  EXPECT_FALSE(notes.empty);
  ASSERT_EQ(mesh.vertices.size(), 12u * 6);  // both seams welded
  EXPECT_EQ(mesh.faces.size(), 12u * 6);
  for (size_t v = 0; v < mesh.vertices.size(); ++v) {
    const MeshPoint& m = mesh.vertices[v];
    bool found = false;
    for (const MeshPoint& p : scene) {
      found = found || (std::fabs(p.x - m.x) <= 0.0005 && std::fabs(p.y - m.y) <= 0.0005 &&
                        std::fabs(p.z - m.z) <= 0.0005);
    }
    EXPECT_TRUE(found) << "vertex " << v << " (" << m.x << ", " << m.y << ", " << m.z << ")";
  }
}

// Colour 1 at both ends of the second range, colour 2 halfway, so that a
// surface closed in that direction has no seam of colour.
TEST(SurfaceMesh, ColoursRunFromTheFirstToTheSecondAndBack) {
  const SurfacePlan plan = torus_plan(8, 4);
  SurfaceMeshNotes notes;
  const Mesh mesh = make_surface_mesh(plan, notes);
  ASSERT_EQ(mesh.colors.size(), mesh.vertices.size());
  auto rgb = [](const MeshColor& c) {
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
  };
  // Row j of the grid is the circle at v = j * 2 pi / 4; its first point is
  // vertex j * 8 (rows of 9 points, the last of each welded to the first).
  EXPECT_EQ(rgb(mesh.colors[0]), platform::kPalette[14]);     // v = 0
  EXPECT_EQ(rgb(mesh.colors[2 * 8]), platform::kPalette[1]);  // v = pi
  const MeshColor between = mesh.colors[8];                   // v = pi / 2
  EXPECT_EQ(between.r, (0xFF + 0x00 + 1) / 2);
  EXPECT_EQ(between.b, (0x55 + 0xAA + 1) / 2);
}

TEST(SurfaceMesh, ThicknessFoldingAndEmptyMeshesAreNoted) {
  SurfacePlan plan = torus_plan(40, 20);
  plan.thickness = 2.5;  // the tube's radius is 1
  SurfaceMeshNotes notes;
  make_surface_mesh(plan, notes);
  EXPECT_TRUE(notes.folded);

  SurfacePlan line = torus_plan(10, 10);
  std::snprintf(line.f1, sizeof line.f1, "u");  // a line: every cell collapses
  std::snprintf(line.f2, sizeof line.f2, "0");
  std::snprintf(line.f3, sizeof line.f3, "0");
  for (char* f : {line.f1, line.f2, line.f3}) EXPECT_EQ(check_expression(f), 1) << f;
  notes = SurfaceMeshNotes{};
  EXPECT_TRUE(make_surface_mesh(line, notes).faces.empty());
  EXPECT_TRUE(notes.empty);
}

}  // namespace
