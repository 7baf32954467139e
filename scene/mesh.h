// A polygon mesh for printers and modelling programs: points welded where
// they meet, faces that all face one way, vertex normals, and a solid made
// from a surface by giving it a thickness.
//
// A mesh is built from loose points and faces (a sampled grid, the faces
// found in a scene): build_mesh() welds points that are equal within a
// millionth of the figure's extent and drops or shrinks the faces that the
// welding made degenerate; orient_mesh() makes the facing consistent and,
// for closed parts, outward; thicken_mesh() makes a closed solid of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// A point or a direction, in the figure's units.
struct MeshPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

/// A vertex colour, 0..255 each.
struct MeshColor {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

/// A triangle or a quad: `count` (3 or 4) vertex numbers, from 0, in the
/// order that makes its front face by the right-hand rule.
struct MeshFace {
  uint32_t v[4] = {0, 0, 0, 0};
  uint8_t count = 4;
};

struct Mesh {
  std::vector<MeshPoint> vertices;
  /// Empty, or one colour per vertex.
  std::vector<MeshColor> colors;
  std::vector<MeshFace> faces;
  /// Unit vertex normals, one per vertex once set_vertex_normals() ran
  /// (zero for a vertex that no face uses).
  std::vector<MeshPoint> normals;
  /// The welded vertex each vertex was split from by orient_mesh() (itself
  /// when it was not split); empty before orient_mesh().
  std::vector<uint32_t> origin;
};

/// The welding distance for `points`: 1e-6 of the largest side of their
/// bounding box (0 when all are equal or there are none).
double mesh_weld_tolerance(const std::vector<MeshPoint>& points);

/// Welds and cleans: points whose coordinates all differ by at most
/// `tolerance` become one vertex (the first of them, in the order given,
/// with its colour), faces are renumbered, and a face the welding made
/// degenerate is dropped (fewer than three distinct corners, or no area) or
/// written as the triangle that is left (a quad with two corners merged, as
/// at the pole of a sphere). `colors` is empty or holds one per point.
/// Vertex numbers in `faces` must be below points.size().
Mesh build_mesh(const std::vector<MeshPoint>& points, const std::vector<MeshColor>& colors,
                const std::vector<MeshFace>& faces, double tolerance);

/// The faces of a grid of `columns` x `rows` points (row by row, as a
/// surface is sampled), one quad per cell with the corners (i, j),
/// (i+1, j), (i+1, j+1), (i, j+1), welded with mesh_weld_tolerance().
/// `colors` is empty or one per point.
Mesh mesh_from_grid(const std::vector<MeshPoint>& points, const std::vector<MeshColor>& colors,
                    int32_t columns, int32_t rows);

/// What orient_mesh() found.
struct MeshOrientation {
  /// Parts (faces joined across shared edges) and how many of them are
  /// closed (every edge shared by exactly two faces).
  size_t parts = 0;
  size_t closed_parts = 0;
  /// Edges where the two faces could not be made to agree (a one-sided
  /// surface such as a Moebius strip): the mesh was cut open there, its
  /// vertices split, so that the facing is consistent everywhere.
  size_t cut_edges = 0;
};

/// Makes the facing consistent: faces that share an edge traverse it in
/// opposite directions. With `keep_given` the faces keep the order they have
/// (a sampled grid, which is consistent wherever its seams allow) and the
/// mesh is cut only where two faces disagree, and the closed parts are
/// turned inside out together when their volumes add up below zero (so that
/// a shell inside another keeps facing inward); otherwise each part takes
/// the facing of its first face, the others turned to match, and a closed
/// part whose volume comes out negative is turned inside out, so that it
/// faces outward. Fills `origin`.
MeshOrientation orient_mesh(Mesh& mesh, bool keep_given);

/// Sets `normals`: at each vertex the sum of its faces' normals weighted by
/// their area, made unit length. Where orient_mesh() split a vertex, all its
/// copies take the same line (the copies' sums added with the sign that makes
/// them agree), each facing its own faces' way, so that the two sides of a
/// seam stay exact opposites.
void set_vertex_normals(Mesh& mesh);

/// Twice the area times the unit normal of a face (Newell's method).
MeshPoint face_area_normal(const Mesh& mesh, const MeshFace& face);

/// The signed volume enclosed by the faces (positive for a closed mesh that
/// faces outward).
double mesh_volume(const Mesh& mesh);

/// A solid `thickness` thick made of an oriented mesh with vertex normals:
/// the surface moved by thickness / 2 along its normals both ways, the near
/// side facing back, the open borders closed by walls, welded and oriented
/// outward. Walls that meet back to back at a seam (a one-sided surface)
/// cancel. `folded` is set when the offset turns a face over (the thickness
/// is more than twice the radius of curvature there); the solid is still
/// made. The solid has vertex normals.
Mesh thicken_mesh(const Mesh& mesh, double thickness, bool& folded);
