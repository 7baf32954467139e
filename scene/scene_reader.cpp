#include "scene/scene_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include "common/decimal.h"
#include "common/numeric.h"

int16_t read_scene_line(std::FILE* file, char (&buffer)[kSceneLineSize]) {
  int length = 0;
  int dropped = 0;  // NUL bytes: not stored, but counted against the limit
  for (;;) {
    // Scene files run to tens of thousands of lines; the unlocked read keeps
    // the per-byte cost down (the stream is ours alone while loading).
    const int c = getc_unlocked(file);
    if (c == EOF || c == 255) {
      buffer[length] = '\0';
      return 0;
    }
    // CR, LF and CR LF each end a line, so that a file written on Linux
    // reads as the same file written on DOS.
    if (c == '\r' || c == '\n') {
      if (c == '\r') {
        const int next = getc_unlocked(file);
        if (next != '\n' && next != EOF) ungetc(next, file);
      }
      buffer[length] = '\0';
      return 1;
    }
    if (length + dropped == kSceneLineSize - 1) {  // a 1000th byte: too long
      buffer[length] = '\0';
      return -1;
    }
    if (c == '\0') {
      ++dropped;
      continue;
    }
    buffer[length++] = (c == '\t') ? ' ' : static_cast<char>(c);
  }
}

namespace {

// The bytes that end a line or the file, or that are not stored as they are.
struct DecidingBytes {
  bool table[256];
  constexpr DecidingBytes() : table{} {
    table[0] = table[static_cast<unsigned char>('\t')] = table[static_cast<unsigned char>('\n')] =
        table[static_cast<unsigned char>('\r')] = table[255] = true;
  }
  constexpr bool operator[](unsigned char c) const { return table[c]; }
};
constexpr DecidingBytes kDecides{};

}  // namespace

SceneLineReader::SceneLineReader(std::FILE* file) : file_(file), block_(new unsigned char[kBlock]) {
  struct stat status;
  const int fd = fileno(file);
  whole_blocks_ = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

SceneLineReader::~SceneLineReader() {
  // Reading line by line leaves at most that one byte unused.
  if (!whole_blocks_ && next_ < end_) ungetc(block_[next_], file_);
}

bool SceneLineReader::refill(bool one_byte) {
  next_ = 0;
  if (whole_blocks_) {
    end_ = std::fread(block_.get(), 1, kBlock, file_);
    return end_ > 0;
  }
  // A pipe, a terminal, a stream in memory: nothing beyond the current line
  // (or the one byte after a CR) is waited for, as reading byte by byte.
  size_t n = 0;
  for (int c; n < kBlock && (c = getc_unlocked(file_)) != EOF;) {
    block_[n++] = static_cast<unsigned char>(c);
    if (one_byte || c == '\n' || c == '\r' || c == 255) break;
  }
  end_ = n;
  return n > 0;
}

int16_t SceneLineReader::read(char (&buffer)[kSceneLineSize]) {
  int length = 0;
  int dropped = 0;  // NUL bytes: not stored, but counted against the limit
  for (;;) {
    if (next_ == end_ && !refill()) {
      buffer[length] = '\0';
      return 0;
    }
    // The ordinary bytes up to the next one that needs a decision, copied
    // at once while they fit.
    const unsigned char* const start = block_.get() + next_;
    const unsigned char* const end = block_.get() + end_;
    const unsigned char* p = start;
    while (p < end && !kDecides[*p]) ++p;
    const size_t run = static_cast<size_t>(p - start);
    const size_t room = static_cast<size_t>(kSceneLineSize - 1 - length - dropped);
    if (run > room) {  // a 1000th byte: too long
      std::memcpy(buffer + length, start, room);
      next_ += room + 1;  // read, as getc would have
      buffer[length + static_cast<int>(room)] = '\0';
      return -1;
    }
    std::memcpy(buffer + length, start, run);
    length += static_cast<int>(run);
    next_ = static_cast<size_t>(p - block_.get());
    if (p == end) continue;
    const unsigned char c = *p;
    ++next_;
    if (c == 255) {
      buffer[length] = '\0';
      return 0;
    }
    if (c == '\r' || c == '\n') {
      // CR LF is one line end, also when the LF starts the next block.
      if (c == '\r' && (next_ < end_ || refill(true)) && block_[next_] == '\n') ++next_;
      buffer[length] = '\0';
      return 1;
    }
    if (length + dropped == kSceneLineSize - 1) {  // a NUL or TAB as the 1000th byte
      buffer[length] = '\0';
      return -1;
    }
    if (c == '\0') {
      ++dropped;
      continue;
    }
    buffer[length++] = ' ';  // TAB
  }
}

float max_of_three(float a, float b, float c) {
  if (a > b) return a > c ? a : c;
  return b > c ? b : c;
}

namespace {

// A field runs from a non-blank character to the next blank or the end of
// the line. These skip over it and over the blanks after it.
const char* skip_blanks(const char* s) {
  while (*s == ' ') ++s;
  return s;
}
const char* skip_field(const char* s) {
  while (*s != ' ' && *s != '\0') ++s;
  return s;
}

// A coordinate field: a decimal number at the very start of the field (no
// white space of its own before it), or 0. The number's extent is found by
// the decimal grammar, so std::from_chars reads exactly it, correctly
// rounded as decimal_real reads it; beyond the double range (where it
// gives no value) decimal_real itself decides. `rest` receives a position
// in the field from which its end is searched.
double field_real(const char* field, const char** rest) {
  *rest = field;
  if (*field == '\v' || *field == '\f') return 0.0;
  const size_t n = decimal_real_span(field);
  if (n == 0) return decimal_real(field);
  const char* const first = field + (*field == '+' ? 1 : 0);
  double value = 0.0;
  const std::from_chars_result r =
      std::from_chars(first, field + n, value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != field + n) return decimal_real(field);
  *rest = r.ptr;
  return value;
}

// An integer field: white space of the field's own (vertical tab, form feed;
// blanks end the field) before an optional sign and digits, or 0. The whole
// value, so that one that does not fit can be refused rather than wrapped.
int64_t field_int(const char* field) {
  while (*field == '\v' || *field == '\f') ++field;
  if (*field == ' ') return 0;  // the field ended in its white space
  return decimal_int_saturated(field);
}

}  // namespace

bool parse_point_line(const char* line, ScenePoint& point) {
  float* const coordinates[3] = {&point.x, &point.y, &point.z};
  point = ScenePoint{};
  const char* s = line;
  for (int field = 0; field < 3; ++field) {
    s = skip_blanks(s);
    const char* rest = s;
    const float value = to_float32(field_real(s, &rest));
    if (!std::isfinite(value)) return false;
    *coordinates[field] = value;
    s = skip_field(rest);
    if (*s == '\0') break;
  }
  return true;
}

void parse_step_numbers(const char* line, int64_t& point, int64_t& color) {
  const char* s = skip_blanks(line);
  point = field_int(s);
  s = skip_blanks(skip_field(s));
  color = field_int(s);
}

bool parse_step_line(const char* line, PathStep& step) {
  int64_t point = 0, color = 0;
  parse_step_numbers(line, point, color);
  if (point < 0 || point > static_cast<int64_t>(kMaxSceneCount) || color < INT16_MIN ||
      color > INT16_MAX)
    return false;
  step.point = static_cast<uint16_t>(point);
  step.color = static_cast<int16_t>(color);
  return true;
}

namespace {

// Editors may start a text file with a UTF-8 byte-order mark; it is not part
// of the first line.
void skip_byte_order_mark(char (&line)[kSceneLineSize]) {
  if (std::strncmp(line, "\xEF\xBB\xBF", 3) == 0) {
    std::memmove(line, line + 3, std::strlen(line + 3) + 1);
  }
}

// The counts are read from the whole line, so text after the number is
// ignored.
int64_t parse_count_line(const char* line) { return decimal_int_saturated(line); }

SceneLoad refuse(Scene& scene, SceneRefusal refusal, uint32_t line) {
  scene.release();
  SceneLoad load;
  load.refusal = refusal;
  load.line = line;
  return load;
}

// A count that does not fit 0..65535 is refused, with what it says.
SceneLoad refuse_count(Scene& scene, int64_t count, uint32_t line) {
  SceneLoad load = refuse(scene, SceneRefusal::kCountOutOfRange, line);
  load.number = count;
  return load;
}

// The refusal for a line that read_scene_line did not give (result 0 or -1):
// too long, cut off by the end of the file, or not there at all.
SceneRefusal line_refusal(int16_t read_result, const char* line) {
  if (read_result < 0) return SceneRefusal::kLineTooLong;
  return line[0] != '\0' ? SceneRefusal::kLineUnended : SceneRefusal::kLineMissing;
}

}  // namespace

void normalise_points(Scene& scene, const float (&box)[6]) {
  if (scene.point_count == 0) return;
  const float min[3] = {box[0], box[2], box[4]};
  const float max[3] = {box[1], box[3], box[5]};

  // The usual path: extents and scale rounded to 32-bit floats.
  float extent_axis[3];
  for (int k = 0; k < 3; ++k) {
    extent_axis[k] = to_float32(static_cast<double>(max[k]) - static_cast<double>(min[k]));
  }
  const float extent = max_of_three(extent_axis[0], extent_axis[1], extent_axis[2]);
  double scale = 1.0;  // all points at one place: only move them to the origin
  if (extent != 0.0f) {
    const float scale32 = to_float32(std::sqrt(2.0) * static_cast<double>(extent) / 2.0);
    if (std::isfinite(scale32) && scale32 >= FLT_MIN) {
      scale = scale32;
    } else {
      // Extents at the ends of the float range (beyond FLT_MAX, or so small
      // that the scale would lose its precision or round to 0): work in
      // double instead, so that no infinity or NaN comes out and the figure
      // keeps its size.
      double widest = 0.0;
      for (int k = 0; k < 3; ++k) {
        widest = std::fmax(widest, static_cast<double>(max[k]) - static_cast<double>(min[k]));
      }
      scale = std::sqrt(2.0) * widest / 2.0;
    }
  }

  double centre[3];
  for (int k = 0; k < 3; ++k) {
    centre[k] = (static_cast<double>(min[k]) + static_cast<double>(max[k])) * 0.5;
  }
  scene.file_scale = scale;
  for (int k = 0; k < 3; ++k) scene.file_centre[k] = centre[k];
  for (int i = 1; i <= scene.point_count; ++i) {
    ScenePoint& p = scene.points[i];
    p.x = to_float32((static_cast<double>(p.x) - centre[0]) / scale);
    p.y = to_float32((static_cast<double>(p.y) - centre[1]) / scale);
    p.z = to_float32((static_cast<double>(p.z) - centre[2]) / scale);
  }
}

SceneLoad load_scene_from(Scene& scene, std::FILE* file) {
  scene.release();
  // min_x, max_x, min_y, max_y, min_z, max_z
  float box[6] = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
  char line[kSceneLineSize];
  uint32_t number = 1;  // of the line read next
  int16_t read = 0;

  // A file without a single byte is told apart from one that is cut short.
  const int first = getc_unlocked(file);
  if (first == EOF) return refuse(scene, SceneRefusal::kEmpty, 0);
  ungetc(first, file);

  SceneLineReader lines(file);
  if ((read = lines.read(line)) != 1) return refuse(scene, line_refusal(read, line), number);
  skip_byte_order_mark(line);
  const int64_t points_said = parse_count_line(line);
  if (points_said < 0 || points_said > static_cast<int64_t>(kMaxSceneCount))
    return refuse_count(scene, points_said, number);
  const uint16_t point_count = static_cast<uint16_t>(points_said);
  scene.points.reset(new (std::nothrow) ScenePoint[static_cast<size_t>(point_count) + 1]);
  if (!scene.points) return refuse(scene, SceneRefusal::kNoMemory, number);
  scene.point_count = point_count;

  for (int i = 1; i <= point_count; ++i) {
    ++number;
    if ((read = lines.read(line)) != 1) return refuse(scene, line_refusal(read, line), number);
    ScenePoint& p = scene.points[i];
    if (!parse_point_line(line, p))
      return refuse(scene, SceneRefusal::kCoordinateOutOfRange, number);
    if (p.x > box[1]) box[1] = p.x;
    if (p.x < box[0]) box[0] = p.x;
    if (p.y > box[3]) box[3] = p.y;
    if (p.y < box[2]) box[2] = p.y;
    if (p.z > box[5]) box[5] = p.z;
    if (p.z < box[4]) box[4] = p.z;
  }
  normalise_points(scene, box);

  ++number;
  if ((read = lines.read(line)) != 1) return refuse(scene, line_refusal(read, line), number);
  const int64_t steps_said = parse_count_line(line);
  if (steps_said < 0 || steps_said > static_cast<int64_t>(kMaxSceneCount))
    return refuse_count(scene, steps_said, number);
  const uint16_t path_count = static_cast<uint16_t>(steps_said);
  scene.path.reset(new (std::nothrow) PathStep[static_cast<size_t>(path_count) + 1]);
  if (!scene.path) return refuse(scene, SceneRefusal::kNoMemory, number);
  scene.path_count = path_count;

  for (int i = 1; i <= path_count; ++i) {
    ++number;
    if ((read = lines.read(line)) != 1) return refuse(scene, line_refusal(read, line), number);
    int64_t point = 0, color = 0;
    parse_step_numbers(line, point, color);
    // Drawing reads points[step.point]: a number outside the table is refused
    // here rather than read there. Nothing is wrapped to 16 bits first.
    if (point < 1 || point > point_count) {
      SceneLoad load = refuse(scene, SceneRefusal::kStepPointOutOfRange, number);
      load.number = point;
      load.point_count = point_count;
      return load;
    }
    if (color < INT16_MIN || color > INT16_MAX) {
      SceneLoad load = refuse(scene, SceneRefusal::kColorOutOfRange, number);
      load.number = color;
      return load;
    }
    scene.path[i] = PathStep{static_cast<uint16_t>(point), static_cast<int16_t>(color)};
  }
  return SceneLoad{};
}

SceneLoad load_scene(Scene& scene, const char* name, SceneOpener open) {
  std::FILE* file = open(name, "rb");
  if (file == nullptr) {
    const int error = errno;
    SceneLoad load = refuse(scene, SceneRefusal::kCannotOpen, 0);
    load.error = error;
    if (error == ENOENT) load.refusal = SceneRefusal::kNotFound;
    if (error == EISDIR) load.refusal = SceneRefusal::kDirectory;
    if (error == ENODEV) load.refusal = SceneRefusal::kNotRegularFile;
    if (error == EACCES) load.refusal = SceneRefusal::kNoPermission;
    return load;
  }
  SceneLoad result = load_scene_from(scene, file);
  if (result.refusal == SceneRefusal::kEmpty) {
    struct stat st;
    if (fstat(fileno(file), &st) == 0 && S_ISFIFO(st.st_mode))
      result.refusal = SceneRefusal::kEmptyPipe;
  }
  std::fclose(file);
  return result;
}

std::string describe_refusal(const SceneLoad& load) {
  std::string text;
  if (load.line > 0) text = "line " + std::to_string(load.line) + ": ";
  switch (load.refusal) {
    case SceneRefusal::kNone: return "";
    case SceneRefusal::kCannotOpen:
      text += std::string("cannot be opened: ") + std::strerror(load.error);
      break;
    case SceneRefusal::kLineMissing: text += "the file ends before this line"; break;
    case SceneRefusal::kLineUnended: text += "the file ends inside this line (no line end)"; break;
    case SceneRefusal::kLineTooLong: text += "longer than 999 characters"; break;
    case SceneRefusal::kCoordinateOutOfRange:
      text += "a coordinate beyond the range of 32-bit floats";
      break;
    case SceneRefusal::kStepPointOutOfRange:
      text += "path step names point " + std::to_string(load.number) + " of " +
              std::to_string(load.point_count);
      break;
    case SceneRefusal::kCountOutOfRange:
      text += "the count " + std::to_string(load.number) + " does not fit 0 to 65535";
      break;
    case SceneRefusal::kColorOutOfRange:
      text += "the colour " + std::to_string(load.number) + " does not fit -32768 to 32767";
      break;
    case SceneRefusal::kNoMemory:
      text += "not enough memory for the table this line asks for";
      break;
    case SceneRefusal::kNotFound: text += "no such file"; break;
    case SceneRefusal::kDirectory: text += "is a directory, not a scene file"; break;
    case SceneRefusal::kNotRegularFile: text += "is a device, not a scene file"; break;
    case SceneRefusal::kNoPermission: text += "may not be read (permission denied)"; break;
    case SceneRefusal::kEmpty: text += "the file is empty"; break;
    case SceneRefusal::kEmptyPipe: text += "a pipe that gave nothing (no writer)"; break;
  }
  return text;
}
