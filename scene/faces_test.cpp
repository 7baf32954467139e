/*
 * Checks find_faces against scenes built in memory by the Built helper, which numbers points from
 * 1 and stores points and path steps from index 1, leaving index 0 unused. Whole grids and solids
 * test face counts and corner order. A table of small paths tests how steps make segments and
 * which cycles count. The last tests cover scenes with no faces and the cap on faces per segment.
 * Results go through corners_of, which sorts them, so no test depends on the order find_faces
 * gives.
 */
#include "scene/faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// A scene made in memory: points by coordinates, then steps (point, colour).
struct Built {
  std::vector<ScenePoint> points;
  std::vector<PathStep> steps;

  // Returns the new point's number: after the push the size is its index plus one, so the first
  // point is 1, matching the numbers that steps use.
  uint16_t point(float x, float y, float z) {
    points.push_back({x, y, z});
    return static_cast<uint16_t>(points.size());
  }
  void move(uint16_t p) { steps.push_back({p, 0}); }
  void draw(uint16_t p, int16_t color = 7) { steps.push_back({p, color}); }
  // A separate line from p to q.
  void segment(uint16_t p, uint16_t q) {
    move(p);
    draw(q);
  }

  // Copies into arrays one longer than the lists, filling from index 1; slot 0 keeps a
  // default-constructed value.
  Scene scene() const {
    Scene s;
    s.point_count = static_cast<uint16_t>(points.size());
    s.points.reset(new ScenePoint[points.size() + 1]);
    for (size_t i = 0; i < points.size(); ++i) s.points[i + 1] = points[i];
    s.path_count = static_cast<uint16_t>(steps.size());
    s.path.reset(new PathStep[steps.size() + 1]);
    for (size_t i = 0; i < steps.size(); ++i) s.path[i + 1] = steps[i];
    return s;
  }
};

using Corners = std::array<uint16_t, 4>;

// Sorting makes the comparison independent of the order find_faces returns faces in, while each
// face keeps its own corner order.
std::vector<Corners> corners_of(const std::vector<SceneFace>& faces) {
  std::vector<Corners> out;
  for (const SceneFace& f : faces)
    out.push_back({f.corner[0], f.corner[1], f.corner[2], f.corner[3]});
  std::sort(out.begin(), out.end());
  return out;
}

// A weftgen grid of `rows` x `columns` points over a bumpy sheet: the rows
// drawn in colour 4, then the columns in colour 8, each begun by a move.
Built grid(int rows, int columns) {
  Built b;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      b.point(static_cast<float>(c), static_cast<float>(r),
              std::sin(0.7f * static_cast<float>(r * c)));
    }
  }
  // Points are numbered row by row from 1, so the point at row r, column c is r * columns + c + 1;
  // with 7 columns, row 1 column 0 is 8. The z of sin(0.7 r c) bends the sheet, so the test does
  // not rest on flat quads.
  const auto at = [&](int r, int c) { return static_cast<uint16_t>(r * columns + c + 1); };
  for (int r = 0; r < rows; ++r) {
    b.move(at(r, 0));
    for (int c = 1; c < columns; ++c) b.draw(at(r, c), 4);
  }
  for (int c = 0; c < columns; ++c) {
    b.move(at(0, c));
    for (int r = 1; r < rows; ++r) b.draw(at(r, c), 8);
  }
  return b;
}

TEST(FindFaces, GridGivesItsQuadsSplitFromTheSmallestCorner) {
  const int rows = 5, columns = 7;
  const std::vector<SceneFace> faces = find_faces(grid(rows, columns).scene());
  std::vector<Corners> want;
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      // For the first cell of a 5 x 7 grid, n = 1 gives corners {1, 2, 9, 8}: the neighbours of 1
      // are 2 and 8, and the smaller, 2, comes next. The grid has 4 x 6 = 24 cells.
      const uint16_t n = static_cast<uint16_t>(r * columns + c + 1);
      // n, n + 1, then the diagonal's far end n + W + 1, then n + W.
      want.push_back({n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + columns + 1),
                      static_cast<uint16_t>(n + columns)});
    }
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(corners_of(faces), want);
  for (const SceneFace& f : faces) EXPECT_TRUE(f.is_quad());
}

TEST(FindFaces, SolidsGiveTheirFaces) {
  // Cube: 12 edges, each a separate line; 6 squares and nothing else.
  Built cube;
  // Point k + 1 sits at the corner whose x, y, z are bits 0, 1, 2 of k, so the z = 0 square holds
  // points 1, 2, 3, 4 at (0,0), (1,0), (0,1), (1,1).
  for (int k = 0; k < 8; ++k) {
    cube.point(static_cast<float>(k & 1), static_cast<float>((k >> 1) & 1),
               static_cast<float>((k >> 2) & 1));
  }
  // Each edge is made once, from the end with the bit clear to the end with it set: 8 points times
  // 3 bits over 2 gives 12.
  for (int a = 0; a < 8; ++a) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      if ((a & bit) == 0)
        cube.segment(static_cast<uint16_t>(a + 1), static_cast<uint16_t>((a | bit) + 1));
    }
  }
  std::vector<Corners> cube_faces = corners_of(find_faces(cube.scene()));
  ASSERT_EQ(cube_faces.size(), 6u);
  // Three faces start at point 1: {1,2,4,3}, {1,2,6,5} and {1,3,7,5}; after sorting, the z = 0
  // square comes first.
  EXPECT_EQ(cube_faces[0], (Corners{1, 2, 4, 3}));  // z = 0: 1-2-4-3 around
  for (const Corners& f : cube_faces) EXPECT_NE(f[3], 0);

  // Icosahedron: 30 edges drawn as separate lines; 20 triangles, and no
  // quad (two triangles over an edge have it as a chord).
  Built ico;
  // The points are the cyclic arrangements of (0, ±1, ±phi), where neighbours lie 2 apart and
  // every other pair lies farther.
  const float phi = 1.6180339887f;
  for (int s1 : {-1, 1}) {
    for (int s2 : {-1, 1}) {
      ico.point(0, static_cast<float>(s1), phi * static_cast<float>(s2));
      ico.point(static_cast<float>(s1), phi * static_cast<float>(s2), 0);
      ico.point(phi * static_cast<float>(s2), 0, static_cast<float>(s1));
    }
  }
  int edges = 0;
  for (uint16_t a = 1; a <= 12; ++a) {
    for (uint16_t b = static_cast<uint16_t>(a + 1); b <= 12; ++b) {
      const ScenePoint& p = ico.points[a - 1];
      const ScenePoint& q = ico.points[b - 1];
      const float d2 =
          (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
      // The squared distance is compared with 4 within 0.01 to allow for float rounding of phi.
      if (std::fabs(d2 - 4.0f) < 0.01f) {
        ico.segment(a, b);
        ++edges;
      }
    }
  }
  ASSERT_EQ(edges, 30);
  const std::vector<SceneFace> ico_faces = find_faces(ico.scene());
  EXPECT_EQ(ico_faces.size(), 20u);
  for (const SceneFace& f : ico_faces) {
    EXPECT_FALSE(f.is_quad());
    // In a triangle both neighbours of the smallest corner are the other two corners, so going to
    // the smaller first leaves all three ascending.
    EXPECT_LT(f.corner[0], f.corner[1]);
    EXPECT_LT(f.corner[1], f.corner[2]);
  }
}

// Small paths and the faces they must give, by corners in order.
struct PathCase {
  const char* what;
  std::vector<std::array<float, 3>> points;
  std::vector<PathStep> steps;
  std::vector<Corners> faces;
};

TEST(FindFaces, PathsTable) {
  const std::vector<std::array<float, 3>> square = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
  const std::vector<std::array<float, 3>> two_triangles = {
      {0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
  // Each step is {point, colour}, and colour 0 moves. In the doubled-segments case, 2 after 2
  // draws nothing, and 2 to 1 and 1 to 2 repeat the first segment. In the last case point 9 is
  // beyond the four points, yet the square still closes, so the passed-over step leaves 3 drawn
  // from 2.
  const PathCase cases[] = {
      {"closed square, one polyline",
       square,
       {{1, 0}, {2, 3}, {3, 3}, {4, 3}, {1, 3}},
       {{1, 2, 3, 4}}},
      {"square drawn backwards from another corner",
       square,
       {{3, 0}, {2, 5}, {1, 5}, {4, 5}, {3, 5}},
       {{1, 2, 3, 4}}},
      {"a side that is a move makes no segment",
       square,
       {{1, 0}, {2, 3}, {3, 3}, {4, 3}, {1, 0}},
       {}},
      {"a coloured first step draws nothing but puts the pen there",
       square,
       {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}},
       {{1, 2, 3, 4}}},
      {"the same without the last side", square, {{4, 3}, {1, 3}, {2, 3}, {3, 3}}, {}},
      {"the first coloured step after a move draws from the move's point",
       square,
       {{1, 3}, {4, 0}, {1, 3}, {2, 3}, {3, 3}, {4, 3}},
       {{1, 2, 3, 4}}},
      {"two triangles over an edge: no quad, the edge is a chord",
       two_triangles,
       {{1, 0}, {2, 1}, {3, 1}, {4, 1}, {1, 1}, {3, 1}},
       {{1, 2, 3, 0}, {1, 3, 4, 0}}},
      {"segments drawn twice and to their own point count once",
       square,
       {{1, 0}, {2, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {1, 2}},
       {{1, 2, 3, 4}}},
      {"a square with a pendant line keeps its face",
       {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {0, 5, 5}},
       {{1, 0}, {2, 1}, {3, 1}, {4, 1}, {1, 1}, {5, 1}},
       {{1, 2, 3, 4}}},
      {"a pentagon is no face",
       {{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 1, 2}, {0, 0, 1}},
       {{1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {1, 1}},
       {}},
      {"a triangle with two corners at one place hides nothing",
       {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}},
       {{1, 0}, {2, 1}, {3, 1}, {1, 1}},
       {}},
      {"a triangle on one line hides nothing",
       {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}},
       {{1, 0}, {2, 1}, {3, 1}, {1, 1}},
       {}},
      {"a quad on one line hides nothing",
       {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {-1, -2, -3}},
       {{1, 0}, {2, 1}, {3, 1}, {4, 1}, {1, 1}},
       {}},
      {"a quad with a repeated point hides nothing",
       {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 1, 1}},
       {{1, 0}, {2, 1}, {3, 1}, {4, 1}, {1, 1}},
       {}},
      {"a quad folded along its diagonal is still a face",
       {{0, 0, 0}, {0, 1, 0}, {1, 1, 1}, {0, 0, 1}},
       {{1, 0}, {2, 1}, {3, 1}, {4, 1}, {1, 1}},
       {{1, 2, 3, 4}}},
      {"steps naming no point are passed over",
       square,
       {{1, 0}, {2, 3}, {9, 3}, {3, 3}, {4, 3}, {1, 3}},
       {{1, 2, 3, 4}}},
  };
  for (const PathCase& c : cases) {
    Built b;
    for (const auto& p : c.points) b.point(p[0], p[1], p[2]);
    // Steps are given whole, bypassing move and draw, so colours other than 7 and steps naming no
    // point can be tested.
    b.steps = c.steps;
    std::vector<Corners> want = c.faces;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(corners_of(find_faces(b.scene())), want) << c.what;
  }
}

TEST(FindFaces, CurvesAndEmptyScenesHaveNone) {
  Built helix;
  // One open polyline: the first point is a move and each later one draws from its predecessor, so
  // no segment closes a cycle.
  for (int k = 0; k < 500; ++k) {
    const float t = 0.3f * static_cast<float>(k);
    const uint16_t p = helix.point(std::cos(t), std::sin(t), 0.05f * t);
    if (k == 0) helix.move(p);
    else helix.draw(p, 2);
  }
  EXPECT_TRUE(find_faces(helix.scene()).empty());
  // A default Scene has no points or steps.
  EXPECT_TRUE(find_faces(Scene{}).empty());
  Built moves = grid(6, 6);
  // Zeroing every colour turns the grid's draws into moves, so the same points and steps draw no
  // segment.
  for (PathStep& s : moves.steps) s.color = 0;
  EXPECT_TRUE(find_faces(moves.scene()).empty()) << "a path of moves only draws nothing";
}

TEST(FindFaces, ABundleOfLinesThroughTwoPointsIsCappedNotQuadratic) {
  // Two hubs joined through 300 middle points: every two middles close a
  // chordless 4-cycle (44850 of them) on only 600 segments.
  Built b;
  // Each middle point m gets a move to top, a draw to m, then a draw on to bottom. That makes two
  // segments per middle and 600 in all, with none between top and bottom or between middles.
  const uint16_t top = b.point(0, 0, 1), bottom = b.point(0, 0, -1);
  for (int k = 0; k < 300; ++k) {
    const float t = 0.02f * static_cast<float>(k);
    const uint16_t m = b.point(std::cos(t), std::sin(t), 0);
    b.segment(top, m);
    b.draw(bottom);
  }
  const std::vector<SceneFace> faces = find_faces(b.scene());
  // With 300 middles there are 300 * 299 / 2 = 44850 four-cycles, so the result must stop at 2 per
  // segment, 1200.
  EXPECT_EQ(faces.size(), kMaxFacesPerSegment * 600);
  const std::vector<Corners> all = corners_of(faces);
  // A set of the corner arrays checks that none of the 1200 faces is given twice.
  const std::set<Corners> distinct(all.begin(), all.end());
  EXPECT_EQ(distinct.size(), faces.size());
}

}  // namespace
