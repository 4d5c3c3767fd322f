#pragma once
// Text files that people write with any editor (the site's white list) as the engine keeps their
// text: Shift_JIS. Windows editors write Shift_JIS or UTF-16 with a byte order mark, every Linux
// editor UTF-8 (some with a byte order mark), older Unix tools EUC-JP; the bytes tell which.

#include <string>
#include <string_view>

namespace kestrin {

// The file's text in Shift_JIS, from the encoding that TextFileEncodingOf (common/) decides, as
// the manager decides it too: a byte order mark is dropped; UTF-8, UTF-16 and EUC-JP are
// converted; Shift_JIS (and plain ASCII) is returned as it is. A character that Shift_JIS cannot
// hold becomes "?"; an EUC-JP text that does not convert is returned as it is.
std::string FileTextToSjis(std::string_view bytes);

}  // namespace kestrin
