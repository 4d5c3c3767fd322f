#include <algorithm>
#include <cstring>
#include <string>

#include "common/number_text.h"
#include "manager/portmap/port_map_data.h"
#include "manager/views/file_bytes.h"

namespace kestrin {
namespace {

// The line's value of ifAdminStatus or ifOperStatus: '1' up, anything else down.
uint8_t PortState(std::string_view field) {
  return !field.empty() && field.front() == '1' ? kPortStateUp : kPortStateDown;
}

uint16_t InterfaceIndex(std::string_view field) {
  const std::string digits(field.substr(0, 5));
  const int32_t value = ParseDecimalA(digits.c_str(), 5);
  // The engine writes indexes above 65,534 as 65,535; so does this reader.
  return static_cast<uint16_t>(std::clamp<int32_t>(value, 0, 0xFFFF));
}

}  // namespace

bool TrafficImageRead(const std::u16string& devsFolder, uint32_t key, TrafficImage& image) {
  image = TrafficImage{};
  std::vector<uint8_t> bytes;
  if (ViewFileRead(HubFilePath(devsFolder, key, kSwitchTrafficSuffix), kTrafficFileBytes, bytes) !=
          0 ||
      bytes.size() < kTrafficFileBytes) {
    return false;
  }
  std::memcpy(image.records.data(), bytes.data(), kTrafficFileBytes);
  return true;
}

bool ForwardingEntriesRead(const std::u16string& devsFolder, uint32_t key,
                           std::vector<ForwardingEntry>& entries) {
  entries.clear();
  std::vector<uint8_t> bytes;
  if (ViewFileRead(HubFilePath(devsFolder, key, kSwitchForwardingSuffix), kForwardingFileReadMax,
                   bytes) != 0) {
    return false;
  }
  entries.resize(bytes.size() / sizeof(ForwardingEntry));
  if (!entries.empty()) {
    std::memcpy(entries.data(), bytes.data(), entries.size() * sizeof(ForwardingEntry));
  }
  return true;
}

void PortTablesParse(std::span<const uint8_t> list, const TrafficImage& traffic,
                     std::span<const ForwardingEntry> forwarding, PortTables& tables) {
  tables = PortTables{};
  const std::vector<std::string_view> lines =
      InterfaceListLines(std::string_view(reinterpret_cast<const char*>(list.data()), list.size()),
                         kPortTablesCapacity);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = InterfaceLineFields(lines[i]);
    const TrafficPortRecord& counters = traffic.records[i];
    // Field 0, the bridge port, is not used; a line of one field still takes the alert check.
    tables.alertCheck[i] = counters.excluded;
    if (fields.size() > 1) tables.ifIndex[i] = InterfaceIndex(fields[1]);
    if (fields.size() > 2) tables.portAdminState[i] = PortState(fields[2]);
    if (fields.size() > 3) {
      tables.portOperState[i] = PortState(fields[3]);
      if (counters.receiveAlerts != 0 || counters.sendAlerts != 0) {
        tables.portOperState[i] = kPortStateTrafficAlert;
      }
    }
  }
  tables.count = static_cast<int>(lines.size());

  // A forwarding record marks the first entry with one of its ports' ifIndex (a list that repeats
  // an index marks only the first).
  std::vector<int16_t> firstEntry(0x10000, -1);
  for (int i = tables.count - 1; i >= 0; --i)
    firstEntry[tables.ifIndex[i]] = static_cast<int16_t>(i);
  for (const ForwardingEntry& record : forwarding) {
    for (uint16_t ifIndex : record.portIfIndex) {
      if (ifIndex != kFreePort && firstEntry[ifIndex] >= 0)
        tables.hasDevices[firstEntry[ifIndex]] = 1;
    }
  }
}

int LoadPortTables(const std::u16string& devsFolder, uint32_t key, PortTables& tables) {
  std::vector<uint8_t> list;
  TrafficImage traffic;
  // Without an interface list the traffic file is not needed: the tables stay empty.
  if (ViewFileRead(HubFilePath(devsFolder, key, kSwitchInterfaceSuffix), kInterfaceFileReadMax,
                   list) == 0) {
    TrafficImageRead(devsFolder, key, traffic);
  }
  std::vector<ForwardingEntry> forwarding;
  const bool counted = ForwardingEntriesRead(devsFolder, key, forwarding);
  PortTablesParse(list, traffic, forwarding, tables);
  return counted ? static_cast<int>(forwarding.size()) : -1;
}

}  // namespace kestrin
