/*
 * Maps the words qmz, obj, stl and ply to SurfaceFormat and back, and turns a plan into a mesh.
 * The surface is sampled with sample_surface, and each grid point becomes a vertex whose colour is
 * blended between two palette entries according to its row. The grid is then passed to
 * mesh_from_grid, orient_mesh and set_vertex_normals in that order, and is thickened when
 * plan.thickness is above 0. write_surface_mesh maps the plan's format to a MeshFormat for
 * write_mesh.
 */
#include "generator/surface_mesh.h"

#include <strings.h>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/pc_text.h"
#include "scene/mesh_writer.h"

namespace {

struct FormatName {
  SurfaceFormat format;
  const char* word;
};
constexpr FormatName kFormats[] = {
    {SurfaceFormat::kQmz, "qmz"},
    {SurfaceFormat::kObj, "obj"},
    {SurfaceFormat::kStl, "stl"},
    {SurfaceFormat::kPly, "ply"},
};

// The colour of a palette entry between `from` (at 0) and `to` (at 1).
MeshColor blend(int16_t from, int16_t to, double at) {
  // Masking with 15 keeps any int16 colour within palette indices 0..15.
  const uint32_t a = platform::kPalette[static_cast<size_t>(from) & 15];
  const uint32_t b = platform::kPalette[static_cast<size_t>(to) & 15];
  auto channel = [at](uint32_t x, uint32_t y, int shift) {
    const double p = (x >> shift) & 0xFF, q = (y >> shift) & 0xFF;
    // For example, blending 0xFF to 0x00 at 0.5 gives 127.5, which lround makes 128.
    return static_cast<uint8_t>(std::lround(p + (q - p) * at));
  };
  return MeshColor{channel(a, b, 16), channel(a, b, 8), channel(a, b, 0)};
}

}  // namespace

bool surface_format_named(const char* word, SurfaceFormat& format) {
  for (const FormatName& f : kFormats) {
    if (strcasecmp(word, f.word) == 0) {
      format = f.format;
      return true;
    }
  }
  return false;
}

bool surface_format_of_name(const char* name, SurfaceFormat& format) {
  const size_t length = std::strlen(name);
  // length > 4 requires a character before the dot: "a.stl" matches, while ".stl" alone does not.
  return length > 4 && name[length - 4] == '.' && surface_format_named(name + length - 3, format);
}

const char* surface_format_word(SurfaceFormat format) {
  for (const FormatName& f : kFormats) {
    if (f.format == format) return f.word;
  }
  return "qmz";
}

Mesh make_surface_mesh(const SurfacePlan& plan, SurfaceMeshNotes& notes) {
  // The plan's counts are used as they stand; sample_surface places no 16-bit limit on them.
  const int32_t columns = plan.subdiv1 + 1;
  const int32_t rows = plan.subdiv2 + 1;
  std::vector<double> xyz;
  sample_surface(plan, plan.subdiv1, plan.subdiv2, xyz);
  std::vector<MeshPoint> points(xyz.size() / 3);
  std::vector<MeshColor> colors(points.size());
  for (size_t k = 0; k < points.size(); ++k) {
    points[k] = MeshPoint{xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2]};
    // Integer division gives the row. For 5 rows, row 2 gives t = 0.5 and weight 1 (color2), while
    // rows 0 and 4 give weight 0 (color1).
    const double t = static_cast<double>(static_cast<int32_t>(k) / columns) / (rows - 1);
    colors[k] = blend(plan.color1, plan.color2, 1.0 - std::fabs(2.0 * t - 1.0));
  }
  Mesh mesh = mesh_from_grid(points, colors, columns, rows);
  orient_mesh(mesh, true);
  set_vertex_normals(mesh);
  if (plan.thickness > 0.0) mesh = thicken_mesh(mesh, plan.thickness, notes.folded);
  // This is checked after thickening, on the mesh that will be written.
  notes.empty = mesh.faces.empty();
  return mesh;
}

bool write_surface_mesh(const SurfacePlan& plan, std::FILE* out, SurfaceMeshNotes& notes) {
  const Mesh mesh = make_surface_mesh(plan, notes);
  // kObj and any other value, kQmz included, are written as OBJ.
  const MeshFormat format = plan.format == SurfaceFormat::kStl   ? MeshFormat::kStl
                            : plan.format == SurfaceFormat::kPly ? MeshFormat::kPly
                                                                 : MeshFormat::kObj;
  return write_mesh(out, mesh, format);
}
