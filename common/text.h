// Text helpers shared by spinvue and weftgen.
//
// Texts are NUL-terminated 8-bit strings held in buffers that the caller owns.
// Positions are 16-bit signed, so every text handed to these routines is
// shorter than 32768 characters (all buffers of both programs are far smaller).
#pragma once

#include <cstddef>
#include <cstdint>

/// Position of the first character of `text` equal to `c`, or -1 when there is
/// none. Looking for the zero byte gives -1.
int16_t str_find_char(char c, const char* text);

/// Removes every character equal to `c` from `text`, keeping the order of the
/// others. Returns `text`.
char* str_remove_char(char* text, char c);

/// Keeps the characters from position `start` to position `end`, both
/// included, moved to the front of `text`. When start > end (tested before any
/// adjustment) the text is left unchanged and the result is null. A negative
/// start counts as 0, an end at or beyond the length as the last position; a
/// start beyond the last position leaves the text empty. Otherwise returns
/// `text`.
char* str_keep_range(char* text, int16_t start, int16_t end);

/// Appends `extension` (".qmz", ".QMZ", ".CFG") to the name in `name`, a
/// buffer of `size` bytes, when the name holds no '.'. False, the name left
/// as it was, when the name and the extension do not fit the buffer
/// together (a name is never cut down to make room); true otherwise, also
/// when the name has a dot and nothing is added.
bool str_add_default_extension(char* name, size_t size, const char* extension);
