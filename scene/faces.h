// The faces of a scene, found in its drawing path: the QMZ format has no
// faces of its own, so a face is what the drawn lines enclose.
//
// A face is a chordless cycle of 3 or 4 drawn segments: three or four
// points, each joined to the next (and the last to the first) by a drawn
// segment of the path, and no drawn segment across it (for a quad: none
// between the first and third corners, none between the second and fourth).
// A weftgen grid gives its quads, a cube its squares, an icosahedron its
// triangles; two triangles that share an edge do not make a quad, since
// their shared edge is a chord of it.
//
// A drawn segment joins the point of a step of colour other than 0 to the
// point of the step before it. A step of colour 0 only moves, and a coloured
// first step draws nothing; a segment from a point to itself is none, and a
// segment drawn twice (in either direction, in any colour) counts once.
//
// A face whose corners do not span an area hides nothing, and is not one:
// two corners at the same place (the same coordinates under different point
// numbers), or all corners on one line.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/scene.h"

/// One face: the point numbers (1..point_count) of its corners in the order
/// of the cycle, starting from the smallest number and going on towards the
/// smaller of its two neighbours. corner[3] is 0 for a triangle.
///
/// A quad is drawn as two triangles split along the diagonal from corner[0]
/// to corner[2]: (corner[0], corner[1], corner[2]) and (corner[0],
/// corner[2], corner[3]). For a weftgen grid cell with the smallest point
/// number n, a row of W points, that is the diagonal from n to n + W + 1.
struct SceneFace {
  uint16_t corner[4] = {0, 0, 0, 0};

  bool is_quad() const { return corner[3] != 0; }
};

/// The most faces find_faces() gives: a surface of S segments has fewer
/// than 2 S faces of three or four sides. A scene with more chordless
/// 3- and 4-cycles is no surface (a bundle of lines through two points);
/// cycles beyond this are not taken.
constexpr size_t kMaxFacesPerSegment = 2;

/// The faces of `scene` (normalised or not: only the path and whether
/// points coincide or line up matter), each once, in an order fixed by the
/// scene. Time and memory are linear in the path for scenes of bounded
/// degree (a grid: at most four segments meet at a point). A scene without
/// such cycles (a curve, a helix) has none. Steps naming no point of the
/// scene are passed over.
std::vector<SceneFace> find_faces(const Scene& scene);
