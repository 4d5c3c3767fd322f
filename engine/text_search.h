#pragma once
// Searching in Shift_JIS text: ASCII lower-casing that leaves double-byte characters alone, and a
// substring search with start, end and inner anchors.

#include <cstddef>

namespace kestrin {

// Lower-cases "A".."Z" in place, up to a NUL or `limit` bytes. A lead byte followed by a trail
// byte is a double-byte character and is skipped whole; any other byte of 0x80 or above stays.
void SjisLowerCase(char* text, size_t limit);

// Finds `pattern` (NUL-terminated) in the `length` bytes of `text` and returns where it starts,
// or null. The pattern's first character can anchor it: "^" at the start of the text, "$" at the
// end, "#" anywhere but in the text's first and last byte; "\" before one of those three makes
// it an ordinary character. Bytes compare exactly; callers fold case first.
const char* PatternSearch(const char* pattern, const char* text, size_t length);

}  // namespace kestrin
