#pragma once
// The texts agents send (their sysDescr) as the engine keeps them: Shift_JIS. A text of plain
// bytes is kept as it came; any other is converted from the encoding its bytes show.

#include <string>
#include <string_view>

namespace kestrin {

// When every byte of `bytes` lies in 1..0x80 the text is returned unchanged. Otherwise its
// encoding is detected (flag 1): EUC-JP, UTF-8 and UTF-16 of either byte order are converted to
// Shift_JIS; any other encoding, or a conversion that fails, leaves the text as received.
std::string AgentTextToSjis(std::string_view bytes);

}  // namespace kestrin
