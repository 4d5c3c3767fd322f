#include "manager/portmap/port_map_summary.h"

#include <cstdio>
#include <cstring>

#include "platform/codepage.h"

namespace kestrin {
namespace {

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::strlen(text)); }

std::u16string Dotted(const uint8_t* bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  return Ascii(text);
}

bool AllZero(const uint8_t* bytes) { return (bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0; }

// A Shift_JIS text of the ".swh" file, or the placeholder when it is empty or starts with a
// control byte or a space.
std::u16string TextOrPlaceholder(const std::string& sjis) {
  if (sjis.empty() || static_cast<uint8_t>(sjis.front()) <= 0x20) return kSummaryNoText;
  return platform::Cp932ToUtf16(sjis);
}

// A load of 1..99 with its unit; anything else (0, or the engine's marks of no value) has none.
std::u16string Load(uint8_t value, const char* format) {
  if (value < 1 || value > 99) return kSummaryNoValue;
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return platform::Utf8ToUtf16(text);
}

}  // namespace

PortMapSummary PortMapSummaryBuild(const PortMapState& state) {
  const SwitchEntry& entry = state.descriptor.Entry();
  PortMapSummary summary;
  summary.address = Dotted(entry.address);
  summary.links = Ascii(state.linkCount.c_str());
  summary.vendor = TextOrPlaceholder(state.descriptor.row.vendor);
  summary.model = TextOrPlaceholder(state.descriptor.row.model);
  // Both addresses are kept in network byte order: their bytes run first octet first.
  const auto* nextHop = reinterpret_cast<const uint8_t*>(&entry.nextHopNet);
  const auto* gateway = reinterpret_cast<const uint8_t*>(&entry.hubGatewayNet);
  summary.nextHop = !AllZero(nextHop)   ? Dotted(nextHop)
                    : !AllZero(gateway) ? Dotted(gateway)
                                        : std::u16string(kSummaryNoValue);
  summary.temperature = Load(entry.temperature, "%d \u00B0C");
  summary.cpu = Load(entry.cpuPercent, "%d %%");
  summary.memory = Load(entry.memoryPercent, "%d %%");
  summary.temperatureAlert = state.descriptor.overTemperature;
  summary.cpuAlert = state.descriptor.overCpu;
  summary.memoryAlert = state.descriptor.overMemory;
  return summary;
}

}  // namespace kestrin
