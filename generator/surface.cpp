#include "generator/surface.h"

#include <string>

#include "common/numeric.h"
#include "generator/expression_eval.h"
#include "generator/expression_text.h"

GeneratorSettings generator_settings;

void settle_subdivisions(int16_t& subdiv1, int16_t& subdiv2) {
  if (subdiv1 < kMinSubdivisions || subdiv1 > kMaxSubdivisions) subdiv1 = kDefaultSubdivisions;
  if (subdiv2 < kMinSubdivisions || subdiv2 > kMaxSubdivisions) subdiv2 = kDefaultSubdivisions;
  const int32_t columns = subdiv1 + 1;
  if (columns * (subdiv2 + 1) > kMaxGridPoints) {
    subdiv2 = static_cast<int16_t>(kMaxGridPoints / columns - 1);
  }
}

namespace {

// A value written as "(%f)": at most 48 characters for any float (39 digits
// of FLT_MAX, sign, point, six decimals, brackets), so 50 bytes always do.
struct ValueText {
  char text[50];
  explicit ValueText(float value) {
    std::snprintf(text, sizeof text, "(%f)", static_cast<double>(value));
  }
};

double evaluate_at(const char* expression, float u, float v) {
  const GeneratorSettings& s = generator_settings;
  const ValueText value1(u);
  const ValueText value2(v);
  // The working copy grows with each substitution (an occurrence of a
  // variable grows by the length of its value text), so it is a string
  // rather than a fixed 300-byte area that long expressions would overrun.
  std::string work(expression);
  if (s.var1[0] != '\0') str_replace_word(work, s.var1, value1.text, word_delimiters);
  if (s.var2[0] != '\0') str_replace_word(work, s.var2, value2.text, word_delimiters);
  return expr_evaluate(&work[0]);
}

// Writes a line and its DOS line end, CR LF, whatever the platform.
bool write_line(std::FILE* out, const char* text, int length) {
  if (length < 0) return false;
  return std::fwrite(text, 1, static_cast<size_t>(length), out) == static_cast<size_t>(length) &&
         std::fwrite("\r\n", 1, 2, out) == 2;
}

bool write_count(std::FILE* out, uint16_t count) {
  char line[8];
  return write_line(out, line, std::snprintf(line, sizeof line, "%u", static_cast<unsigned>(count)));
}

bool write_step(std::FILE* out, uint16_t point, uint16_t color) {
  char line[16];
  return write_line(out, line,
                    std::snprintf(line, sizeof line, "%u %u", static_cast<unsigned>(point),
                                  static_cast<unsigned>(color)));
}

// A coordinate the viewer can read back: anything that is not a finite
// 32-bit float (NaN, infinities, beyond about 3.4e38) is written as 0.
double writable(double value) { return fits_float32(value) ? value : 0.0; }

bool write_point(std::FILE* out, double x, double y, double z) {
  // Three values of up to 39 digits, points, signs and decimals.
  char line[160];
  return write_line(out, line,
                    std::snprintf(line, sizeof line, "%6.3f %6.3f %6.3f", writable(x),
                                  writable(y), writable(z)));
}

}  // namespace

double eval_f1(float u, float v) { return evaluate_at(generator_settings.f1, u, v); }
double eval_f2(float u, float v) { return evaluate_at(generator_settings.f2, u, v); }
double eval_f3(float u, float v) { return evaluate_at(generator_settings.f3, u, v); }

bool write_surface(float min1, float max1, float min2, float max2, int16_t color1,
                   int16_t color2) {
  std::FILE* out = generator_settings.out_file;
  int16_t subdiv1 = generator_settings.subdiv1;
  int16_t subdiv2 = generator_settings.subdiv2;
  settle_subdivisions(subdiv1, subdiv2);

  // Steps in double, rounded to single precision once.
  const float du = to_float32((static_cast<double>(max1) - min1) / subdiv1);
  const float dv = to_float32((static_cast<double>(max2) - min2) / subdiv2);

  // At most 32767 points and 65534 steps: both fit the unsigned 16-bit counts.
  const uint16_t columns = static_cast<uint16_t>(subdiv1 + 1);
  const uint16_t rows = static_cast<uint16_t>(subdiv2 + 1);
  const uint16_t points = static_cast<uint16_t>(columns * rows);
  const uint16_t steps = static_cast<uint16_t>((2 * subdiv1 + 2) * rows);

  if (!write_count(out, points)) return false;

  // Each loop runs exactly subdiv + 1 times, so the file holds the points
  // that its count announces even for reversed or empty ranges and for steps
  // too small to move the value; the value still grows by repeated addition.
  float v = min2;
  for (uint16_t j = 0; j < rows; ++j) {
    float u = min1;
    for (uint16_t i = 0; i < columns; ++i) {
      const double x = eval_f1(u, v);
      const double y = eval_f2(u, v);
      const double z = eval_f3(u, v);
      if (!write_point(out, x, y, z)) return false;
      u = to_float32(static_cast<double>(u) + du);
    }
    v = to_float32(static_cast<double>(v) + dv);
  }

  if (!write_count(out, steps)) return false;
  const uint16_t c1 = static_cast<uint16_t>(color1);
  const uint16_t c2 = static_cast<uint16_t>(color2);
  // The rows, each begun by a move to its first point.
  for (uint16_t i = 1; i <= points; ++i) {
    if (!write_step(out, i, i % columns == 1 ? 0 : c1)) return false;
  }
  // The columns, each from the first row down through increasing var2.
  for (uint16_t i = 1; i <= columns; ++i) {
    for (uint16_t j = 0; j < rows; ++j) {
      if (!write_step(out, static_cast<uint16_t>(i + j * columns), j == 0 ? 0 : c2)) return false;
    }
  }
  return true;
}
