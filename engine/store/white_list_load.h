#pragma once
// The site's white list as the engine reads it: "white.list" in the installation folder names the
// file (common/white_list_path.h), and the file's lines say which devices are allowed
// (common/white_list_file.h).

#include <string>

namespace kestrin {

// The largest white-list file read; a larger one is not used.
inline constexpr uint32_t kWhiteListMaxBytes = 16u << 20;

// The white-list text when a white list is in use: a path is registered, a regular file is
// there, and it holds more than 10 bytes (and at most kWhiteListMaxBytes). Empty otherwise.
std::string WhiteListText();

}  // namespace kestrin
