#include "common/switch_port_files.h"

#include <algorithm>
#include <cstdio>

namespace kestrin {

std::string SwitchMonthFileName(uint32_t key, const char* suffix, int month) {
  char name[64];
  std::snprintf(name, sizeof name, "%08X%s.%02d.his", key, suffix, month);
  return name;
}

std::vector<std::string_view> InterfaceListLines(std::string_view contents, size_t maxLines) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (lines.size() < maxLines && at < contents.size()) {
    const size_t end = contents.find_first_of("\r\n", at);
    if (end == std::string_view::npos && contents.size() - at < 4) break;
    const size_t stop = end == std::string_view::npos ? contents.size() : end;
    lines.push_back(contents.substr(at, std::min(stop - at, kInterfaceLineMaxBytes)));
    if (end == std::string_view::npos) break;
    at = end + 1;
    if (contents[end] == '\r' && at < contents.size() && contents[at] == '\n') ++at;
  }
  return lines;
}

std::vector<std::string_view> InterfaceLineFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  for (;;) {
    const size_t comma = line.find(',', at);
    if (comma == std::string_view::npos) {
      fields.push_back(line.substr(at));
      return fields;
    }
    fields.push_back(line.substr(at, comma - at));
    at = comma + 1;
  }
}

}  // namespace kestrin
