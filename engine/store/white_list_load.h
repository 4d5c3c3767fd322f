#pragma once
// The site's white list as the engine reads it: "white.list" in the installation folder names the
// file (common/white_list_path.h), and the file's lines say which devices are allowed
// (common/white_list_file.h).

#include <string>

namespace kestrin {

// The white-list text when a white list is in use (WhiteListTextRead of the engine's installation
// folder): a path is registered, a regular file is there, and it holds more than 10 bytes (and
// at most kWhiteListMaxBytes). Empty otherwise.
std::string WhiteListText();

}  // namespace kestrin
