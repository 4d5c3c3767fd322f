#pragma once
// Shift_JIS-aware text helpers: ASCII case folding and case-blind comparisons that never touch
// the bytes of a double-byte character, and cutting a text to a byte count without splitting one.
// Conversions between code page 932, UTF-16 and UTF-8 are platform/codepage.h.

#include <cstddef>
#include <string_view>

namespace kestrin {

// SjisUpperCase's limit when none is given.
inline constexpr size_t kSjisUpperCaseLimit = 40;
// The comparisons look at no more than this many bytes or characters.
inline constexpr size_t kCompareNoCaseMax = 280;

// Folds a..z to A..Z in place, stopping at a NUL or after `limit` bytes; a lead byte followed by
// a trail byte is a double-byte character and both stay unchanged. A byte past the limit is never
// read or written, not even as the second half of a pair.
void SjisUpperCase(char* text, size_t limit = kSjisUpperCaseLimit);
// The same from A..Z to a..z, with the limit required.
void SjisLowerCase(char* text, size_t limit);

// Compares the first n bytes (n at most 280) of both texts after folding a..z to upper case; each
// text counts up to its NUL or n bytes and is zero-filled beyond. Returns 0 equal, 1 when a sorts
// after b, -1 when b sorts after a, comparing unsigned bytes. A null text reads as empty.
int SjisCompareNoCase(const char* a, const char* b, size_t n);

// The same for UTF-16 texts of up to n characters (at most 280), folding a..z; the characters are
// compared as their little-endian bytes in memory order, low byte first, as the lists sort them.
int CompareNoCaseW(const char16_t* a, const char16_t* b, size_t n);

// The length of the longest start of text of at most maxBytes bytes that does not end between the
// two bytes of a double-byte character. A lead byte as the text's last byte stays (it has no
// second half to lose).
size_t SjisTruncate(std::string_view text, size_t maxBytes);

}  // namespace kestrin
