#include "scene/scene_writer.h"

#include <charconv>
#include <cstring>

#include "common/numeric.h"

namespace {

// A coordinate the viewer can read back: anything that is not a finite
// 32-bit float is written as 0.
double writable(double value) { return fits_float32(value) ? value : 0.0; }

// "%6.3f": std::to_chars gives the digits of the exactly rounded value (ties
// to even, a minus sign for every negative value and for -0.0, as printf);
// a result shorter than six characters is moved right behind blanks.
char* put_fixed3(char* p, double value) {
  // A finite 32-bit float takes at most 39 digits, sign, point, 3 decimals.
  const std::to_chars_result r = std::to_chars(p, p + 48, value, std::chars_format::fixed, 3);
  const size_t length = static_cast<size_t>(r.ptr - p);
  if (length >= 6) return r.ptr;
  const size_t pad = 6 - length;
  std::memmove(p + pad, p, length);
  std::memset(p, ' ', pad);
  return p + 6;
}

char* put_unsigned(char* p, uint16_t n) {
  return std::to_chars(p, p + 5, static_cast<unsigned>(n)).ptr;
}

char* put_line_end(char* p) {
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

// Writes a whole line. True when the write succeeded.
bool write_line(std::FILE* out, const char* text, size_t length) {
  return std::fwrite(text, 1, length, out) == length;
}

}  // namespace

size_t format_scene_count(char* line, uint16_t count) {
  return static_cast<size_t>(put_line_end(put_unsigned(line, count)) - line);
}

size_t format_scene_point(char* line, double x, double y, double z) {
  char* p = put_fixed3(line, writable(x));
  *p++ = ' ';
  p = put_fixed3(p, writable(y));
  *p++ = ' ';
  p = put_fixed3(p, writable(z));
  return static_cast<size_t>(put_line_end(p) - line);
}

size_t format_scene_step(char* line, uint16_t point, uint16_t color) {
  char* p = put_unsigned(line, point);
  *p++ = ' ';
  return static_cast<size_t>(put_line_end(put_unsigned(p, color)) - line);
}

SceneTextBuffer::SceneTextBuffer(std::FILE* out) : out_(out), text_(new char[kBlock]) {}

bool SceneTextBuffer::flush() {
  if (ok_ && used_ > 0) ok_ = write_line(out_, text_.get(), used_);
  used_ = 0;
  return ok_;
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
  SceneTextBuffer text(out);
  if (!text.count(static_cast<uint16_t>(draft.points.size()))) return false;
  for (const SceneDraft::Point& p : draft.points) {
    if (!text.point(p.x, p.y, p.z)) return false;
  }
  if (!text.count(static_cast<uint16_t>(draft.steps.size()))) return false;
  for (const PathStep& s : draft.steps) {
    if (!text.step(s.point, static_cast<uint16_t>(s.color))) return false;
  }
  return text.flush();
}
