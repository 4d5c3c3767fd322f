// The devices' CSV export over any device list and any name records: whatever the engine's files
// or a group member put there, every line keeps its fields apart and ends where it should, and
// the text is whole code page 932 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "manager/panes/devices_csv.h"
#include "platform/codepage.h"

namespace {

// Splits one export the way RFC 4180 reads it; aborts on a quote out of place or a line that
// does not end in CR LF. Returns the number of fields of each line.
std::vector<size_t> FieldsPerLine(const std::string& text) {
  std::vector<size_t> lines;
  size_t fields = 1;
  bool quoted = false;
  bool fieldStart = true;
  bool afterQuote = false;  // a quoted field ended: only a comma or the line's end may follow
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          ++i;
        } else {
          quoted = false;
          afterQuote = true;
        }
      }
      continue;
    }
    if (afterQuote && c != ',' && c != '\r') std::abort();
    afterQuote = false;
    if (c == '"') {
      if (!fieldStart) std::abort();
      quoted = true;
    } else if (c == ',') {
      ++fields;
      fieldStart = true;
      continue;
    } else if (c == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') std::abort();
      lines.push_back(fields);
      fields = 1;
      ++i;
      fieldStart = true;
      continue;
    } else if (c == '\n') {
      std::abort();
    }
    fieldStart = false;
  }
  if (quoted || !fieldStart) std::abort();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrin;
  // The first 600 bytes are every device's name record, the rest the device list.
  DeviceNameRecord names{};
  const size_t nameBytes = size < sizeof names ? size : sizeof names;
  std::memcpy(&names, data, nameBytes);
  const std::span<const uint8_t> list(data + nameBytes, size - nameBytes);
  ControlRecord record{};
  record.groupCount = 1;
  record.groups[0].switchCount = 1;
  record.groups[0].switches[0].switchId = 1;
  std::strcpy(record.groups[0].switches[0].name, "=hub,\"1\"");

  const DeviceNamesReader reader = [&names](const unsigned char(&)[6], DeviceNameRecord& out) {
    out = names;
  };
  for (const int switchId : {kAllSwitches, 1}) {
    std::string text;
    DevicesCsvText(record, list, switchId, reader, text);
    for (const size_t fields : FieldsPerLine(text)) {
      if (fields != (switchId == kAllSwitches ? 13u : 12u)) std::abort();
    }
    // Whole characters only: the round trip through UTF-16 gives the same bytes.
    if (platform::Utf16ToCp932(platform::Cp932ToUtf16(text)) != text) std::abort();
  }
  return 0;
}
