#include "common/white_list_file.h"

#include <algorithm>
#include <cstdio>

#include "common/device_list_record.h"
#include "common/file_query.h"
#include "common/lib_error.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/sjis_text.h"
#include "common/white_list_path.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

constexpr size_t kMacDigits = 12;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool MacFieldMatches(std::string_view value, const uint8_t (&mac)[6]) {
  if (value.size() < kMacDigits) return false;
  char expected[kMacDigits + 1];
  std::snprintf(expected, sizeof expected, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2],
                mac[3], mac[4], mac[5]);
  for (size_t i = 0; i < kMacDigits; ++i) {
    if (UpperAscii(value[i]) != expected[i]) return false;
  }
  return true;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "%d.%d.%d.%d" of four numbers 0..255: no sign, no leading zero, nothing around it.
bool IsAddressText(std::string_view text) {
  int parts = 0;
  size_t at = 0;
  while (parts < 4) {
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const std::string_view digits = text.substr(at, end - at);
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) {
      return false;
    }
    int value = 0;
    for (const char digit : digits) value = value * 10 + (digit - '0');
    if (value > 255) return false;
    ++parts;
    if (parts < 4) {
      if (end >= text.size() || text[end] != '.') return false;
      at = end + 1;
    } else {
      at = end;
    }
  }
  return at == text.size();
}

// Calls `visit` with each field of a line, in order, the empty ones left out, until it returns
// false. The engine tries every line on every device, so nothing is allocated here.
template <typename Visit>
void ForEachField(std::string_view line, Visit visit) {
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find(',', start);
    if (end == std::string_view::npos) end = line.size();
    if (end > start && !visit(line.substr(start, end - start))) return;
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string_view> WhiteListLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    if (i > start) lines.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return lines;
}

WhiteListLineResult WhiteListLineMatch(std::string_view line, const WhiteListDevice& device) {
  WhiteListLineResult result;
  ForEachField(line, [&](std::string_view field) {
    const std::string_view value = field.substr(1);
    switch (field[0]) {
      case '1':
        if (MacFieldMatches(value, device.mac)) result.matched = true;
        break;
      case '2':
        if (device.hasAddress && !device.addressText.empty() && value == device.addressText) {
          result.matched = true;
        }
        break;
      case '3':
        if (result.matched) {
          result.hasAdministrator = true;
          result.administrator =
              std::string(value.substr(0, SjisTruncate(value, kWhiteListAdminBytes)));
        }
        break;
      default:
        break;
    }
    return true;
  });
  return result;
}

WhiteListLineKeys WhiteListKeysOf(std::string_view line) {
  WhiteListLineKeys keys;
  ForEachField(line, [&](std::string_view field) {
    const std::string_view value = field.substr(1);
    if (field[0] == '1' && value.size() >= kMacDigits &&
        std::all_of(value.begin(), value.begin() + kMacDigits, IsHexDigit)) {
      uint64_t mac = 0;
      for (size_t i = 0; i < kMacDigits; ++i) {
        const char c = UpperAscii(value[i]);
        mac = (mac << 4) | static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
      }
      keys.macs.push_back(mac);
    } else if (field[0] == '2' && !value.empty()) {
      keys.addresses.push_back(value);
    }
    return true;
  });
  return keys;
}

WhiteListIndex::WhiteListIndex(const std::vector<std::string_view>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const WhiteListLineKeys keys = WhiteListKeysOf(lines[i]);
    for (const uint64_t mac : keys.macs) byMac_.emplace(mac, i);
    for (const std::string_view address : keys.addresses) byAddress_.emplace(address, i);
  }
}

size_t WhiteListIndex::FirstMatch(const WhiteListDevice& device) const {
  size_t first = kNone;
  if (const auto it = byMac_.find(StoredMacKey(device.mac)); it != byMac_.end()) first = it->second;
  if (device.hasAddress && !device.addressText.empty()) {
    if (const auto it = byAddress_.find(device.addressText); it != byAddress_.end()) {
      first = std::min(first, it->second);
    }
  }
  return first;
}

bool WhiteListLineUsable(std::string_view line) {
  bool usable = false;
  ForEachField(line, [&](std::string_view field) {
    const std::string_view value = field.substr(1);
    usable = (field[0] == '1' && value.size() >= kMacDigits &&
              std::all_of(value.begin(), value.begin() + kMacDigits, IsHexDigit)) ||
             (field[0] == '2' && IsAddressText(value));
    return !usable;
  });
  return usable;
}

std::string WhiteListTextRead(const std::u16string& installFolder, WhiteListFault* fault) {
  if (fault != nullptr) *fault = WhiteListFault{};
  if (installFolder.empty()) return {};
  std::string listPath;
  uint32_t error = 0;
  const std::u16string pathFile = SettingsFilePath(PathArg(installFolder), kWhiteListPathFileName);
  if (WhiteListPathRead(PathArg(pathFile), listPath, &error) != 0 || listPath.empty()) return {};

  // A registered list that is not there, or cannot be read, is told: every device would else
  // become an alert device without a word.
  const auto failed = [&](int code, uint32_t winError) {
    if (fault != nullptr) {
      fault->path = listPath;
      fault->code = code;
      fault->error = winError;
      fault->err = platform::GetLastErrno();
    }
    return std::string();
  };
  uint32_t size = 0, attributes = 0;
  if (const int rc = FileQueryInfo(PathArg(listPath), &size, &attributes, &error); rc != 0) {
    return failed(rc, error);
  }
  if (size > kWhiteListMaxBytes) return failed(kLibBadArgument, platform::kErrorInsufficientBuffer);
  if (size < kWhiteListMinBytes) return {};
  std::string text(size, '\0');
  const int got = RecordFileRead(PathArg(listPath), kWholeFile, 1, text.data(), size, &error);
  if (got < 0) return failed(got, error);
  if (got < static_cast<int>(kWhiteListMinBytes)) return {};
  text.resize(static_cast<size_t>(got));
  return text;
}

}  // namespace kestrin
