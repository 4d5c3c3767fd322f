#include "common/switch_history_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "common/settings_files.h"
#include "common/sjis_text.h"

namespace kestrin {
namespace {

// A text as the reader keeps it: up to its first CR or LF, cut to the longest whole characters.
std::string Kept(std::string_view text) {
  text = text.substr(0, std::min(text.size(), text.find_first_of("\r\n")));
  return std::string(text.substr(0, SjisTruncate(text, kSwitchHistoryTextMax)));
}

}  // namespace

bool SwitchHistoryParse(std::span<const uint8_t> bytes, SwitchHistoryState& out) {
  out = SwitchHistoryState{};
  bytes = bytes.first(std::min<size_t>(bytes.size(), kSwitchHistoryReadBytes));
  // An empty file may come with no data pointer at all, which memcpy must never be given.
  if (bytes.empty()) return false;
  std::memcpy(&out.head, bytes.data(), std::min(bytes.size(), kSwitchStateBytes));
  if (out.head.switchNumber == 0) {
    out.head = SwitchEntry{};
    return false;
  }
  if (bytes.size() <= kSwitchStateBytes) return true;

  // The texts end at the first NUL, as the writer leaves none inside them.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()) + kSwitchStateBytes,
                        bytes.size() - kSwitchStateBytes);
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  const size_t model = text.find(kSwitchModelMark);
  if (model == std::string_view::npos) return true;
  text.remove_prefix(model + std::strlen(kSwitchModelMark));
  const size_t vendor = text.find(kSwitchVendorMark);
  if (vendor == std::string_view::npos) {
    out.model = Kept(text);
    return true;
  }
  out.model = Kept(text.substr(0, vendor));
  out.vendor = Kept(text.substr(vendor + std::strlen(kSwitchVendorMark)));
  return true;
}

int SwitchHistoryRead(const PathArg& path, SwitchHistoryState& out, uint32_t* errOut) {
  out = SwitchHistoryState{};
  std::array<uint8_t, kSwitchHistoryReadBytes> buffer{};
  uint32_t got = 0;
  const int rc = SettingsFileReadPrefix(path, buffer.data(), kSwitchHistoryReadBytes, &got, errOut);
  if (rc != 0) return rc;
  return SwitchHistoryParse(std::span<const uint8_t>(buffer.data(), got), out) ? 0 : 1;
}

}  // namespace kestrin
