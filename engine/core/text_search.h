#pragma once
// A substring search in 8-bit text with start, end and inner anchors. Callers fold case first
// (SjisLowerCase, common/sjis_text.h).

#include <cstddef>

namespace kestrin {

// Finds `pattern` (NUL-terminated) in the `length` bytes of `text` and returns where it starts,
// or null. The pattern's first character can anchor it: "^" at the start of the text, "$" at the
// end, "#" anywhere but in the text's first and last byte; "\" before one of those three makes
// it an ordinary character. Bytes compare exactly; callers fold case first.
const char* PatternSearch(const char* pattern, const char* text, size_t length);

}  // namespace kestrin
