#include "common/white_list_file.h"

#include <cstdio>

#include "common/sjis_text.h"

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
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find(',', start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view field = line.substr(start, end - start);
    start = end + 1;
    if (field.empty()) continue;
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
  }
  return result;
}

}  // namespace kestrin
