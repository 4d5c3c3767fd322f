#include "engine/text_search.h"

#include <array>
#include <cstring>

#include "platform/codepage.h"

namespace kestrin {
namespace {

bool IsSjisTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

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

void SjisLowerCase(char* text, size_t limit) {
  if (text == nullptr) return;
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  for (size_t i = 0; i < limit && bytes[i] != 0; ++i) {
    if (platform::IsSjisLeadByte(bytes[i]) && i + 1 < limit && IsSjisTrailByte(bytes[i + 1])) {
      ++i;
    } else if (bytes[i] >= 'A' && bytes[i] <= 'Z') {
      bytes[i] = static_cast<unsigned char>(bytes[i] + 0x20);
    }
  }
}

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
