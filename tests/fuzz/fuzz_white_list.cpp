// The white-list file is any text the administrator points the engine at: every line must be
// tried without reading past the text, and an administrator name never outgrows its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/white_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrin;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const WhiteListDevice devices[] = {
      {{0x00, 0x1C, 0x14, 0xAB, 0xCD, 0xEF}, true, "198.18.0.21"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false, ""},
  };
  for (std::string_view line : WhiteListLines(text)) {
    if (line.empty() || line.find_first_of("\r\n") != std::string_view::npos) std::abort();
    const bool usable = WhiteListLineUsable(line);
    for (const WhiteListDevice& device : devices) {
      const WhiteListLineResult result = WhiteListLineMatch(line, device);
      // A line that matched a device is one some device can match.
      if (result.matched && !usable) std::abort();
      if (result.administrator.size() > kWhiteListAdminBytes) std::abort();
      if (result.hasAdministrator && !result.matched) std::abort();
    }
  }
  return 0;
}
