// A surface as a mesh for printers and modelling programs (OBJ, STL, PLY):
// the grid's cells become faces, the points where the surface meets itself
// (the seams of a torus, a sphere's poles) are welded, the facing is made
// consistent, and --thickness makes a printable solid of it.
#pragma once

#include <cstddef>
#include <cstdio>

#include "generator/surface.h"
#include "scene/mesh.h"

/// The format that the end of `name` asks for, case-blind: ".qmz", ".obj",
/// ".stl" or ".ply". False for any other name.
bool surface_format_of_name(const char* name, SurfaceFormat& format);

/// The format called `word` ("qmz", "obj", "stl", "ply", case-blind).
bool surface_format_named(const char* word, SurfaceFormat& format);

/// "qmz", "obj", "stl" or "ply".
const char* surface_format_word(SurfaceFormat format);

/// What making the mesh found, for the user to be told.
struct SurfaceMeshNotes {
  /// The thickness turned some faces over: the solid folds into itself.
  bool folded = false;
  /// Every cell collapsed (the surface is a point or a curve): no faces.
  bool empty = false;
};

/// The mesh of plan's surface: the grid of (subdiv1 + 1) x (subdiv2 + 1)
/// points, one quad per cell, welded and oriented (see scene/mesh.h), with
/// vertex normals and a colour per vertex that runs from color1 at both ends
/// of the second range to color2 halfway; a solid when plan.thickness > 0.
Mesh make_surface_mesh(const SurfacePlan& plan, SurfaceMeshNotes& notes);

/// Writes the mesh of `plan` to `out` in plan.format (not kQmz). True when
/// every write succeeded.
bool write_surface_mesh(const SurfacePlan& plan, std::FILE* out, SurfaceMeshNotes& notes);
