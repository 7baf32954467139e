/*
 * Implements the text helpers, each working in place on the caller's NUL-terminated buffer.
 */
#include "common/text.h"

#include <cstring>

int16_t str_find_char(char c, const char* text) {
  if (c == '\0') return -1;
  for (int16_t i = 0; text[i] != '\0'; ++i) {
    if (text[i] == c) return i;
  }
  return -1;
}

char* str_remove_char(char* text, char c) {
  // Compacting in place gives the same result as building a copy and needs
  // no memory, so the "no memory" case cannot arise.
  if (c == '\0') return text;
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in != c) *out++ = *in;
  }
  *out = '\0';
  return text;
}

char* str_keep_range(char* text, int16_t start, int16_t end) {
  if (start > end) return nullptr;
  const long length = static_cast<long>(std::strlen(text));
  long first = start < 0 ? 0 : start;
  // Example: "ABCDEF" with start 4 and end 99 gives first 4, last 5 and count 2, and "EF" is moved
  // to the front; memmove is used because the two ranges overlap.
  long last = end >= length ? length - 1 : end;
  const long count = last - first + 1;
  if (count <= 0) {
    text[0] = '\0';
    return text;
  }
  std::memmove(text, text + first, static_cast<size_t>(count));
  text[count] = '\0';
  return text;
}

bool str_add_default_extension(char* name, size_t size, const char* extension) {
  const size_t length = strnlen(name, size);
  // strnlen stops at size, so when there is no NUL inside the buffer, length equals size, the dot
  // is not looked for, and the fit test below fails.
  if (length < size && std::memchr(name, '.', length) != nullptr) return true;
  const size_t added = std::strlen(extension);
  if (length + added + 1 > size) return false;
  std::memcpy(name + length, extension, added + 1);
  return true;
}
