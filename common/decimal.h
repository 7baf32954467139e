// Decimal number reading.
//
// Both programs read numbers written by people and by each other in plain
// decimal only. The C library's readers (strtod, atof, scanf) also take hex
// floats, "inf" and "nan"; these do not.
#pragma once

#include <cstddef>
#include <cstdint>

/// Reads a decimal integer at the start of `text`: optional leading white
/// space (space, \t \n \v \f \r), an optional sign, then digits up to the first
/// other character. Gives the low 16 bits of the value as a signed 16-bit
/// integer, however many digits there are; text without leading digits gives
/// 0. When `end` is given it receives the position after the last character
/// read (the start of `text` when no digit was found).
int16_t decimal_int_low16(const char* text, const char** end = nullptr);

/// Reads a decimal integer as decimal_int_low16() does, but whole: the value
/// itself, or INT64_MIN / INT64_MAX when it lies beyond them. For a reader
/// that must refuse a number that does not fit rather than wrap it.
int64_t decimal_int_saturated(const char* text, const char** end = nullptr);

/// Reads the longest leading part of `text` that forms a decimal number:
/// optional leading white space, an optional sign, digits with an optional
/// fraction after a point (at least one digit in all), and an optional
/// exponent after e or E (a sign, then at least one digit). Gives the value
/// correctly rounded to a double (an infinity when it is too large), and 0
/// when there is no number. When `end` is given it receives the position after
/// the number (the start of `text` when there is none).
double decimal_real(const char* text, const char** end = nullptr);

/// The length of the decimal number (grammar of decimal_real, without the
/// leading white space) at the start of `text`, or 0 when there is none.
size_t decimal_real_span(const char* text);
