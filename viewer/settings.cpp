#include "viewer/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/ascii.h"
#include "common/decimal.h"
#include "common/numeric.h"
#include "common/text.h"
#include "os/files.h"

namespace {

// Sizes of the reader's fixed buffers, in bytes including the terminating
// zero.
constexpr size_t kNameField = 200;    // a settings file name
constexpr size_t kLineBuffer = 1000;  // one line as read from the file
constexpr size_t kLineChars = 199;    // longest line once comment and blanks are gone
// A line that runs on past this many bytes ends the reading, as the end of
// the file does: a FIFO fed from /dev/zero must not be read for ever.
constexpr size_t kLineBytesRead = size_t{1} << 20;

// The byte that stands for the end of the input; a 255 in the file ends the
// reading just as the real end does.
constexpr int kEndOfInput = 255;

// DOS ends a text file with byte 26; editors may start one with a UTF-8
// byte-order mark.
constexpr char kEndOfFileMark = 26;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

constexpr double kPi = 3.14159265358979323846;

enum class Kind { Int16, Text, Degrees, Real };

struct Key {
  const char* name;
  int16_t compare_length;  // leading characters that must match
  Kind kind;
  int16_t ViewerSettings::*int_field;
  float ViewerSettings::*real_field;
};

// Matched in this order; the first match wins. `sensibility` needs only its
// first six letters.
const Key kKeys[] = {
    {"mouse", 5, Kind::Int16, &ViewerSettings::mouse, nullptr},
    {"method", 6, Kind::Int16, &ViewerSettings::method, nullptr},
    {"file", 4, Kind::Text, nullptr, nullptr},
    {"lim1", 4, Kind::Int16, &ViewerSettings::lim1, nullptr},
    {"lim2", 4, Kind::Int16, &ViewerSettings::lim2, nullptr},
    {"lim3", 4, Kind::Int16, &ViewerSettings::lim3, nullptr},
    {"sensibility", 6, Kind::Int16, &ViewerSettings::sensibility, nullptr},
    {"delay", 5, Kind::Int16, &ViewerSettings::delay, nullptr},
    {"proj", 4, Kind::Int16, &ViewerSettings::proj, nullptr},
    {"theta", 5, Kind::Degrees, nullptr, &ViewerSettings::theta},
    {"phi", 3, Kind::Degrees, nullptr, &ViewerSettings::phi},
    {"sigma", 5, Kind::Degrees, nullptr, &ViewerSettings::sigma},
    {"size", 4, Kind::Real, nullptr, &ViewerSettings::size},
    {"bottom", 6, Kind::Int16, &ViewerSettings::bottom, nullptr},
};

void apply_value(ViewerSettings& settings, const Key& key, const char* value) {
  // A number starts at the value's first character. Blanks and tabs are gone
  // already; white space that is left (a vertical tab, a form feed) is no
  // number, so the value reads as 0.
  const bool space_first = *value == '\v' || *value == '\f';
  if (space_first && key.kind != Kind::Text) value = "";
  switch (key.kind) {
    case Kind::Int16: settings.*key.int_field = decimal_int_low16(value); break;
    case Kind::Text: {
      // The line held at most 199 characters, so the value fits; copy with a
      // bound all the same.
      const size_t n = strnlen(value, sizeof settings.file - 1);
      std::memcpy(settings.file, value, n);
      settings.file[n] = '\0';
      break;
    }
    case Kind::Degrees: settings.*key.real_field = radians_from_degrees(decimal_real(value)); break;
    case Kind::Real: settings.*key.real_field = to_float32(decimal_real(value)); break;
  }
}

}  // namespace

float radians_from_degrees(double degrees) { return to_float32(degrees * kPi / 180.0); }

int16_t str_prefix_cmp_nocase(const char* a, const char* b, int16_t n) {
  for (int16_t i = 0;; ++i) {
    if (i == n) return -1;
    if (a[i] == '\0' && b[i] == '\0') return -1;
    if (a[i] == '\0' || b[i] == '\0') return i;
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return i;
  }
}

void apply_config_line(ViewerSettings& settings, char* line) {
  const int16_t comment = str_find_char(';', line);
  if (comment == 0) return;
  if (comment > 0) str_keep_range(line, 0, static_cast<int16_t>(comment - 1));

  str_remove_char(line, ' ');
  str_remove_char(line, '\t');

  // No field can hold more than 199 characters; a longer line is not a
  // setting anyone wrote on purpose, so it changes nothing.
  if (std::strlen(line) > kLineChars) return;

  const int16_t equals = str_find_char('=', line);
  if (equals < 0) return;

  // The key is what stands before the '='. A line starting with '=' has no
  // key of its own; its whole text is compared, and matches nothing.
  char key[kLineChars + 1];
  const size_t key_length = equals > 0 ? static_cast<size_t>(equals) : std::strlen(line);
  std::memcpy(key, line, key_length);
  key[key_length] = '\0';
  const char* value = line + equals + 1;

  for (const Key& k : kKeys) {
    if (str_prefix_cmp_nocase(key, k.name, k.compare_length) == -1) {
      apply_value(settings, k, value);
      return;
    }
  }
}

int16_t read_config_file(ViewerSettings& settings, const char* name) {
  char file_name[kNameField];
  const size_t length = strnlen(name, kNameField);
  if (length > kNameField - 1) {
    errno = ENAMETOOLONG;
    return 0;
  }
  std::memcpy(file_name, name, length);
  file_name[length] = '\0';
  // A name that leaves no room for the extension is not read at all, rather
  // than opened under a cut-down name.
  if (!str_add_default_extension(file_name, sizeof file_name, ".CFG")) {
    errno = ENAMETOOLONG;
    return 0;
  }

  std::FILE* in = platform::open_case_blind(file_name, "rb");
  if (in == nullptr) return 0;

  char line[kLineBuffer];
  for (bool first = true;; first = false) {
    size_t n = 0;
    size_t bytes = 0;
    int byte;
    for (;;) {
      byte = std::fgetc(in);
      if (byte == EOF || ++bytes > kLineBytesRead) byte = kEndOfInput;
      // CR, LF and CR LF each end a line: a file written on Linux reads as
      // the same file written on DOS (CR LF gives an extra empty line, which
      // changes nothing).
      if (byte == 13 || byte == 10 || byte == kEndOfInput) break;
      if (byte == 0) continue;
      // Bytes past the 999th of a line are dropped; the line is applied as cut.
      if (n < kLineBuffer - 1) line[n++] = static_cast<char>(byte);
    }
    // A line cut off by the end of the input keeps its characters, all but a
    // DOS end-of-file mark (byte 26) at its end.
    if (byte == kEndOfInput && n > 0 && line[n - 1] == kEndOfFileMark) --n;
    line[n] = '\0';
    // A UTF-8 byte-order mark before the first line is not part of it.
    if (first && n >= 3 && std::memcmp(line, kByteOrderMark, 3) == 0) {
      std::memmove(line, line + 3, n - 2);
    }
    apply_config_line(settings, line);
    if (byte == kEndOfInput) break;
  }
  std::fclose(in);
  return 1;
}
