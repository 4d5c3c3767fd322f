#include "engine/core/text_search.h"

#include <array>
#include <cstring>

namespace kestrin {
namespace {

// Boyer-Moore-Horspool: shift by the table entry of the text byte under the pattern's last byte.
const char* HorspoolSearch(const unsigned char* pattern, size_t patternLength,
                           const unsigned char* text, size_t length) {
  std::array<size_t, 256> shift;
  shift.fill(patternLength);
  for (size_t i = 0; i + 1 < patternLength; ++i) shift[pattern[i]] = patternLength - 1 - i;

  const size_t last = patternLength - 1;
  for (size_t at = 0; at + patternLength <= length;) {
    size_t i = last;
    while (text[at + i] == pattern[i]) {
      if (i == 0) return reinterpret_cast<const char*>(text + at);
      --i;
    }
    at += shift[text[at + last]];
  }
  return nullptr;
}

}  // namespace

const char* PatternSearch(const char* pattern, const char* text, size_t length) {
  if (pattern == nullptr || text == nullptr) return nullptr;
  char mode = 0;
  if (pattern[0] == '^' || pattern[0] == '$' || pattern[0] == '#') {
    mode = pattern[0];
    ++pattern;
  } else if (pattern[0] == '\\' && (pattern[1] == '^' || pattern[1] == '$' || pattern[1] == '#')) {
    ++pattern;
  }
  if (mode == '#') {
    if (length < 2) return nullptr;
    ++text;
    length -= 2;
  }
  const size_t patternLength = std::strlen(pattern);
  if (length == 0 || patternLength == 0 || patternLength > length) return nullptr;

  if (mode == '^' || mode == '$') {
    const char* at = mode == '^' ? text : text + (length - patternLength);
    return std::memcmp(at, pattern, patternLength) == 0 ? at : nullptr;
  }
  return HorspoolSearch(reinterpret_cast<const unsigned char*>(pattern), patternLength,
                        reinterpret_cast<const unsigned char*>(text), length);
}

}  // namespace kestrin
