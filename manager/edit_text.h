#pragma once
// How the dialogs read a name typed into an edit field: as code page 932 text without the
// blanks and control characters around it and without stray backslashes, so that a name can
// never begin or end in a path separator of the old file naming.

#include <cstddef>
#include <string_view>

namespace kestrin {

// Converts `text` to code page 932 into the zeroed buffer (at most bufferSize - 1 bytes, never
// ending inside a double-byte character), then removes the bytes of 0x20 or below at both ends,
// collapses every doubled backslash outside double-byte characters into one, removes one
// trailing backslash (unless the text ends in a double-byte character, whose second byte may be
// 0x5C) and all leading backslashes. Returns the length of the result.
size_t GetTrimmedEditText(std::u16string_view text, char* buffer, size_t bufferSize);

}  // namespace kestrin
