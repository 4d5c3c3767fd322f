#pragma once
// Texts held in fixed fields of stored records: Shift_JIS, NUL-terminated inside the field when
// shorter than it. A field read from a file may lack its terminator, so every read is bounded by
// the field's size. A text that does not fit is refused (SetFieldText), or cut without splitting a
// double-byte character where a shorter text serves (FieldCopy).

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/sjis_text.h"

namespace kestrin {

// The text of a field: up to its first NUL, never past its end.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// Clears the field and copies text into it. Refuses (false, field untouched) a text longer than
// maxBytes or one that would leave no room for the terminator.
template <size_t N>
bool SetFieldText(char (&field)[N], std::string_view text, size_t maxBytes = N - 1) {
  if (text.size() > maxBytes || text.size() >= N) return false;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size());
  return true;
}

// Copies a text into a field, cut without splitting a double-byte character and zero-filled.
template <size_t N>
void FieldCopy(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  const size_t length = SjisTruncate(text, N - 1);
  std::memcpy(field, text.data(), length);
}

// Copies one field into another of any width.
template <size_t N, size_t M>
void FieldCopy(char (&field)[N], const char (&from)[M]) {
  FieldCopy(field, FieldText(from));
}

}  // namespace kestrin
