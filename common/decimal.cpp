#include "common/decimal.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ascii.h"

namespace {

const char* skip_space(const char* p) {
  while (is_ascii_space(*p)) ++p;
  return p;
}

// The optional sign after leading blanks: the first digit, or nullptr when
// no digit follows.
const char* skip_sign(const char* text, bool& negative) {
  const char* p = skip_space(text);
  negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  return is_ascii_digit(*p) ? p : nullptr;
}

}  // namespace

int16_t decimal_int_low16(const char* text, const char** end) {
  bool negative = false;
  const char* p = skip_sign(text, negative);
  if (p == nullptr) {
    if (end) *end = text;
    return 0;
  }
  // Unsigned arithmetic wraps by definition; only the low 16 bits matter.
  uint32_t value = 0;
  for (; is_ascii_digit(*p); ++p) {
    value = (value * 10u + static_cast<uint32_t>(*p - '0')) & 0xFFFFu;
  }
  if (negative) value = (0x10000u - value) & 0xFFFFu;
  if (end) *end = p;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

int64_t decimal_int_saturated(const char* text, const char** end) {
  bool negative = false;
  const char* p = skip_sign(text, negative);
  if (p == nullptr) {
    if (end) *end = text;
    return 0;
  }
  // The magnitude in unsigned 64 bits, held at 2^63 once it reaches it:
  // 2^63 - 1 is the largest positive value, 2^63 the largest negative one.
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  uint64_t magnitude = 0;
  for (; is_ascii_digit(*p); ++p) {
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
  }
  if (end) *end = p;
  if (negative) return magnitude == kLimit ? INT64_MIN : -static_cast<int64_t>(magnitude);
  return magnitude >= kLimit ? INT64_MAX : static_cast<int64_t>(magnitude);
}

size_t decimal_real_span(const char* text) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  size_t digits = 0;
  while (is_ascii_digit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (is_ascii_digit(*p)) ++p, ++digits;
  }
  if (digits == 0) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (is_ascii_digit(*e)) {
      while (is_ascii_digit(*e)) ++e;
      p = e;
    }
  }
  return static_cast<size_t>(p - text);
}

double decimal_real(const char* text, const char** end) {
  const char* start = skip_space(text);
  const size_t n = decimal_real_span(start);
  if (n == 0) {
    if (end) *end = text;
    return 0.0;
  }
  if (end) *end = start + n;
  // The span is plain decimal now, so strtod reads exactly it (and rounds
  // correctly). Copy it out so strtod cannot read on into a hex or inf form.
  char small[64];
  if (n < sizeof small) {
    std::memcpy(small, start, n);
    small[n] = '\0';
    return std::strtod(small, nullptr);
  }
  const std::string copy(start, n);
  return std::strtod(copy.c_str(), nullptr);
}
