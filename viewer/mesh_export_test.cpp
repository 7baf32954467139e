/*
 * Tests scene_mesh and write_scene_mesh on scenes that are written as scene files and loaded
 * through load_scene. A box checks that vertices come back in file units and that faces drawn in
 * mixed order end up with a positive volume. A grid torus is exported in each of the three formats
 * and read back. The checks cover welded seams, a closed and consistently facing surface, and no
 * leftover files. A path through a missing directory checks the failure status.
 */
#include "viewer/mesh_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scene/mesh_writer.h"
#include "scene/scene_writer.h"
#include "tests/support/files.h"
#include "tests/support/grid_torus_scene.h"
#include "tests/support/mesh_readers.h"
#include "tests/support/scratch_dir.h"
#include "viewer/scene_file.h"
#include "viewer/viewer.h"

namespace {

// Writes `draft` as a scene file and loads it as spinvue does.
void load_draft(const SceneDraft& draft, const std::string& path, Scene& scene) {
  // An ASSERT in this void helper returns only from the helper; the calling test goes on, so a
  // failure here also shows in its later checks.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(write_scene(f, draft));
  ASSERT_EQ(std::fclose(f), 0);
  ASSERT_NE(load_scene(scene, path.c_str()), 0);
}

// A box from (1, 2, 3) to (3, 5, 4), its twelve edges drawn in an order
// that gives its faces no common facing.
SceneDraft box_draft() {
  SceneDraft d;
  // Bit 0 of k picks x, bit 1 picks y and bit 2 picks z; for example, k = 5 gives the corner (3,
  // 2, 4), which is point 6.
  for (int k = 0; k < 8; ++k) d.point(k & 1 ? 3 : 1, k & 2 ? 5 : 2, k & 4 ? 4 : 3);
  const int edges[12][2] = {{1, 2}, {4, 2}, {3, 4}, {1, 3}, {5, 6}, {6, 8},
                            {8, 7}, {5, 7}, {1, 5}, {6, 2}, {3, 7}, {8, 4}};
  for (const auto& e : edges) {
    d.move(static_cast<uint32_t>(e[0]));
    d.draw(static_cast<uint32_t>(e[1]), 4);
  }
  return d;
}

TEST(SceneMesh, BoxInFileUnitsFacingOutward) {
  weft_test::ScratchDir dir;
  Scene scene;
  load_draft(box_draft(), dir / "box.qmz", scene);
  const Mesh mesh = scene_mesh(scene);
  ASSERT_EQ(mesh.vertices.size(), 8u);
  for (const MeshPoint& p : mesh.vertices) {
    // Each vertex is a box corner, so its distance from the centre (2, 3.5, 3.5) on each axis is
    // that axis's half-extent.
    EXPECT_NEAR(std::fabs(p.x - 2), 1.0, 1e-6);
    EXPECT_NEAR(std::fabs(p.y - 3.5), 1.5, 1e-6);
    EXPECT_NEAR(std::fabs(p.z - 3.5), 0.5, 1e-6);
  }
  EXPECT_EQ(mesh.faces.size(), 6u);
  // A positive volume of 2 by 3 by 1 shows the faces were turned outward despite the drawing
  // order.
  EXPECT_NEAR(mesh_volume(mesh), 2 * 3 * 1, 1e-5);
}

TEST(SceneMesh, WritesEachFormatThroughTheSafePath) {
  weft_test::ScratchDir dir;
  Scene scene;
  ASSERT_TRUE(weft_test::write_grid_torus(dir / "torus.qmz", 41));
  ASSERT_NE(load_scene(scene, (dir / "torus.qmz").c_str()), 0);
  for (const char* name : {"t.obj", "t.stl", "t.ply"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(write_scene_mesh(scene, dir / name), kViewerExitOk);
    const std::string bytes = weft_test::read_file(dir / name);
    const std::string ext = std::string(name).substr(2);
    const weft_test::ReadMesh m = ext == "obj"   ? weft_test::read_obj(bytes)
                                  : ext == "stl" ? weft_test::read_stl(bytes)
                                                 : weft_test::read_ply(bytes);
    ASSERT_TRUE(m.ok) << m.error;
    // The seams' repeated points welded: 40 x 40 vertices, a closed torus.
    EXPECT_EQ(m.vertices.size(), 1600u);
    // OBJ keeps the 1600 quads as they are, while the STL and PLY files as read hold two triangles
    // per quad, 3200 in all.
    EXPECT_EQ(m.faces.size(), ext == "obj" ? 1600u : 3200u);
    const weft_test::EdgeReport r = weft_test::edge_report(m);
    // Zero for all three counts means every edge is shared by exactly two faces running opposite
    // ways: the surface is closed and consistently oriented.
    EXPECT_EQ(r.border + r.same_way + r.more_than_two, 0u);
    EXPECT_GT(weft_test::volume(m), 0.97 * 2 * M_PI * M_PI * 2);
  }
  // Only the named files remain, so no temporary file from the safe write was left behind.
  EXPECT_EQ(weft_test::entries(dir.path()),
            (std::vector<std::string>{"t.obj", "t.ply", "t.stl", "torus.qmz"}));
  // A file that cannot be made: one line, the status of a failed export.
  EXPECT_EQ(write_scene_mesh(scene, dir / "no/such/t.obj"), kViewerExitNoPicture);
}

}  // namespace
