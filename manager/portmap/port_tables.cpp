#include <algorithm>
#include <cstring>
#include <string>

#include "common/number_text.h"
#include "common/switch_port_files.h"
#include "manager/portmap/port_map_data.h"
#include "manager/views/file_bytes.h"

namespace kestrin {
namespace {

// The line's value of ifAdminStatus or ifOperStatus: '1' up, anything else down, and a state the
// agent did not give (the engine writes 0) unknown (0), not down: the administrative state says
// what a change of the port may ask for, and the lamps show what is known.
uint8_t PortState(std::string_view field) {
  const std::string digits(field.substr(0, 10));
  if (ParseDecimalA(digits.c_str(), 10) <= 0) return 0;
  return field.front() == '1' ? kPortStateUp : kPortStateDown;
}

// The field of the interface list that holds the ifType.
constexpr size_t kInterfaceFieldType = 4;

uint32_t InterfaceType(const std::vector<std::string_view>& fields) {
  const std::string digits(fields[kInterfaceFieldType].substr(0, 10));
  return static_cast<uint32_t>(std::max<int32_t>(ParseDecimalA(digits.c_str(), 10), 0));
}

uint16_t InterfaceIndex(std::string_view field) {
  const std::string digits(field.substr(0, 5));
  const int32_t value = ParseDecimalA(digits.c_str(), 5);
  // The engine writes indexes above 65,534 as 65,535; so does this reader.
  return static_cast<uint16_t>(std::clamp<int32_t>(value, 0, 0xFFFF));
}

}  // namespace

int TrafficImageRead(const std::u16string& devsFolder, uint32_t key, TrafficImage& image) {
  image = TrafficImage{};
  std::vector<uint8_t> bytes;
  if (ViewFileRead(HubFilePath(devsFolder, key, kSwitchTrafficSuffix), kTrafficFileBytes, bytes) !=
      0) {
    return 0;
  }
  // A file cut short still holds its first records whole, as the port text reads them.
  const size_t records = bytes.size() / sizeof(TrafficPortRecord);
  std::memcpy(image.records.data(), bytes.data(), records * sizeof(TrafficPortRecord));
  return static_cast<int>(records);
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
  // The physical ports are the access ports, in the order of the list; every other interface
  // (a loopback, a VLAN or a bridge's own interface) follows them as a virtual port, so that none
  // of them takes a place on the front panel.
  std::vector<std::vector<std::string_view>> fields(lines.size());
  std::vector<bool> access(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    fields[i] = InterfaceLineFields(lines[i]);
    access[i] =
        fields[i].size() > kInterfaceFieldType && IsAccessPortType(InterfaceType(fields[i]));
  }
  std::vector<uint16_t> order;
  for (const bool physical : {true, false}) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (access[i] == physical) order.push_back(static_cast<uint16_t>(i));
    }
  }
  for (size_t e = 0; e < order.size(); ++e) {
    const uint16_t line = order[e];
    const std::vector<std::string_view>& f = fields[line];
    const TrafficPortRecord& counters = traffic.records[line];
    tables.line[e] = line;
    // Field 0, the bridge port, is not used; a line of one field still takes the alert check.
    tables.alertCheck[e] = counters.excluded;
    if (f.size() > 1) tables.ifIndex[e] = InterfaceIndex(f[1]);
    if (f.size() > 2) tables.portAdminState[e] = PortState(f[2]);
    if (f.size() > 3) {
      tables.portOperState[e] = PortState(f[3]);
      if (counters.receiveAlerts != 0 || counters.sendAlerts != 0) {
        tables.portOperState[e] = kPortStateTrafficAlert;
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

uint32_t PortLineOf(const PortTables& tables, uint32_t entry) {
  return entry < static_cast<uint32_t>(tables.count) ? tables.line[entry] : entry;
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
