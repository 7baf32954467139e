// The reference for weftgen's whole-process cost: a plain program that
// writes the same 181 x 181 scene file as weftgen does for
//   f1 = (2+cos(y))*cos(x), f2 = (2+cos(y))*sin(x), f3 = sin(x)*cos(y)
// over x, y in -3..3 with 180 subdivisions each, colours 4 and 8. The
// expressions are compiled in and computed with libm, with the roundings
// weftgen's evaluator makes (operands to single precision, each variable as
// its six-decimal text reads), so that the two files are byte for byte the
// same; the lines are formatted with snprintf ("%6.3f") into one buffer and
// written with one fwrite. bench/compare_weftgen.sh runs both and compares
// their CPU times and their files.
//
// Usage: lower_bound_surface FILE
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

double f32(double x) { return static_cast<double>(static_cast<float>(x)); }

// The value of "(%f)" of a float below 2^23 as the evaluator reads it.
double as_read(float value) { return std::nearbyint(static_cast<double>(value) * 1e6) / 1e6; }

double writable(double value) { return std::fabs(value) <= FLT_MAX ? value : 0.0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lower_bound_surface FILE\n");
    return 2;
  }
  constexpr int kSubdivisions = 180;
  constexpr int kColumns = kSubdivisions + 1, kRows = kSubdivisions + 1;
  constexpr int kPoints = kColumns * kRows;
  const float min = -3.0f, max = 3.0f;
  const float step = static_cast<float>((static_cast<double>(max) - min) / kSubdivisions);

  std::vector<char> text(static_cast<size_t>(kPoints) * 64 + static_cast<size_t>(kPoints) * 2 * 16);
  char* p = text.data();
  char* const end = text.data() + text.size();
  p += std::snprintf(p, static_cast<size_t>(end - p), "%d\r\n", kPoints);
  float v = min;
  for (int j = 0; j < kRows; ++j) {
    const double y = as_read(v);
    float u = min;
    for (int i = 0; i < kColumns; ++i) {
      const double x = as_read(u);
      const double ring = f32(2.0 + f32(std::cos(y)));
      const double f1 = ring * f32(std::cos(x));
      const double f2 = ring * f32(std::sin(x));
      const double f3 = f32(std::sin(x)) * f32(std::cos(y));
      p += std::snprintf(p, static_cast<size_t>(end - p), "%6.3f %6.3f %6.3f\r\n", writable(f1),
                         writable(f2), writable(f3));
      u = static_cast<float>(static_cast<double>(u) + step);
    }
    v = static_cast<float>(static_cast<double>(v) + step);
  }
  p += std::snprintf(p, static_cast<size_t>(end - p), "%d\r\n", 2 * kPoints);
  for (int i = 1; i <= kPoints; ++i) {
    p += std::snprintf(p, static_cast<size_t>(end - p), "%d %d\r\n", i, i % kColumns == 1 ? 0 : 4);
  }
  for (int i = 1; i <= kColumns; ++i) {
    for (int j = 0; j < kRows; ++j) {
      p += std::snprintf(p, static_cast<size_t>(end - p), "%d %d\r\n", i + j * kColumns,
                         j == 0 ? 0 : 8);
    }
  }

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const size_t length = static_cast<size_t>(p - text.data());
  const bool written = std::fwrite(text.data(), 1, length, out) == length;
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
