#include "scene/scene_writer.h"

#include "common/numeric.h"

namespace {

// Writes a line and its DOS line end, CR LF, whatever the platform.
bool write_line(std::FILE* out, const char* text, int length) {
  if (length < 0) return false;
  return std::fwrite(text, 1, static_cast<size_t>(length), out) == static_cast<size_t>(length) &&
         std::fwrite("\r\n", 1, 2, out) == 2;
}

// A coordinate the viewer can read back: anything that is not a finite
// 32-bit float is written as 0.
double writable(double value) { return fits_float32(value) ? value : 0.0; }

}  // namespace

bool write_scene_count(std::FILE* out, uint16_t count) {
  char line[8];
  return write_line(out, line,
                    std::snprintf(line, sizeof line, "%u", static_cast<unsigned>(count)));
}

bool write_scene_point(std::FILE* out, double x, double y, double z) {
  // Three values of up to 39 digits, points, signs and decimals.
  char line[160];
  return write_line(
      out, line,
      std::snprintf(line, sizeof line, "%6.3f %6.3f %6.3f", writable(x), writable(y), writable(z)));
}

bool write_scene_step(std::FILE* out, uint16_t point, uint16_t color) {
  char line[16];
  return write_line(out, line,
                    std::snprintf(line, sizeof line, "%u %u", static_cast<unsigned>(point),
                                  static_cast<unsigned>(color)));
}

uint32_t SceneDraft::point(double x, double y, double z) {
  points.push_back(Point{x, y, z});
  return static_cast<uint32_t>(points.size());
}

void SceneDraft::move(uint32_t p) { draw(p, 0); }

void SceneDraft::draw(uint32_t p, int16_t color) {
  steps.push_back(PathStep{static_cast<uint16_t>(p), color});
}

bool write_scene(std::FILE* out, const SceneDraft& draft) {
  if (draft.points.size() > kMaxSceneCount || draft.steps.size() > kMaxSceneCount) return false;
  if (!write_scene_count(out, static_cast<uint16_t>(draft.points.size()))) return false;
  for (const SceneDraft::Point& p : draft.points) {
    if (!write_scene_point(out, p.x, p.y, p.z)) return false;
  }
  if (!write_scene_count(out, static_cast<uint16_t>(draft.steps.size()))) return false;
  for (const PathStep& s : draft.steps) {
    if (!write_scene_step(out, s.point, static_cast<uint16_t>(s.color))) return false;
  }
  return true;
}
