#pragma once
// white.list in the installation folder: the full path of the site's white-list file. The file
// exists only while a white list is registered.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/path_arg.h"

namespace kestrin {

#pragma pack(push, 1)
struct WhiteListPathRecord {
  char path[280];  // NUL-terminated, at most 279 bytes
};
#pragma pack(pop)

static_assert(sizeof(WhiteListPathRecord) == 280);

// Reads the registered path (code page 932 text). Returns 0, or the read's negative code (-46:
// no white list is registered); the text never runs past the record.
int WhiteListPathRead(const PathArg& file, std::string& whiteListPath, uint32_t* errOut);

// Writes the record for `whiteListPath`; a path of 280 bytes or more is refused with -8.
int WhiteListPathWrite(const PathArg& file, std::string_view whiteListPath, uint32_t* errOut);

}  // namespace kestrin
