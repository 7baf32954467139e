// Readers of the mesh files the programs write, written apart from the
// writers, for tests: OBJ (v, vn, f with "a", "a/b", "a//c" or "a/b/c"
// corners), binary little-endian PLY and binary STL, and checks of what a
// printer needs of a mesh.
//
//   read_obj(text), read_ply(bytes), read_stl(bytes)   -> ReadMesh
//   edge_report(mesh)     how the faces meet along their edges
//   volume(mesh)          the signed volume enclosed
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace weft_test {

struct ReadMesh {
  bool ok = false;
  std::string error;
  std::vector<std::array<double, 3>> vertices;
  std::vector<std::array<double, 3>> normals;       // OBJ vn, STL facet normals
  std::vector<std::array<uint8_t, 3>> colors;       // PLY red, green, blue
  std::vector<std::vector<uint32_t>> faces;         // from 0
  std::vector<std::vector<uint32_t>> face_normals;  // OBJ: the vn of each corner
};

inline ReadMesh read_obj(const std::string& text) {
  ReadMesh m;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "v" || kind == "vn") {
      std::array<double, 3> p{};
      if (!(words >> p[0] >> p[1] >> p[2])) {
        m.error = "bad line: " + line;
        return m;
      }
      (kind == "v" ? m.vertices : m.normals).push_back(p);
    } else if (kind == "f") {
      std::vector<uint32_t> face, normal;
      std::string corner;
      while (words >> corner) {
        const long v = std::strtol(corner.c_str(), nullptr, 10);
        if (v < 1 || static_cast<size_t>(v) > m.vertices.size()) {
          m.error = "vertex out of range: " + line;
          return m;
        }
        face.push_back(static_cast<uint32_t>(v - 1));
        const size_t last = corner.rfind('/');
        if (last != std::string::npos) {
          normal.push_back(
              static_cast<uint32_t>(std::strtol(corner.c_str() + last + 1, nullptr, 10) - 1));
        }
      }
      m.faces.push_back(face);
      m.face_normals.push_back(normal);
    } else if (!kind.empty() && kind[0] != '#') {
      m.error = "unknown line: " + line;
      return m;
    }
  }
  m.ok = true;
  return m;
}

namespace mesh_reader_detail {
inline uint32_t u32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
inline double f32(const std::string& b, size_t at) {
  const uint32_t bits = u32(b, at);
  float f = 0.0f;
  std::memcpy(&f, &bits, 4);
  return f;
}
}  // namespace mesh_reader_detail

/// Binary little-endian PLY with float x y z, optional uchar red green blue,
/// and a face list of uchar count and int (or uint) indices.
inline ReadMesh read_ply(const std::string& bytes) {
  using namespace mesh_reader_detail;
  ReadMesh m;
  const size_t end = bytes.find("end_header\n");
  if (bytes.compare(0, 4, "ply\n") != 0 || end == std::string::npos) {
    m.error = "no PLY header";
    return m;
  }
  std::istringstream header(bytes.substr(0, end));
  std::string line;
  size_t vertex_count = 0, face_count = 0;
  std::vector<std::string> vertex_properties;
  std::string element;
  while (std::getline(header, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "format") {
      words >> word;
      if (word != "binary_little_endian") {
        m.error = "format " + word;
        return m;
      }
    } else if (word == "element") {
      words >> element;
      (element == "vertex" ? vertex_count : face_count) = 0;
      words >> (element == "vertex" ? vertex_count : face_count);
    } else if (word == "property" && element == "vertex") {
      std::string type, name;
      words >> type >> name;
      vertex_properties.push_back(type + " " + name);
    }
  }
  const std::vector<std::string> xyz = {"float x", "float y", "float z"};
  const std::vector<std::string> xyzrgb = {"float x",   "float y",     "float z",
                                           "uchar red", "uchar green", "uchar blue"};
  const bool colors = vertex_properties == xyzrgb;
  if (!colors && vertex_properties != xyz) {
    m.error = "unexpected vertex properties";
    return m;
  }
  size_t at = end + std::strlen("end_header\n");
  const size_t stride = colors ? 15 : 12;
  if (bytes.size() < at + vertex_count * stride) {
    m.error = "vertices cut short";
    return m;
  }
  for (size_t v = 0; v < vertex_count; ++v, at += stride) {
    m.vertices.push_back({f32(bytes, at), f32(bytes, at + 4), f32(bytes, at + 8)});
    if (colors) {
      m.colors.push_back({static_cast<uint8_t>(bytes[at + 12]),
                          static_cast<uint8_t>(bytes[at + 13]),
                          static_cast<uint8_t>(bytes[at + 14])});
    }
  }
  for (size_t f = 0; f < face_count; ++f) {
    if (at >= bytes.size()) {
      m.error = "faces cut short";
      return m;
    }
    const size_t n = static_cast<uint8_t>(bytes[at++]);
    if (bytes.size() < at + 4 * n) {
      m.error = "faces cut short";
      return m;
    }
    std::vector<uint32_t> face;
    for (size_t k = 0; k < n; ++k, at += 4) {
      const uint32_t v = u32(bytes, at);
      if (v >= vertex_count) {
        m.error = "vertex out of range";
        return m;
      }
      face.push_back(v);
    }
    m.faces.push_back(face);
  }
  if (at != bytes.size()) {
    m.error = "bytes after the last face";
    return m;
  }
  m.ok = true;
  return m;
}

/// Binary STL; equal corners become one vertex (exact float equality).
inline ReadMesh read_stl(const std::string& bytes) {
  using namespace mesh_reader_detail;
  ReadMesh m;
  if (bytes.size() < 84) {
    m.error = "shorter than the header";
    return m;
  }
  const uint32_t count = u32(bytes, 80);
  if (bytes.size() != 84 + 50 * static_cast<size_t>(count)) {
    m.error = "size does not match the count";
    return m;
  }
  std::map<std::array<double, 3>, uint32_t> index;
  for (size_t t = 0; t < count; ++t) {
    const size_t at = 84 + 50 * t;
    m.normals.push_back({f32(bytes, at), f32(bytes, at + 4), f32(bytes, at + 8)});
    std::vector<uint32_t> face;
    for (size_t k = 0; k < 3; ++k) {
      const std::array<double, 3> p = {f32(bytes, at + 12 + 12 * k), f32(bytes, at + 16 + 12 * k),
                                       f32(bytes, at + 20 + 12 * k)};
      auto it = index.emplace(p, static_cast<uint32_t>(m.vertices.size())).first;
      if (it->second == m.vertices.size()) m.vertices.push_back(p);
      face.push_back(it->second);
    }
    m.faces.push_back(face);
  }
  m.ok = true;
  return m;
}

/// How the faces meet: a closed, consistently facing mesh has every edge in
/// exactly two faces, once in each direction.
struct EdgeReport {
  size_t edges = 0;
  size_t border = 0;    // in one face only
  size_t same_way = 0;  // run the same way by two faces: facing flips there
  size_t more_than_two = 0;
};

inline EdgeReport edge_report(const ReadMesh& m) {
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  for (const auto& f : m.faces) {
    for (size_t k = 0; k < f.size(); ++k) ++directed[{f[k], f[(k + 1) % f.size()]}];
  }
  EdgeReport r;
  std::map<std::pair<uint32_t, uint32_t>, int> undirected;
  for (const auto& e : directed) {
    if (e.second > 1) ++r.same_way;
    undirected[{std::min(e.first.first, e.first.second),
                std::max(e.first.first, e.first.second)}] += e.second;
  }
  for (const auto& e : undirected) {
    ++r.edges;
    if (e.second == 1) ++r.border;
    if (e.second > 2) ++r.more_than_two;
  }
  return r;
}

inline std::array<double, 3> minus(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline std::array<double, 3> cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/// Signed volume, each face fanned from its first corner.
inline double volume(const ReadMesh& m) {
  double sum = 0.0;
  for (const auto& f : m.faces) {
    for (size_t k = 1; k + 1 < f.size(); ++k) {
      sum += dot(m.vertices[f[0]], cross(m.vertices[f[k]], m.vertices[f[k + 1]]));
    }
  }
  return sum / 6.0;
}

/// Twice the area of the triangle (a, b, c) of `m`.
inline double twice_area(const ReadMesh& m, uint32_t a, uint32_t b, uint32_t c) {
  const auto n = cross(minus(m.vertices[b], m.vertices[a]), minus(m.vertices[c], m.vertices[a]));
  return std::sqrt(dot(n, n));
}

}  // namespace weft_test
