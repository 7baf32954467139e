#include "scene/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "scene/mesh_writer.h"
#include "tests/support/mesh_readers.h"

namespace {

using weft_test::edge_report;
using weft_test::EdgeReport;
using weft_test::ReadMesh;

const double kPi = std::acos(-1.0);

// The points of a grid of (n1 + 1) x (n2 + 1) samples of f over
// [a1, b1] x [a2, b2], row by row (the second variable constant in a row).
std::vector<MeshPoint> sample(int n1, int n2, double a1, double b1, double a2, double b2,
                              const std::function<MeshPoint(double, double)>& f) {
  std::vector<MeshPoint> points;
  for (int j = 0; j <= n2; ++j) {
    for (int i = 0; i <= n1; ++i)
      points.push_back(f(a1 + (b1 - a1) * i / n1, a2 + (b2 - a2) * j / n2));
  }
  return points;
}

MeshPoint torus(double u, double v) {
  return {(2 + std::cos(v)) * std::cos(u), (2 + std::cos(v)) * std::sin(u), std::sin(v)};
}
MeshPoint sphere(double u, double v) {
  return {std::cos(u) * std::sin(v), std::sin(u) * std::sin(v), std::cos(v)};
}
MeshPoint moebius(double u, double v) {
  const double r = 2 + v / 2 * std::cos(u / 2);
  return {r * std::cos(u), r * std::sin(u), v / 2 * std::sin(u / 2)};
}
MeshPoint sheet(double u, double v) { return {u, v, 0.0}; }

// The grid's mesh as weftgen makes it: welded, oriented, with normals.
Mesh grid_mesh(int n1, int n2, double a1, double b1, double a2, double b2,
               const std::function<MeshPoint(double, double)>& f,
               MeshOrientation* found = nullptr) {
  Mesh mesh = mesh_from_grid(sample(n1, n2, a1, b1, a2, b2, f), {}, n1 + 1, n2 + 1);
  const MeshOrientation o = orient_mesh(mesh, true);
  if (found != nullptr) *found = o;
  set_vertex_normals(mesh);
  return mesh;
}

std::string written(const Mesh& mesh, MeshFormat format) {
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return "";
  EXPECT_TRUE(write_mesh(f, mesh, format));
  std::string bytes;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(f);
  return bytes;
}

// A closed mesh that faces one way throughout: every edge in exactly two
// faces, run once each way.
void expect_closed_and_consistent(const ReadMesh& m) {
  ASSERT_TRUE(m.ok) << m.error;
  const EdgeReport r = edge_report(m);
  EXPECT_EQ(r.border, 0u);
  EXPECT_EQ(r.same_way, 0u);
  EXPECT_EQ(r.more_than_two, 0u);
}

// The volume of the polygonal torus of radii 2 and 1 with n1 x n2 cells:
// its cross-section, a regular n2-gon of area (n2 / 2) sin(2 pi / n2) around
// radius 2, swept through n1 wedges of sin(2 pi / n1) times area times radius.
double polygonal_torus_volume(int n1, int n2) {
  const double section = n2 / 2.0 * std::sin(2 * kPi / n2);
  return n1 * std::sin(2 * kPi / n1) * section * 2.0;
}

TEST(MeshTest, TorusIsWeldedAtBothSeamsIntoClosedOutwardQuads) {
  const Mesh mesh = grid_mesh(40, 20, 0, 2 * kPi, 0, 2 * kPi, torus);
  const ReadMesh obj = weft_test::read_obj(written(mesh, MeshFormat::kObj));
  ASSERT_TRUE(obj.ok) << obj.error;
  EXPECT_EQ(obj.vertices.size(), 800u);
  ASSERT_EQ(obj.faces.size(), 800u);
  for (const auto& f : obj.faces) EXPECT_EQ(f.size(), 4u);
  expect_closed_and_consistent(obj);
  EXPECT_NEAR(weft_test::volume(obj), polygonal_torus_volume(40, 20), 1e-5);
  // One unit normal per vertex, pointing away from the tube's centre line.
  ASSERT_EQ(obj.normals.size(), 800u);
  for (size_t v = 0; v < obj.vertices.size(); ++v) {
    const auto& p = obj.vertices[v];
    const double r = std::hypot(p[0], p[1]);
    const std::array<double, 3> out = {p[0] - 2 * p[0] / r, p[1] - 2 * p[1] / r, p[2]};
    EXPECT_NEAR(weft_test::dot(obj.normals[v], obj.normals[v]), 1.0, 1e-5);
    EXPECT_GT(weft_test::dot(obj.normals[v], out), 0.9) << "vertex " << v;
  }
  // Each corner names its own vertex's normal.
  for (size_t f = 0; f < obj.faces.size(); ++f) EXPECT_EQ(obj.face_normals[f], obj.faces[f]);
}

TEST(MeshTest, SpherePolesBecomeTrianglesWithoutZeroAreaFacets) {
  // The grid runs v from the north pole (0) to the south (pi), which makes
  // the cells face inward; the closed mesh must come out facing outward.
  const Mesh mesh = grid_mesh(40, 20, 0, 2 * kPi, 0, kPi, sphere);
  const ReadMesh obj = weft_test::read_obj(written(mesh, MeshFormat::kObj));
  ASSERT_TRUE(obj.ok) << obj.error;
  EXPECT_EQ(obj.vertices.size(), 40u * 19 + 2);
  size_t triangles = 0, quads = 0;
  for (const auto& f : obj.faces) (f.size() == 3 ? triangles : quads) += 1;
  EXPECT_EQ(triangles, 80u);
  EXPECT_EQ(quads, 40u * 18);
  expect_closed_and_consistent(obj);
  EXPECT_GT(weft_test::volume(obj), 4.0);
  EXPECT_LT(weft_test::volume(obj), 4.0 * kPi / 3);

  for (const MeshFormat format : {MeshFormat::kStl, MeshFormat::kPly}) {
    SCOPED_TRACE(format == MeshFormat::kStl ? "STL" : "PLY");
    const std::string bytes = written(mesh, format);
    const ReadMesh m =
        format == MeshFormat::kStl ? weft_test::read_stl(bytes) : weft_test::read_ply(bytes);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.faces.size(), 80u + 2 * 40 * 18);
    expect_closed_and_consistent(m);
    EXPECT_NEAR(weft_test::volume(m), weft_test::volume(obj), 1e-5);
    for (const auto& f : m.faces) EXPECT_GT(weft_test::twice_area(m, f[0], f[1], f[2]), 1e-6);
  }
}

TEST(MeshTest, StlNormalsFollowTheCornerOrder) {
  const Mesh mesh = grid_mesh(12, 8, 0, 2 * kPi, 0, 2 * kPi, torus);
  const std::string bytes = written(mesh, MeshFormat::kStl);
  ASSERT_GE(bytes.size(), 84u);
  EXPECT_NE(bytes.compare(0, 5, "solid"), 0) << "a binary STL must not look like a text one";
  const ReadMesh stl = weft_test::read_stl(bytes);
  ASSERT_TRUE(stl.ok) << stl.error;
  ASSERT_EQ(stl.faces.size(), 2u * 12 * 8);
  for (size_t t = 0; t < stl.faces.size(); ++t) {
    const auto& f = stl.faces[t];
    auto n = weft_test::cross(weft_test::minus(stl.vertices[f[1]], stl.vertices[f[0]]),
                              weft_test::minus(stl.vertices[f[2]], stl.vertices[f[0]]));
    const double l = std::sqrt(weft_test::dot(n, n));
    EXPECT_NEAR(weft_test::dot(n, stl.normals[t]) / l, 1.0, 1e-5) << "facet " << t;
  }
}

TEST(MeshTest, PlyKeepsVertexColours) {
  const std::vector<MeshPoint> points = sample(2, 1, 0, 2, 0, 1, sheet);
  std::vector<MeshColor> colors;
  for (size_t k = 0; k < points.size(); ++k) {
    colors.push_back({static_cast<uint8_t>(k), static_cast<uint8_t>(10 * k), 255});
  }
  Mesh mesh = mesh_from_grid(points, colors, 3, 2);
  orient_mesh(mesh, true);
  const ReadMesh ply = weft_test::read_ply(written(mesh, MeshFormat::kPly));
  ASSERT_TRUE(ply.ok) << ply.error;
  ASSERT_EQ(ply.vertices.size(), 6u);
  ASSERT_EQ(ply.colors.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(ply.colors[k][0], k);
    EXPECT_EQ(ply.colors[k][1], 10 * k);
    EXPECT_EQ(ply.colors[k][2], 255);
    EXPECT_EQ(ply.vertices[k][0], points[k].x);
    EXPECT_EQ(ply.vertices[k][1], points[k].y);
  }
  EXPECT_EQ(ply.faces.size(), 4u);
  // An open sheet keeps the grid's facing: (i, j), (i+1, j), (i+1, j+1)
  // runs counter-clockwise seen from +z.
  for (const auto& f : ply.faces) {
    EXPECT_GT(weft_test::cross(weft_test::minus(ply.vertices[f[1]], ply.vertices[f[0]]),
                               weft_test::minus(ply.vertices[f[2]], ply.vertices[f[0]]))[2],
              0.0);
  }
}

TEST(MeshTest, WeldsWithinAMillionthOfTheExtentOnly) {
  struct Case {
    const char* what;
    double gap;  // between two corners, the figure 10 wide
    size_t vertices;
  };
  const Case cases[] = {
      {"equal", 0.0, 3},
      {"half a millionth of the extent", 0.5e-5, 3},
      {"two millionths of the extent", 2e-5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<MeshPoint> points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {c.gap, 0, 0}};
    MeshFace a, b;
    a.count = b.count = 3;
    a.v[0] = 0, a.v[1] = 1, a.v[2] = 2;
    b.v[0] = 3, b.v[1] = 1, b.v[2] = 2;
    const Mesh mesh = build_mesh(points, {}, {a, b}, mesh_weld_tolerance(points));
    EXPECT_EQ(mesh.vertices.size(), c.vertices);
  }
  EXPECT_DOUBLE_EQ(mesh_weld_tolerance({{0, 0, 0}, {10, 4, -2}}), 1e-5);
}

TEST(MeshTest, DegenerateFacesAreDroppedOrShrunk) {
  const std::vector<MeshPoint> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {2, 0, 0}, {0, 0, 0}, {3, 0, 0}};
  auto quad = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    MeshFace f;
    f.v[0] = a, f.v[1] = b, f.v[2] = c, f.v[3] = d;
    return f;
  };
  struct Case {
    const char* what;
    MeshFace face;
    uint8_t count;  // 0: dropped
  };
  const Case cases[] = {
      {"a square stays", quad(0, 1, 2, 3), 4},
      {"two corners welded: a triangle", quad(0, 1, 2, 5), 3},
      {"a corner repeated in turn: a triangle", quad(0, 1, 1, 2), 3},
      {"all on a line", quad(0, 1, 4, 6), 0},
      {"folded onto itself", quad(0, 1, 5, 2), 0},
      {"two corners left", quad(0, 1, 1, 5), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Mesh mesh = build_mesh(points, {}, {c.face}, mesh_weld_tolerance(points));
    if (c.count == 0) {
      EXPECT_TRUE(mesh.faces.empty());
    } else {
      ASSERT_EQ(mesh.faces.size(), 1u);
      EXPECT_EQ(mesh.faces[0].count, c.count);
    }
  }
}

TEST(MeshTest, FacesInAnyOrderAreTurnedOutward) {
  // A unit cube whose faces come in any order and either way round, as the
  // faces found in a scene do.
  const std::vector<MeshPoint> corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const uint32_t sides[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
  std::vector<MeshFace> faces;
  for (const auto& s : sides) {
    MeshFace f;
    for (int k = 0; k < 4; ++k) f.v[k] = s[k];
    faces.push_back(f);
  }
  Mesh mesh = build_mesh(corners, {}, faces, mesh_weld_tolerance(corners));
  const MeshOrientation o = orient_mesh(mesh, false);
  EXPECT_EQ(o.parts, 1u);
  EXPECT_EQ(o.closed_parts, 1u);
  EXPECT_EQ(o.cut_edges, 0u);
  EXPECT_NEAR(mesh_volume(mesh), 1.0, 1e-12);
  const ReadMesh stl = weft_test::read_stl(written(mesh, MeshFormat::kStl));
  expect_closed_and_consistent(stl);
  EXPECT_NEAR(weft_test::volume(stl), 1.0, 1e-6);
}

TEST(MeshTest, MoebiusStripIsCutAtItsSeamToFaceOneWay) {
  MeshOrientation found;
  const Mesh mesh = grid_mesh(40, 10, 0, 2 * kPi, -1, 1, moebius, &found);
  EXPECT_EQ(found.parts, 1u);
  EXPECT_EQ(found.closed_parts, 0u);
  EXPECT_EQ(found.cut_edges, 10u);  // across the strip, where it meets itself turned over
  const ReadMesh obj = weft_test::read_obj(written(mesh, MeshFormat::kObj));
  ASSERT_TRUE(obj.ok) << obj.error;
  EXPECT_EQ(obj.vertices.size(), 40u * 11 + 11);  // welded but for the seam's copies
  const EdgeReport r = edge_report(obj);
  EXPECT_EQ(r.same_way, 0u);
  EXPECT_EQ(r.more_than_two, 0u);
  EXPECT_EQ(r.border, 2u * 40 + 2 * 10);  // its edge, and both sides of the cut

  // Thickened, the two sides of the cut meet again: one closed solid.
  bool folded = true;
  const Mesh solid = thicken_mesh(mesh, 0.1, folded);
  EXPECT_FALSE(folded);
  const ReadMesh stl = weft_test::read_stl(written(solid, MeshFormat::kStl));
  expect_closed_and_consistent(stl);
  // About the strip's area (nearly that of a cylinder of radius 2, height 1)
  // times the thickness.
  EXPECT_NEAR(weft_test::volume(stl), 2 * kPi * 2 * 1 * 0.1, 0.03);
}

TEST(MeshTest, ThickenedSheetIsAClosedSolidOfItsAreaTimesTheThickness) {
  const Mesh mesh = grid_mesh(25, 25, -3, 3, -3, 3, sheet);
  bool folded = true;
  const Mesh solid = thicken_mesh(mesh, 0.2, folded);
  EXPECT_FALSE(folded);
  for (const MeshFormat format : {MeshFormat::kObj, MeshFormat::kStl, MeshFormat::kPly}) {
    const std::string bytes = written(solid, format);
    const ReadMesh m = format == MeshFormat::kObj   ? weft_test::read_obj(bytes)
                       : format == MeshFormat::kStl ? weft_test::read_stl(bytes)
                                                    : weft_test::read_ply(bytes);
    expect_closed_and_consistent(m);
    EXPECT_NEAR(weft_test::volume(m), 36 * 0.2, 1e-4);
    double top = -1, bottom = 1;
    for (const auto& p : m.vertices) top = std::max(top, p[2]), bottom = std::min(bottom, p[2]);
    EXPECT_NEAR(top, 0.1, 1e-6);
    EXPECT_NEAR(bottom, -0.1, 1e-6);
  }
}

TEST(MeshTest, ThickenedTorusIsAShellAndSaysWhenItFolds) {
  struct Case {
    const char* what;
    std::function<MeshPoint(double, double)> f;
    double b2;
    double thickness;
    bool folded;
  };
  const Case cases[] = {
      {"torus tube of radius 1, well within", torus, 2 * kPi, 0.5, false},
      {"torus, just within", torus, 2 * kPi, 1.8, false},
      {"torus, past the tube's radius", torus, 2 * kPi, 2.2, true},
      {"sphere of radius 1, within", sphere, kPi, 1.0, false},
      {"sphere, through its centre", sphere, kPi, 2.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Mesh mesh = grid_mesh(40, 20, 0, 2 * kPi, 0, c.b2, c.f);
    bool folded = !c.folded;
    const Mesh solid = thicken_mesh(mesh, c.thickness, folded);
    EXPECT_EQ(folded, c.folded);
    if (c.folded) continue;
    const ReadMesh stl = weft_test::read_stl(written(solid, MeshFormat::kStl));
    expect_closed_and_consistent(stl);
    // Two shells: the outer one less the inner one, about area x thickness.
    EXPECT_GT(weft_test::volume(stl), 0.0);
    EXPECT_LT(weft_test::volume(stl), mesh_volume(mesh) * 8);
  }
  // The torus shell of thickness 0.5 holds the polygonal tori of tube radii
  // 1.25 and 0.75 apart (within the faceting).
  const Mesh mesh = grid_mesh(40, 20, 0, 2 * kPi, 0, 2 * kPi, torus);
  bool folded = false;
  const double shell = mesh_volume(thicken_mesh(mesh, 0.5, folded));
  const double exact = 2 * kPi * kPi * 2 * (1.25 * 1.25 - 0.75 * 0.75);
  EXPECT_NEAR(shell, exact, 0.03 * exact);
}

}  // namespace
