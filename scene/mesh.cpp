#include "scene/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

MeshPoint operator+(const MeshPoint& a, const MeshPoint& b) {
  return MeshPoint{a.x + b.x, a.y + b.y, a.z + b.z};
}
MeshPoint operator-(const MeshPoint& a, const MeshPoint& b) {
  return MeshPoint{a.x - b.x, a.y - b.y, a.z - b.z};
}
MeshPoint scaled(const MeshPoint& a, double k) { return MeshPoint{a.x * k, a.y * k, a.z * k}; }
double dot(const MeshPoint& a, const MeshPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MeshPoint cross(const MeshPoint& a, const MeshPoint& b) {
  return MeshPoint{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const MeshPoint& a) { return std::sqrt(dot(a, a)); }

// An edge without direction: the smaller vertex number in the high half.
uint64_t edge_key(uint32_t a, uint32_t b) {
  const uint32_t lo = std::min(a, b), hi = std::max(a, b);
  return (uint64_t{lo} << 32) | hi;
}

// Each face that uses an edge, and whether it runs from the smaller vertex
// number to the larger.
struct EdgeUse {
  uint32_t face;
  bool upward;
};
using EdgeMap = std::unordered_map<uint64_t, std::vector<EdgeUse>>;

EdgeMap map_edges(const Mesh& mesh) {
  EdgeMap edges;
  edges.reserve(mesh.faces.size() * 2);
  for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
    const MeshFace& face = mesh.faces[f];
    for (uint8_t k = 0; k < face.count; ++k) {
      const uint32_t a = face.v[k], b = face.v[(k + 1) % face.count];
      edges[edge_key(a, b)].push_back(EdgeUse{f, a < b});
    }
  }
  return edges;
}

void reverse_face(MeshFace& face) { std::reverse(face.v, face.v + face.count); }

// Union-find over numbers 0..n-1.
struct Groups {
  std::vector<uint32_t> parent;
  explicit Groups(size_t n) : parent(n) {
    for (size_t i = 0; i < n; ++i) parent[i] = static_cast<uint32_t>(i);
  }
  uint32_t find(uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(uint32_t a, uint32_t b) { parent[find(a)] = find(b); }
};

// The face with consecutive repeated corners removed; count 0 when fewer
// than three distinct corners are left, or when a corner comes back later
// (a quad folded onto itself).
MeshFace without_repeats(const MeshFace& face) {
  MeshFace out;
  out.count = 0;
  for (uint8_t k = 0; k < face.count; ++k) {
    const uint32_t v = face.v[k];
    if (out.count > 0 && out.v[out.count - 1] == v) continue;
    out.v[out.count++] = v;
  }
  while (out.count > 1 && out.v[out.count - 1] == out.v[0]) --out.count;
  for (uint8_t a = 0; a < out.count; ++a) {
    for (uint8_t b = static_cast<uint8_t>(a + 1); b < out.count; ++b) {
      if (out.v[a] == out.v[b]) out.count = 0;
    }
  }
  if (out.count < 3) out.count = 0;
  return out;
}

}  // namespace

double mesh_weld_tolerance(const std::vector<MeshPoint>& points) {
  if (points.empty()) return 0.0;
  MeshPoint lo = points[0], hi = points[0];
  for (const MeshPoint& p : points) {
    lo = MeshPoint{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = MeshPoint{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const double extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  return std::isfinite(extent) ? 1e-6 * extent : 0.0;
}

MeshPoint face_area_normal(const Mesh& mesh, const MeshFace& face) {
  MeshPoint n;
  for (uint8_t k = 0; k < face.count; ++k) {
    const MeshPoint& a = mesh.vertices[face.v[k]];
    const MeshPoint& b = mesh.vertices[face.v[(k + 1) % face.count]];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

Mesh build_mesh(const std::vector<MeshPoint>& points, const std::vector<MeshColor>& colors,
                const std::vector<MeshFace>& faces, double tolerance) {
  Mesh mesh;
  std::vector<uint32_t> vertex_of(points.size());
  if (!points.empty()) {
    MeshPoint lo = points[0];
    for (const MeshPoint& p : points) {
      lo = MeshPoint{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    }
    // Cells `tolerance` wide hold the vertices made so far; a point is looked
    // for in its cell and the 26 around it. A cell number is at most about
    // 1e6 (the extent over a millionth of it), so three fit in 21 bits each.
    const double cell = tolerance > 0.0 ? tolerance : 1.0;
    auto cell_of = [&](double value, double low) {
      const double c = tolerance > 0.0 ? std::floor((value - low) / cell) : 0.0;
      return static_cast<int64_t>(std::min(std::max(c, 0.0), 2000000.0));
    };
    auto key = [](int64_t cx, int64_t cy, int64_t cz) {
      return (static_cast<uint64_t>(cx) << 42) | (static_cast<uint64_t>(cy) << 21) |
             static_cast<uint64_t>(cz);
    };
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
    cells.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      const MeshPoint& p = points[i];
      const int64_t cx = cell_of(p.x, lo.x), cy = cell_of(p.y, lo.y), cz = cell_of(p.z, lo.z);
      uint32_t found = UINT32_MAX;
      for (int64_t dx = -1; dx <= 1 && found == UINT32_MAX; ++dx) {
        for (int64_t dy = -1; dy <= 1 && found == UINT32_MAX; ++dy) {
          for (int64_t dz = -1; dz <= 1 && found == UINT32_MAX; ++dz) {
            if (cx + dx < 0 || cy + dy < 0 || cz + dz < 0) continue;
            const auto it = cells.find(key(cx + dx, cy + dy, cz + dz));
            if (it == cells.end()) continue;
            for (uint32_t v : it->second) {
              const MeshPoint& q = mesh.vertices[v];
              if (std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance &&
                  std::fabs(q.z - p.z) <= tolerance) {
                found = v;
                break;
              }
            }
          }
        }
      }
      if (found == UINT32_MAX) {
        found = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back(p);
        if (!colors.empty()) mesh.colors.push_back(colors[i]);
        cells[key(cx, cy, cz)].push_back(found);
      }
      vertex_of[i] = found;
    }
  }
  for (const MeshFace& given : faces) {
    MeshFace face = given;
    for (uint8_t k = 0; k < face.count; ++k) face.v[k] = vertex_of[face.v[k]];
    face = without_repeats(face);
    if (face.count == 0) continue;
    // No area: its corners lie on one line (within rounding).
    const MeshPoint n = face_area_normal(mesh, face);
    double longest = 0.0;
    for (uint8_t k = 0; k < face.count; ++k) {
      longest = std::max(
          longest, length(mesh.vertices[face.v[(k + 1) % face.count]] - mesh.vertices[face.v[k]]));
    }
    if (!(length(n) > 1e-12 * longest * longest)) continue;
    mesh.faces.push_back(face);
  }
  return mesh;
}

Mesh mesh_from_grid(const std::vector<MeshPoint>& points, const std::vector<MeshColor>& colors,
                    int32_t columns, int32_t rows) {
  std::vector<MeshFace> faces;
  if (columns >= 2 && rows >= 2) faces.reserve(static_cast<size_t>(columns - 1) * (rows - 1));
  for (int32_t j = 0; j + 1 < rows; ++j) {
    for (int32_t i = 0; i + 1 < columns; ++i) {
      const uint32_t a = static_cast<uint32_t>(j * columns + i);
      const uint32_t below = static_cast<uint32_t>(columns);
      MeshFace face;
      face.v[0] = a;
      face.v[1] = a + 1;
      face.v[2] = a + 1 + below;
      face.v[3] = a + below;
      faces.push_back(face);
    }
  }
  return build_mesh(points, colors, faces, mesh_weld_tolerance(points));
}

MeshOrientation orient_mesh(Mesh& mesh, bool keep_given) {
  MeshOrientation found;
  const uint32_t face_count = static_cast<uint32_t>(mesh.faces.size());
  EdgeMap edges = map_edges(mesh);

  // Walk each part from its first face, turning the faces met to agree with
  // the one they were reached from; an edge whose faces cannot agree is cut.
  std::vector<int8_t> turned(face_count, -1);  // -1 not reached, 0 kept, 1 turned
  std::vector<uint64_t> cut;
  std::vector<uint32_t> queue;
  for (uint32_t start = 0; start < face_count; ++start) {
    if (turned[start] >= 0) continue;
    turned[start] = 0;
    queue.assign(1, start);
    for (size_t next = 0; next < queue.size(); ++next) {
      const uint32_t f = queue[next];
      const MeshFace& face = mesh.faces[f];
      for (uint8_t k = 0; k < face.count; ++k) {
        const uint32_t a = face.v[k], b = face.v[(k + 1) % face.count];
        const uint64_t e = edge_key(a, b);
        const std::vector<EdgeUse>& uses = edges[e];
        const bool up = (a < b) != (turned[f] == 1);
        for (const EdgeUse& use : uses) {
          if (use.face == f) continue;
          // The neighbour must run the other way once its own turn applies.
          const int8_t needed = use.upward == up ? 1 : 0;
          if (turned[use.face] < 0 && !(keep_given && needed == 1)) {
            turned[use.face] = needed;
            queue.push_back(use.face);
          } else if (turned[use.face] != needed) {
            cut.push_back(e);
          }
        }
      }
    }
  }
  for (uint32_t f = 0; f < face_count; ++f) {
    if (turned[f] == 1) reverse_face(mesh.faces[f]);
  }
  std::sort(cut.begin(), cut.end());
  cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
  found.cut_edges = cut.size();

  // Split the vertices on cut edges: the faces around a vertex fall into fans
  // joined across the edges that are not cut; each fan after the first gets
  // a copy of the vertex.
  mesh.origin.resize(mesh.vertices.size());
  for (uint32_t v = 0; v < mesh.origin.size(); ++v) mesh.origin[v] = v;
  if (!cut.empty()) {
    std::vector<uint32_t> on_cut;
    for (uint64_t e : cut) {
      on_cut.push_back(static_cast<uint32_t>(e >> 32));
      on_cut.push_back(static_cast<uint32_t>(e & 0xFFFFFFFFu));
    }
    std::sort(on_cut.begin(), on_cut.end());
    on_cut.erase(std::unique(on_cut.begin(), on_cut.end()), on_cut.end());
    std::unordered_map<uint32_t, std::vector<uint32_t>> faces_at;
    for (uint32_t v : on_cut) faces_at[v];
    for (uint32_t f = 0; f < face_count; ++f) {
      const MeshFace& face = mesh.faces[f];
      for (uint8_t k = 0; k < face.count; ++k) {
        auto it = faces_at.find(face.v[k]);
        if (it != faces_at.end()) it->second.push_back(f);
      }
    }
    for (uint32_t v : on_cut) {
      const std::vector<uint32_t>& around = faces_at[v];
      Groups fans(around.size());
      for (size_t i = 0; i < around.size(); ++i) {
        for (size_t j = i + 1; j < around.size(); ++j) {
          // Joined when they share an edge at v that is not cut.
          const MeshFace& fi = mesh.faces[around[i]];
          const MeshFace& fj = mesh.faces[around[j]];
          for (uint8_t a = 0; a < fi.count; ++a) {
            const uint32_t w = fi.v[a];
            if (w == v) continue;
            bool adjacent = false;
            for (uint8_t k = 0; k < fi.count; ++k) {
              if (fi.v[k] == v &&
                  (fi.v[(k + 1) % fi.count] == w || fi.v[(k + fi.count - 1) % fi.count] == w)) {
                adjacent = true;
              }
            }
            if (!adjacent) continue;
            bool shared = false;
            for (uint8_t k = 0; k < fj.count; ++k) {
              if (fj.v[k] == v &&
                  (fj.v[(k + 1) % fj.count] == w || fj.v[(k + fj.count - 1) % fj.count] == w)) {
                shared = true;
              }
            }
            if (shared && !std::binary_search(cut.begin(), cut.end(), edge_key(v, w))) {
              fans.join(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
            }
          }
        }
      }
      std::unordered_map<uint32_t, uint32_t> copy_of_fan;
      const uint32_t first_fan = around.empty() ? 0 : fans.find(0);
      for (size_t i = 0; i < around.size(); ++i) {
        const uint32_t fan = fans.find(static_cast<uint32_t>(i));
        if (fan == first_fan) continue;
        auto it = copy_of_fan.find(fan);
        if (it == copy_of_fan.end()) {
          const uint32_t copy = static_cast<uint32_t>(mesh.vertices.size());
          const MeshPoint p = mesh.vertices[v];
          mesh.vertices.push_back(p);
          if (!mesh.colors.empty()) {
            const MeshColor c = mesh.colors[v];
            mesh.colors.push_back(c);
          }
          mesh.origin.push_back(v);
          it = copy_of_fan.emplace(fan, copy).first;
        }
        MeshFace& face = mesh.faces[around[i]];
        for (uint8_t k = 0; k < face.count; ++k) {
          if (face.v[k] == v) face.v[k] = it->second;
        }
      }
    }
    edges = map_edges(mesh);
  }

  // The parts, and which are closed; a closed part faces outward.
  Groups parts(face_count);
  for (const auto& entry : edges) {
    for (size_t k = 1; k < entry.second.size(); ++k) {
      parts.join(entry.second[0].face, entry.second[k].face);
    }
  }
  std::unordered_map<uint32_t, bool> closed;
  for (uint32_t f = 0; f < face_count; ++f) closed.emplace(parts.find(f), true);
  for (const auto& entry : edges) {
    if (entry.second.size() != 2) closed[parts.find(entry.second[0].face)] = false;
  }
  std::unordered_map<uint32_t, double> volume;
  for (uint32_t f = 0; f < face_count; ++f) {
    const uint32_t part = parts.find(f);
    if (!closed[part]) continue;
    const MeshFace& face = mesh.faces[f];
    const MeshPoint& a = mesh.vertices[face.v[0]];
    for (uint8_t k = 1; k + 1 < face.count; ++k) {
      volume[part] += dot(a, cross(mesh.vertices[face.v[k]], mesh.vertices[face.v[k + 1]]));
    }
  }
  // Faces in a given order face the same way in every part (a shell inside
  // another, as a thickened torus has, faces inward), so the closed parts
  // turn together, by their total volume; otherwise each part by its own.
  double total = 0.0;
  for (const auto& entry : volume) total += entry.second;
  for (uint32_t f = 0; f < face_count; ++f) {
    const uint32_t part = parts.find(f);
    if (closed[part] && (keep_given ? total < 0.0 : volume[part] < 0.0)) {
      reverse_face(mesh.faces[f]);
    }
  }
  found.parts = closed.size();
  for (const auto& entry : closed) found.closed_parts += entry.second ? 1 : 0;
  return found;
}

void set_vertex_normals(Mesh& mesh) {
  const size_t n = mesh.vertices.size();
  std::vector<MeshPoint> own(n);
  for (const MeshFace& face : mesh.faces) {
    const MeshPoint fn = face_area_normal(mesh, face);
    for (uint8_t k = 0; k < face.count; ++k) own[face.v[k]] = own[face.v[k]] + fn;
  }
  // The copies of a split vertex add up on their origin, each turned to
  // agree with the origin's own sum.
  std::vector<MeshPoint> line = own;
  const bool split = mesh.origin.size() == n;
  if (split) {
    for (size_t v = 0; v < n; ++v) {
      const uint32_t o = mesh.origin[v];
      if (o == v) continue;
      line[o] = line[o] + (dot(own[v], own[o]) >= 0.0 ? own[v] : scaled(own[v], -1.0));
    }
  }
  mesh.normals.assign(n, MeshPoint{});
  for (size_t v = 0; v < n; ++v) {
    const MeshPoint& sum = split ? line[mesh.origin[v]] : line[v];
    const double l = length(sum);
    if (!(l > 0.0)) continue;
    mesh.normals[v] = scaled(sum, (dot(sum, own[v]) >= 0.0 ? 1.0 : -1.0) / l);
  }
}

double mesh_volume(const Mesh& mesh) {
  double sum = 0.0;
  for (const MeshFace& face : mesh.faces) {
    const MeshPoint& a = mesh.vertices[face.v[0]];
    for (uint8_t k = 1; k + 1 < face.count; ++k) {
      sum += dot(a, cross(mesh.vertices[face.v[k]], mesh.vertices[face.v[k + 1]]));
    }
  }
  return sum / 6.0;
}

Mesh thicken_mesh(const Mesh& mesh, double thickness, bool& folded) {
  folded = false;
  const double half = thickness / 2.0;
  const uint32_t n = static_cast<uint32_t>(mesh.vertices.size());
  std::vector<MeshPoint> points(2 * static_cast<size_t>(n));
  std::vector<MeshColor> colors;
  for (uint32_t v = 0; v < n; ++v) {
    points[v] = mesh.vertices[v] + scaled(mesh.normals[v], half);       // the far side
    points[n + v] = mesh.vertices[v] + scaled(mesh.normals[v], -half);  // the near side
  }
  if (!mesh.colors.empty()) {
    colors = mesh.colors;
    colors.insert(colors.end(), mesh.colors.begin(), mesh.colors.end());
  }

  std::vector<MeshFace> faces;
  Mesh offset;
  offset.vertices = points;
  for (const MeshFace& face : mesh.faces) {
    MeshFace far = face, near = face;
    for (uint8_t k = 0; k < face.count; ++k) near.v[k] += n;
    // A side turned over by the offset has folded: its normal turned
    // round (one direction of curvature passed), or an edge runs backwards
    // (both passed, as inside a sphere: the face is mirrored through the
    // centre and keeps its normal).
    const MeshPoint before = face_area_normal(mesh, face);
    if (dot(face_area_normal(offset, far), before) <= 0.0 ||
        dot(face_area_normal(offset, near), before) <= 0.0) {
      folded = true;
    }
    for (uint8_t k = 0; k < face.count && !folded; ++k) {
      const uint8_t next = static_cast<uint8_t>((k + 1) % face.count);
      const MeshPoint edge = mesh.vertices[face.v[next]] - mesh.vertices[face.v[k]];
      if (dot(points[far.v[next]] - points[far.v[k]], edge) <= 0.0 ||
          dot(points[near.v[next]] - points[near.v[k]], edge) <= 0.0) {
        folded = true;
      }
    }
    faces.push_back(far);
    reverse_face(near);
    faces.push_back(near);
  }
  // Walls along the border: each edge used by one face only, the wall run
  // against the far side's edge and along the near side's.
  const EdgeMap edges = map_edges(mesh);
  for (const auto& entry : edges) {
    if (entry.second.size() != 1) continue;
    const MeshFace& face = mesh.faces[entry.second[0].face];
    for (uint8_t k = 0; k < face.count; ++k) {
      const uint32_t a = face.v[k], b = face.v[(k + 1) % face.count];
      if (edge_key(a, b) != entry.first) continue;
      MeshFace wall;
      wall.v[0] = b;
      wall.v[1] = a;
      wall.v[2] = n + a;
      wall.v[3] = n + b;
      faces.push_back(wall);
    }
  }

  Mesh solid = build_mesh(points, colors, faces, mesh_weld_tolerance(points));

  // Walls that meet back to back (both sides of a cut seam) enclose nothing.
  std::map<std::vector<uint32_t>, std::vector<size_t>> same_corners;
  for (size_t f = 0; f < solid.faces.size(); ++f) {
    const MeshFace& face = solid.faces[f];
    std::vector<uint32_t> corners(face.v, face.v + face.count);
    std::sort(corners.begin(), corners.end());
    same_corners[corners].push_back(f);
  }
  std::vector<bool> dropped(solid.faces.size(), false);
  for (const auto& entry : same_corners) {
    if (entry.second.size() == 2) dropped[entry.second[0]] = dropped[entry.second[1]] = true;
  }
  std::vector<MeshFace> kept;
  for (size_t f = 0; f < solid.faces.size(); ++f) {
    if (!dropped[f]) kept.push_back(solid.faces[f]);
  }
  solid.faces = std::move(kept);
  orient_mesh(solid, true);
  set_vertex_normals(solid);
  return solid;
}
