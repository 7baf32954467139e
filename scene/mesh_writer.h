// Writing a mesh in the formats printers and modelling programs read:
// Wavefront OBJ (text, quads kept, vertex normals), binary STL (triangles)
// and binary little-endian PLY (triangles, vertex colours when the mesh has
// them). Coordinates are written as 32-bit floats (OBJ: nine significant
// digits, which give the float back exactly); OBJ lines end with LF.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "scene/mesh.h"

enum class MeshFormat { kObj, kStl, kPly };

/// The format the end of `name` names, case-blind: ".obj", ".stl" or ".ply".
/// False for any other name.
bool mesh_format_of_name(const char* name, MeshFormat& format);

/// The triangles of the mesh's faces, in the faces' order: a triangle as it
/// is, a quad split along the diagonal that leaves no triangle without area
/// (a triangle that has none either way is left out).
std::vector<std::array<uint32_t, 3>> mesh_triangles(const Mesh& mesh);

/// Writes the whole mesh to `out` (opened binary). OBJ uses `normals` when
/// the mesh has them. True when every write succeeded.
bool write_mesh(std::FILE* out, const Mesh& mesh, MeshFormat format);
