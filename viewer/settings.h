// The viewer's settings and the settings-file reader.
#pragma once

#include <cstdint>

/// One degree in radians, rounded to a 32-bit float.
constexpr float kOneDegree = static_cast<float>(3.14159265358979323846 / 180.0);

/// `degrees` in radians (times pi, divided by 180, in double), stored as a
/// 32-bit float: how the settings file's steps and --view are read.
float radians_from_degrees(double degrees);

/// The viewer's settings, from built-in defaults, the settings files and the
/// command line.
// clang-format off
struct ViewerSettings {
  int16_t mouse = 0;        ///< stored; nothing depends on it
  int16_t method = 0;       ///< 0 parallel projection, otherwise perspective
  char file[200] = "curve5.qmz";  ///< data file name, at most 199 characters
  int16_t lim1 = 10;        ///< largest random multiple of phi per frame
  int16_t lim2 = 10;        ///< the same for theta
  int16_t lim3 = 10;        ///< the same for sigma
  int16_t sensibility = 50; ///< stored; nothing depends on it
  int16_t delay = 50;       ///< pause after each drawn frame, ms (read as unsigned 16-bit)
  int16_t proj = 1;         ///< stored; nothing depends on it
  float theta = kOneDegree; ///< step of theta_angle, radians (one degree)
  float phi = kOneDegree; ///< step of phi_angle, radians
  float sigma = kOneDegree; ///< step of sigma_angle, radians
  float size = 170.0f;      ///< screen pixels per unit of normalised coordinates
  int16_t bottom = 1;       ///< stored; nothing depends on it
};
// clang-format on

/// Reads the settings file `name` (".CFG" appended when it holds no '.'; the
/// file is found case-blind) and applies it line by line to `settings`.
/// A line ends at CR, LF or CR LF; NUL bytes are dropped; byte 255 ends the
/// input like the real end, and a line cut off by the end loses a DOS
/// end-of-file mark (byte 26) at its end. A UTF-8 byte-order mark at the
/// start is skipped. Bytes past the 999th of a line are dropped.
/// 1 when the file could be opened, 0 otherwise (settings unchanged; errno
/// says why: ENOENT, EISDIR, ENODEV for a device, EACCES...). A name that
/// does not fit 199 characters, ".CFG" included, is not read (0,
/// ENAMETOOLONG).
int16_t read_config_file(ViewerSettings& settings, const char* name);

/// Applies one line (key=value, ';' comment) to `settings`. Edits `line` in
/// place: the comment is cut, blanks and tabs are removed. A line longer than
/// 199 characters after that changes nothing. `line` holds at most 999
/// characters.
void apply_config_line(ViewerSettings& settings, char* line);

/// Compares a and b from position 0, letters case-blind, up to n positions.
/// -1 when they match over n positions or both end together; otherwise the
/// position where they differ or one of them ended.
int16_t str_prefix_cmp_nocase(const char* a, const char* b, int16_t n);
