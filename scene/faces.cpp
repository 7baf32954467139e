#include "scene/faces.h"

#include <algorithm>
#include <cstddef>

namespace {

// The drawn segments as an undirected graph without repeated edges. Each
// point has a key: its degree (number of neighbours) in the high 16 bits,
// its number in the low 16. The search visits each cycle from its point of
// highest key, which keeps the work per point to the degrees of lower (so
// not busier) neighbours.
struct SegmentGraph {
  std::vector<uint32_t> start;  // neighbours of p: at[start[p]] .. at[start[p + 1] - 1]
  std::vector<uint16_t> at;     // neighbour numbers, list after list, each increasing
  std::vector<uint32_t> key;    // by point number
  size_t segments = 0;          // distinct segments

  const uint16_t* begin(uint32_t p) const { return at.data() + start[p]; }
  const uint16_t* end(uint32_t p) const { return at.data() + start[p + 1]; }
  bool joined(uint32_t p, uint32_t q) const {
    return std::binary_search(begin(p), end(p), static_cast<uint16_t>(q));
  }
};

// Sorts a short run in place (a grid's lists hold at most four).
template <typename T>
void sort_short(T* first, T* last) {
  if (last - first > 16) {
    std::sort(first, last);
    return;
  }
  for (T* i = first + 1; i < last; ++i) {
    const T value = *i;
    T* j = i;
    for (; j > first && value < *(j - 1); --j) *j = *(j - 1);
    *j = value;
  }
}

SegmentGraph segment_graph(const Scene& scene) {
  const uint32_t n = scene.point_count;
  const PathStep* path = scene.path.get();
  SegmentGraph g;
  // Two walks along the path: one counts each point's segments, the other
  // puts each segment into both its points' lists.
  const auto each_segment = [&](auto&& segment) {
    uint32_t previous = 0;
    for (uint32_t i = 1; i <= scene.path_count; ++i) {
      const uint32_t p = path[i].point;
      if (p < 1 || p > n) continue;
      if (path[i].color != 0 && previous != 0 && previous != p) segment(previous, p);
      previous = p;
    }
  };
  g.start.assign(n + 2, 0);
  each_segment([&](uint32_t p, uint32_t q) {
    ++g.start[p + 1];
    ++g.start[q + 1];
  });
  for (uint32_t p = 1; p <= n + 1; ++p) g.start[p] += g.start[p - 1];
  g.at.resize(g.start[n + 1]);
  {
    std::vector<uint32_t> fill(g.start.begin(), g.start.end() - 1);
    each_segment([&](uint32_t p, uint32_t q) {
      g.at[fill[p]++] = static_cast<uint16_t>(q);
      g.at[fill[q]++] = static_cast<uint16_t>(p);
    });
  }
  // Each list sorted and made unique, squeezed to the front.
  uint32_t out = 0;
  g.key.assign(n + 1, 0);
  for (uint32_t p = 0; p <= n; ++p) {
    const uint32_t first = g.start[p], last = g.start[p + 1];
    sort_short(g.at.data() + first, g.at.data() + last);
    g.start[p] = out;
    for (uint32_t k = first; k < last; ++k) {
      if (k == first || g.at[k] != g.at[k - 1]) g.at[out++] = g.at[k];
    }
    g.key[p] = ((out - g.start[p]) << 16) | p;
  }
  g.start[n + 1] = out;
  g.at.resize(out);
  g.segments = out / 2;
  return g;
}

struct Vec {
  double x, y, z;
};

Vec point_of(const Scene& scene, uint32_t p) {
  const ScenePoint& s = scene.points[p];
  return {s.x, s.y, s.z};
}

bool same_place(const Vec& a, const Vec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// True when a, b and c lie on one line: the cross product of the two sides
// from a vanishes against their lengths (to well below float precision of
// the angle between them).
bool in_line(const Vec& a, const Vec& b, const Vec& c) {
  const Vec u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
  const Vec n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double nn = n.x * n.x + n.y * n.y + n.z * n.z;
  const double uu = u.x * u.x + u.y * u.y + u.z * u.z;
  const double vv = v.x * v.x + v.y * v.y + v.z * v.z;
  return nn <= 1e-12 * uu * vv;
}

// A face that spans no area: two corners at one place, or all on one line.
bool flat(const Scene& scene, const SceneFace& f) {
  const Vec c0 = point_of(scene, f.corner[0]), c1 = point_of(scene, f.corner[1]),
            c2 = point_of(scene, f.corner[2]);
  // Three corners not on one line are three places.
  const bool first_in_line = in_line(c0, c1, c2);
  if (!f.is_quad()) return first_in_line;
  const Vec c3 = point_of(scene, f.corner[3]);
  if (!first_in_line) return same_place(c3, c0) || same_place(c3, c1) || same_place(c3, c2);
  return same_place(c0, c1) || same_place(c0, c2) || same_place(c1, c2) || in_line(c0, c2, c3);
}

// The face of the cycle a-b-c(-d), its corners put in the order faces.h
// gives.
inline SceneFace face_of(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  SceneFace f;
  if (d == 0) {
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    f.corner[0] = static_cast<uint16_t>(a);
    f.corner[1] = static_cast<uint16_t>(b);
    f.corner[2] = static_cast<uint16_t>(c);
    return f;
  }
  // Twice round the cycle, so that four corners from any start are in a row.
  const uint32_t twice[8] = {a, b, c, d, a, b, c, d};
  int first = 0;
  for (int k = 1; k < 4; ++k) first = twice[k] < twice[first] ? k : first;
  const uint32_t* from = twice + first;  // from[0] the smallest, from[1] and from[3] its neighbours
  const bool forward = from[1] < from[3];
  f.corner[0] = static_cast<uint16_t>(from[0]);
  f.corner[1] = static_cast<uint16_t>(forward ? from[1] : from[3]);
  f.corner[2] = static_cast<uint16_t>(from[2]);
  f.corner[3] = static_cast<uint16_t>(forward ? from[3] : from[1]);
  return f;
}

}  // namespace

std::vector<SceneFace> find_faces(const Scene& scene) {
  std::vector<SceneFace> faces;
  if (scene.point_count == 0 || scene.path_count == 0 || !scene.points || !scene.path) {
    return faces;
  }
  const SegmentGraph g = segment_graph(scene);
  const uint32_t n = scene.point_count;
  const uint32_t* key = g.key.data();
  const size_t most = kMaxFacesPerSegment * g.segments;
  faces.reserve(std::min(most, g.segments));

  // mark[p] == key of u: p is a lower neighbour of u.
  std::vector<uint32_t> mark(n + 1, 0);
  // Two-segment walks u-v-p (v and p below u) as (p, v).
  std::vector<std::pair<uint16_t, uint16_t>> walks;

  const auto add = [&](const SceneFace& f) {
    if (faces.size() < most && !flat(scene, f)) faces.push_back(f);
  };

  for (uint32_t u = 1; u <= n && faces.size() < most; ++u) {
    const uint32_t ku = key[u];
    for (const uint16_t* v = g.begin(u); v != g.end(u); ++v) {
      if (key[*v] < ku) mark[*v] = ku;
    }
    // Triangles u-v-w with u highest, then v, then w; and the walks.
    walks.clear();
    for (const uint16_t* v = g.begin(u); v != g.end(u); ++v) {
      const uint32_t kv = key[*v];
      if (kv >= ku) continue;
      for (const uint16_t* p = g.begin(*v); p != g.end(*v); ++p) {
        const uint32_t kp = key[*p];
        if (kp >= ku) continue;
        if (kp < kv && mark[*p] == ku) add(face_of(u, *v, *p, 0));
        walks.emplace_back(*p, *v);
      }
    }
    // Quads u-v-p-v' with u highest: two walks from u to one p (not joined
    // to u, nor v to v': those would be chords).
    if (walks.size() < 2) continue;
    sort_short(walks.data(), walks.data() + walks.size());
    for (size_t i = 0; i < walks.size();) {
      size_t j = i + 1;
      while (j < walks.size() && walks[j].first == walks[i].first) ++j;
      const uint32_t p = walks[i].first;
      if (j - i >= 2 && mark[p] != ku) {
        for (size_t a = i; a < j && faces.size() < most; ++a) {
          for (size_t b = a + 1; b < j && faces.size() < most; ++b) {
            const uint32_t va = walks[a].second, vb = walks[b].second;
            if (!g.joined(va, vb)) add(face_of(u, va, p, vb));
          }
        }
      }
      i = j;
    }
  }
  return faces;
}
