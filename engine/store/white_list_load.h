#pragma once
// The site's white list as the engine reads it: "white.list" in the installation folder names the
// file (common/white_list_path.h), and the file's lines say which devices are allowed
// (common/white_list_file.h).

#include <string>

#include "common/white_list_file.h"

namespace kestrin {

// The white-list text in Shift_JIS when a white list is in use (WhiteListTextRead of the engine's
// installation folder): a path is registered, a regular file is there, and it holds more than 10
// bytes (and at most kWhiteListMaxBytes). The file may be written in Shift_JIS, UTF-8 (with or
// without a byte order mark), UTF-16 with a byte order mark or EUC-JP (FileTextToSjis), so that
// the administrator names it gives are right whatever editor wrote it. Empty otherwise. A list
// that is registered but cannot be read (common/white_list_file.h, WhiteListFault) is logged with
// its path and error, and `fault`, when given, says why.
std::string WhiteListText(WhiteListFault* fault = nullptr);

}  // namespace kestrin
