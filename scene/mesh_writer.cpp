/*
 * Writes a Mesh to an open FILE as OBJ text, binary STL or binary PLY. Each writer appends through
 * an Output, which buffers bytes in a string and passes them to fwrite in blocks of about a
 * megabyte; write_mesh's last flush sends the rest and reports whether every fwrite succeeded.
 * Coordinates pass through stored(), so every format holds the same 32-bit floats, with non-finite
 * values written as 0. STL and PLY take their triangles from mesh_triangles, which uses has_area
 * on those stored floats to split quads and to leave out flat triangles.
 */
#include "scene/mesh_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <strings.h>

#include "common/numeric.h"

namespace {

// Bytes gathered and written in large blocks.
class Output {
 public:
  // The extra room lets the buffer reach the block size plus one short append without growing.
  explicit Output(std::FILE* out) : out_(out) { text_.reserve(kBlock + 256); }
  // The flush runs once the buffer reaches kBlock, so a block can run past 1 MiB by the last
  // append.
  void bytes(const void* data, size_t n) {
    text_.append(static_cast<const char*>(data), n);
    if (text_.size() >= kBlock) flush();
  }
  void text(const char* s) { bytes(s, std::strlen(s)); }
  void u8(uint8_t v) { bytes(&v, 1); }
  // Lowest byte first, whatever the host's byte order: 0x0102 is written as 02 01, as both binary
  // formats here expect.
  void u16(uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    bytes(b, 2);
  }
  void u32(uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    bytes(b, 4);
  }
  // The float's bit pattern is copied whole and written little-endian, like any other 32-bit
  // value.
  void f32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  bool flush() {
    // ok_ stays false after a failed or short fwrite, so the bytes gathered after that are dropped
    // and every later flush returns false.
    if (ok_ && !text_.empty())
      ok_ = std::fwrite(text_.data(), 1, text_.size(), out_) == text_.size();
    text_.clear();
    return ok_;
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 20;
  std::FILE* out_;
  std::string text_;
  bool ok_ = true;
};

// A coordinate as the file holds it: a 32-bit float, 0 for what is not a
// finite one (as the scene writer does).
float coordinate(double value) { return fits_float32(value) ? to_float32(value) : 0.0f; }

struct FloatPoint {
  float x, y, z;
};
FloatPoint stored(const MeshPoint& p) {
  return FloatPoint{coordinate(p.x), coordinate(p.y), coordinate(p.z)};
}

// The triangle's normal times twice its area, from the coordinates as
// written, and its longest side squared.
MeshPoint triangle_normal(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c) {
  // The differences are taken in double from the float corners, and the cross product (b - a) x (c
  // - a) points the way the corner order a, b, c turns by the right-hand rule.
  const double ux = double{b.x} - a.x, uy = double{b.y} - a.y, uz = double{b.z} - a.z;
  const double vx = double{c.x} - a.x, vy = double{c.y} - a.y, vz = double{c.z} - a.z;
  return MeshPoint{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

// The test is relative to size: twice the area must exceed 1e-12 times the longest side squared.
// For corners (0,0,0), (1,0,0), (0,1,0) that is 1 > 2e-12, so it passes; corners that fall on one
// line once rounded to floats fail.
bool has_area(const Mesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
  const FloatPoint pa = stored(mesh.vertices[a]), pb = stored(mesh.vertices[b]),
                   pc = stored(mesh.vertices[c]);
  const MeshPoint n = triangle_normal(pa, pb, pc);
  const double area2 = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  auto side2 = [](const FloatPoint& p, const FloatPoint& q) {
    const double dx = double{p.x} - q.x, dy = double{p.y} - q.y, dz = double{p.z} - q.z;
    return dx * dx + dy * dy + dz * dz;
  };
  const double longest = std::max({side2(pa, pb), side2(pb, pc), side2(pc, pa)});
  return area2 > 1e-12 * longest;
}

void write_obj(Output& out, const Mesh& mesh) {
  char line[160];
  std::snprintf(line, sizeof line, "# %zu vertices, %zu faces\n", mesh.vertices.size(),
                mesh.faces.size());
  out.text(line);
  for (const MeshPoint& p : mesh.vertices) {
    const FloatPoint f = stored(p);
    std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", static_cast<double>(f.x),
                  static_cast<double>(f.y), static_cast<double>(f.z));
    out.text(line);
  }
  // Normals are written only when there is one per vertex, and each face corner then names the
  // normal with its own vertex's number.
  const bool normals = mesh.normals.size() == mesh.vertices.size();
  if (normals) {
    for (const MeshPoint& n : mesh.normals) {
      std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", n.x, n.y, n.z);
      out.text(line);
    }
  }
  for (const MeshFace& face : mesh.faces) {
    out.text("f");
    for (uint8_t k = 0; k < face.count; ++k) {
      // OBJ numbers vertices from 1, and widening to unsigned long first keeps the +1 from
      // wrapping at the top of uint32_t.
      const unsigned long v = static_cast<unsigned long>(face.v[k]) + 1;
      if (normals) {
        std::snprintf(line, sizeof line, " %lu//%lu", v, v);
      } else {
        std::snprintf(line, sizeof line, " %lu", v);
      }
      out.text(line);
    }
    out.text("\n");
  }
}

void write_stl(Output& out, const Mesh& mesh) {
  const std::vector<std::array<uint32_t, 3>> triangles = mesh_triangles(mesh);
  // The header must not begin with "solid", which announces a text file.
  char header[80];
  // The title is copied without its terminating zero, and spaces pad the rest of the 80 bytes.
  std::memset(header, ' ', sizeof header);
  const char title[] = "binary STL made by weft";
  std::memcpy(header, title, sizeof title - 1);
  out.bytes(header, sizeof header);
  out.u32(static_cast<uint32_t>(triangles.size()));
  for (const std::array<uint32_t, 3>& t : triangles) {
    const FloatPoint a = stored(mesh.vertices[t[0]]), b = stored(mesh.vertices[t[1]]),
                     c = stored(mesh.vertices[t[2]]);
    const MeshPoint n = triangle_normal(a, b, c);
    // Every triangle from mesh_triangles passed has_area on these same stored corners, so l is
    // above zero.
    const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    out.f32(static_cast<float>(n.x / l));
    out.f32(static_cast<float>(n.y / l));
    out.f32(static_cast<float>(n.z / l));
    for (const FloatPoint& p : {a, b, c}) {
      out.f32(p.x);
      out.f32(p.y);
      out.f32(p.z);
    }
    // The attribute byte count, written as zero.
    out.u16(0);
  }
}

void write_ply(Output& out, const Mesh& mesh) {
  const std::vector<std::array<uint32_t, 3>> triangles = mesh_triangles(mesh);
  // Colours are written only when there is one per vertex.
  const bool colors = mesh.colors.size() == mesh.vertices.size();
  char line[120];
  out.text("ply\nformat binary_little_endian 1.0\ncomment made by weft\n");
  std::snprintf(line, sizeof line, "element vertex %zu\n", mesh.vertices.size());
  out.text(line);
  out.text("property float x\nproperty float y\nproperty float z\n");
  if (colors) out.text("property uchar red\nproperty uchar green\nproperty uchar blue\n");
  std::snprintf(line, sizeof line, "element face %zu\n", triangles.size());
  out.text(line);
  out.text("property list uchar int vertex_indices\nend_header\n");
  for (size_t v = 0; v < mesh.vertices.size(); ++v) {
    const FloatPoint p = stored(mesh.vertices[v]);
    out.f32(p.x);
    out.f32(p.y);
    out.f32(p.z);
    if (colors) {
      out.u8(mesh.colors[v].r);
      out.u8(mesh.colors[v].g);
      out.u8(mesh.colors[v].b);
    }
  }
  for (const std::array<uint32_t, 3>& t : triangles) {
    // The PLY list count: every face is written as a triangle.
    out.u8(3);
    for (uint32_t v : t) out.u32(v);
  }
}

}  // namespace

bool mesh_format_of_name(const char* name, MeshFormat& format) {
  const size_t length = std::strlen(name);
  // At least one character must come before the dot, so ".obj" alone is refused. `format` is left
  // unchanged whenever the function returns false.
  if (length < 5 || name[length - 4] != '.') return false;
  const char* ext = name + length - 3;
  if (strcasecmp(ext, "obj") == 0) {
    format = MeshFormat::kObj;
  } else if (strcasecmp(ext, "stl") == 0) {
    format = MeshFormat::kStl;
  } else if (strcasecmp(ext, "ply") == 0) {
    format = MeshFormat::kPly;
  } else {
    return false;
  }
  return true;
}

std::vector<std::array<uint32_t, 3>> mesh_triangles(const Mesh& mesh) {
  std::vector<std::array<uint32_t, 3>> triangles;
  // A quad gives at most two triangles.
  triangles.reserve(mesh.faces.size() * 2);
  for (const MeshFace& f : mesh.faces) {
    const uint32_t* v = f.v;
    if (f.count == 3) {
      if (has_area(mesh, v[0], v[1], v[2])) triangles.push_back({v[0], v[1], v[2]});
      continue;
    }
    // Along 0-2 unless that leaves a triangle without area and 1-3 does not.
    const bool first_ok = has_area(mesh, v[0], v[1], v[2]) && has_area(mesh, v[0], v[2], v[3]);
    const bool second_ok = has_area(mesh, v[0], v[1], v[3]) && has_area(mesh, v[1], v[2], v[3]);
    // For example, if corners 0, 1 and 2 of a quad lie on one line, the 0-2 split leaves a flat
    // triangle, and the quad is split along 1-3 when both of that split's triangles have area.
    // When neither split works, the triangles of the 0-2 split that do have area are kept.
    if (first_ok || !second_ok) {
      if (has_area(mesh, v[0], v[1], v[2])) triangles.push_back({v[0], v[1], v[2]});
      if (has_area(mesh, v[0], v[2], v[3])) triangles.push_back({v[0], v[2], v[3]});
    } else {
      triangles.push_back({v[0], v[1], v[3]});
      triangles.push_back({v[1], v[2], v[3]});
    }
  }
  return triangles;
}

bool write_mesh(std::FILE* out, const Mesh& mesh, MeshFormat format) {
  Output output(out);
  // A format value outside these three cases writes nothing.
  switch (format) {
    case MeshFormat::kObj: write_obj(output, mesh); break;
    case MeshFormat::kStl: write_stl(output, mesh); break;
    case MeshFormat::kPly: write_ply(output, mesh); break;
  }
  return output.flush();
}
