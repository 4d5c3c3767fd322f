#pragma once
// Texts held in fixed fields of stored records: Shift_JIS, NUL-terminated inside the field when
// shorter than it. A field read from a file may lack its terminator, so every read is bounded by
// the field's size, and a text that does not fit is refused rather than cut.

#include <cstddef>
#include <cstring>
#include <string_view>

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

}  // namespace kestrin
