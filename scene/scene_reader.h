// Reading QMZ scene files.
//
// A scene file is plain text read as bytes: the point count, one "x y z" line
// per point, the step count, one "point colour" line per path step. Every
// line the loader needs ends with CR, LF or CR LF; NUL bytes are dropped
// (but count against the line's 999 bytes), a TAB reads as a blank, the
// byte 255 ends the file and a UTF-8 byte-order mark at its start is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "scene/scene.h"

/// Why a scene file was refused.
enum class SceneRefusal : uint8_t {
  kNone = 0,              // loaded
  kCannotOpen,            // the file could not be opened (see SceneLoad::error)
  kLineMissing,           // the file ends before a needed line
  kLineTooLong,           // a line holds more than 999 characters
  kCoordinateOutOfRange,  // a coordinate is beyond the 32-bit float range
  kStepPointOutOfRange,   // a step names a point outside 1..point count
  kNoMemory,              // a table could not be allocated
  kNotFound,              // there is no file of that name
  kDirectory,             // the name is a directory's
  kNotRegularFile,        // a device or another file that is neither a file nor a pipe
  kNoPermission,          // the file may not be read
  kEmpty,                 // the file holds no byte at all
  kEmptyPipe,             // a pipe (a FIFO) that gave no byte: no writer, or one that wrote nothing
  kLineUnended,           // the last line the loader needs has no line end
  kCountOutOfRange,       // a point or step count outside 0..65535
  kColorOutOfRange,       // a step's colour outside -32768..32767
};

/// The outcome of a load: the refusal and the number of the line it concerns
/// (counted from 1 in lines ended by CR, LF or CR LF; 0 when no line is
/// concerned). For kStepPointOutOfRange also the point the step names and
/// the scene's point count; for kCountOutOfRange and kColorOutOfRange the
/// number the line says (held at the int64_t range); for kCannotOpen the
/// errno of the failed open.
struct SceneLoad {
  SceneRefusal refusal = SceneRefusal::kNone;
  uint32_t line = 0;
  int64_t number = 0;  // the step's point, a count or a colour, as read
  uint16_t point_count = 0;
  int error = 0;

  bool ok() const { return refusal == SceneRefusal::kNone; }
};

/// Why a load was refused, in one line of plain English without a line end:
/// "line 7: path step names point 40 of 36", "no such file", "the file is
/// empty"... Empty for a load that succeeded.
std::string describe_refusal(const SceneLoad& load);

/// Size of a line buffer: at most 999 characters and the terminating NUL.
constexpr int kSceneLineSize = 1000;

/// Reads one line of a scene file into `buffer` (TAB as blank; NUL, LF and
/// CR not stored). 1 when a line ended by CR, LF or CR LF (taken as one line
/// end) was read; 0 when the end of the
/// file (or a byte 255) came first; -1 when the line holds more than 999
/// bytes before its line end, NUL bytes included although they are not
/// stored, so that an endless run of them ends too (reading stops there,
/// nothing is written past the buffer).
/// After a result other than 1 the buffer's content is of no use.
int16_t read_scene_line(std::FILE* file, char (&buffer)[kSceneLineSize]);

/// The lines of a stream read as read_scene_line reads them. From a regular
/// file they are taken from large blocks rather than byte by byte, so the
/// stream's position afterwards is that of the last block read; from a pipe
/// or a terminal no more is read than read_scene_line would read.
class SceneLineReader {
 public:
  explicit SceneLineReader(std::FILE* file);
  /// Gives a pipe or a terminal back the byte read after a CR, if unused.
  ~SceneLineReader();
  SceneLineReader(const SceneLineReader&) = delete;
  SceneLineReader& operator=(const SceneLineReader&) = delete;

  /// As read_scene_line: 1 for a line, 0 at the end of the file or a byte
  /// 255, -1 for a line of more than 999 characters.
  int16_t read(char (&buffer)[kSceneLineSize]);

 private:
  static constexpr size_t kBlock = size_t{1} << 16;
  // Reads the next block; false at the end of the file.
  bool refill(bool one_byte = false);

  std::FILE* file_;
  std::unique_ptr<unsigned char[]> block_;
  size_t next_ = 0, end_ = 0;
  bool whole_blocks_ = false;
};

/// Fills `point` from the text of a point line: the first three fields
/// (runs of non-blanks) are x, y and z; further fields are not looked at; a
/// missing field, an empty one or one without a leading number gives 0, and
/// a field is read up to the first character that cannot continue a decimal
/// number. False when one of the three is beyond the 32-bit float range.
bool parse_point_line(const char* line, ScenePoint& point);

/// The two numbers of a step line: the point number, then the colour (0
/// when the second field is missing or empty), each a whole decimal integer
/// (held at the int64_t range), nothing wrapped.
void parse_step_numbers(const char* line, int64_t& point, int64_t& color);

/// Fills `step` from the text of a step line as parse_step_numbers() reads
/// it. False, `step` untouched, when the point number is outside 0..65535 or
/// the colour outside -32768..32767.
bool parse_step_line(const char* line, PathStep& step);

/// The greatest of a, b and c.
float max_of_three(float a, float b, float c);

/// Opens a file by name for reading, as std::fopen does; the programs pass
/// one that finds names case-blind.
using SceneOpener = std::FILE* (*)(const char* name, const char* mode);

/// Loads the scene file `name`, opened with `open` in mode "rb", into `scene`
/// and normalises its points. Refused when the file cannot be opened or is
/// not a valid scene: a needed line is missing or has no line end, a line is
/// longer than 999 bytes, a count is outside 0..65535, a coordinate is
/// beyond the 32-bit float range, a step names a point outside
/// 1..point_count or a colour outside -32768..32767, or a table cannot be
/// allocated. On refusal the file is closed and `scene` is left empty. When
/// the file cannot be opened, errno tells why (ENOENT, EISDIR, ENODEV for a
/// device, EACCES); an empty file and a pipe that gave nothing have their
/// own refusals.
SceneLoad load_scene(Scene& scene, const char* name, SceneOpener open);

/// The same from a stream that is already open for reading bytes. The stream
/// is read but not closed.
SceneLoad load_scene_from(Scene& scene, std::FILE* file);

/// Centres the bounding box of the points on the origin and scales them by
/// one factor so that along the largest extent they run from -0.7071 to
/// +0.7071. `box` holds min_x, max_x, min_y, max_y, min_z, max_z. A scene
/// whose points all coincide (extent 0) is only moved, with scale 1.
void normalise_points(Scene& scene, const float (&box)[6]);
