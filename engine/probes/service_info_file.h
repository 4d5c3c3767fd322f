#pragma once
// The service-answer files of a device (names and layout in common/service_info_names.h): the
// first line of its FTP greeting, and the status line and a few headers of its HTTP answer.
// The texts come from the network: they go into the files as bounded data and nowhere else.
// Writers hold InfoFileLock; the files are replaced whole, so a reader never sees half of one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/device_table.h"

namespace kestrin {

// The .ftp_info.file text of a greeting: its first line's first 4 characters, and the rest of
// that line after "220 " when it begins so. None when the greeting is empty or has no line end.
// The greeting ends at its first NUL.
std::optional<std::string> FtpInfoText(std::string_view greeting);

// The .web_info.file text of an HTTP answer: its first line, the values of the last Server,
// Location and X-Powered-By headers, and the script engine named in the Server value. None when
// the answer is empty. The answer ends at its first NUL.
std::optional<std::string> WebInfoText(std::string_view answer);

// Write the device's file from the `length` bytes received, under InfoFileLock; when the text is
// none, the device's file stays as it was.
void FtpInfoWrite(const DeviceEntry& device, const char* received, size_t length);
void WebInfoWrite(const DeviceEntry& device, const char* received, size_t length);

}  // namespace kestrin
