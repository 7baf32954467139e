// The reference for weftgen's whole-process cost: a plain program that
// writes the same 181 x 181 scene file as weftgen does for
//   f1 = (2+cos(y))*cos(x), f2 = (2+cos(y))*sin(x), f3 = sin(x)*cos(y)
// over x, y in -3..3 with 180 subdivisions each, colours 4 and 8. The
// expressions are compiled in and computed with libm, with the roundings
// weftgen's evaluator makes (operands to single precision, each variable as
// its six-decimal text reads), so that the two files are byte for byte the
// same; the lines are formatted with snprintf ("%6.3f") into one buffer and
// written with one fwrite. With --to-chars the numbers are formatted with
// std::to_chars instead (the same bytes), the least formatting can cost.
// bench/compare_weftgen.sh runs them and compares their CPU times and their
// files.
//
// Usage: lower_bound_surface [--to-chars] FILE
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double f32(double x) { return static_cast<double>(static_cast<float>(x)); }

// The value of "(%f)" of a float below 2^23 as the evaluator reads it.
double as_read(float value) { return std::nearbyint(static_cast<double>(value) * 1e6) / 1e6; }

double writable(double value) { return std::fabs(value) <= FLT_MAX ? value : 0.0; }

// "%6.3f" by std::to_chars.
char* put_fixed3(char* p, double value) {
  const std::to_chars_result r = std::to_chars(p, p + 48, value, std::chars_format::fixed, 3);
  const size_t length = static_cast<size_t>(r.ptr - p);
  if (length >= 6) return r.ptr;
  std::memmove(p + (6 - length), p, length);
  std::memset(p, ' ', 6 - length);
  return p + 6;
}

char* put_line(char* p, double x, double y, double z, bool to_chars) {
  if (!to_chars) {
    return p + std::snprintf(p, 64, "%6.3f %6.3f %6.3f\r\n", writable(x), writable(y), writable(z));
  }
  p = put_fixed3(p, writable(x));
  *p++ = ' ';
  p = put_fixed3(p, writable(y));
  *p++ = ' ';
  p = put_fixed3(p, writable(z));
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

char* put_pair(char* p, int a, int b, bool to_chars) {
  if (!to_chars) return p + std::snprintf(p, 16, "%d %d\r\n", a, b);
  p = std::to_chars(p, p + 8, a).ptr;
  *p++ = ' ';
  p = std::to_chars(p, p + 8, b).ptr;
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  const bool to_chars = argc == 3 && std::strcmp(argv[1], "--to-chars") == 0;
  if (argc != 2 && !to_chars) {
    std::fprintf(stderr, "usage: lower_bound_surface [--to-chars] FILE\n");
    return 2;
  }
  const char* const name = argv[argc - 1];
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
      p = put_line(p, f1, f2, f3, to_chars);
      u = static_cast<float>(static_cast<double>(u) + step);
    }
    v = static_cast<float>(static_cast<double>(v) + step);
  }
  p += std::snprintf(p, static_cast<size_t>(end - p), "%d\r\n", 2 * kPoints);
  for (int i = 1; i <= kPoints; ++i) {
    p = put_pair(p, i, i % kColumns == 1 ? 0 : 4, to_chars);
  }
  for (int i = 1; i <= kColumns; ++i) {
    for (int j = 0; j < kRows; ++j) {
      p = put_pair(p, i + j * kColumns, j == 0 ? 0 : 8, to_chars);
    }
  }

  std::FILE* out = std::fopen(name, "wb");
  if (out == nullptr) {
    std::perror(name);
    return 1;
  }
  const size_t length = static_cast<size_t>(p - text.data());
  const bool written = std::fwrite(text.data(), 1, length, out) == length;
  if (std::fclose(out) != 0 || !written) {
    std::perror(name);
    return 1;
  }
  return 0;
}
