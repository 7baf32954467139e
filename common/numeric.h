// The numeric rules of both programs, in one place.
//
// Values are held as 16-bit signed integers and 32-bit floats; arithmetic is
// done in double precision and rounded once when stored. These helpers make
// each of those roundings and truncations explicit and free of undefined
// behaviour for every input, NaN and infinities included.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

/// Rounds a double to the nearest 32-bit float, IEEE style: values beyond the
/// float range become infinities of the same sign, NaN stays NaN.
inline float to_float32(double d) {
  if (std::isnan(d)) return static_cast<float>(d);
  const double a = std::fabs(d);
  if (a <= static_cast<double>(FLT_MAX)) return static_cast<float>(d);
  // Between FLT_MAX and FLT_MAX + half an ulp the value still rounds down.
  if (a < 0x1.ffffffp+127) return std::copysign(FLT_MAX, static_cast<float>(d));
  return std::copysign(INFINITY, static_cast<float>(d));
}

/// True when `d` is finite and rounds to a finite 32-bit float.
inline bool fits_float32(double d) { return std::isfinite(to_float32(d)); }

/// The low 16 bits of an integer, read as a signed 16-bit value.
inline int16_t low16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu));
}

/// Truncates toward zero and clamps to the 16-bit signed range. NaN gives 0.
inline int16_t trunc_to_int16_clamped(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 32767.0) return INT16_MAX;
  if (d <= -32768.0) return INT16_MIN;
  return static_cast<int16_t>(d);  // |d| < 32768: the conversion is defined
}
