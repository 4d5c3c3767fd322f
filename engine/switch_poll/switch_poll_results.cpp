#include "engine/switch_poll/switch_poll_results.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "engine/core/device_table.h"
#include "engine/core/switch_table.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "platform/neighbour_table.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// The most records a linked-device file takes.
constexpr size_t kLinkRecordLimit = 99999;

void AddSwitchNumber(ForwardingEntry& e, uint16_t number) {
  for (int i = 1; i < kForwardingHubs; ++i) {
    if (e.switchNumbers[i] == 0) {
      e.switchNumbers[i] = number;
      return;
    }
  }
}

bool MacIsZero(const uint8_t* mac) {
  static constexpr uint8_t kZero[6] = {};
  return std::memcmp(mac, kZero, 6) == 0;
}

// The registered hub whose bridge MAC this is, or null.
const SwitchEntry* HubOfMac(const uint8_t* mac) {
  for (int i = 0; i < SwitchCount && i < kSwitchTableCapacity; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (!MacIsZero(hub.bridgeMac) && std::memcmp(hub.bridgeMac, mac, 6) == 0) return &hub;
  }
  return nullptr;
}

void CountHub(ForwardingEntry& e) {
  if (e.hubCount < 0xFF) ++e.hubCount;
}

bool HoldsPort(const ForwardingRow& row, uint32_t ifIndex) {
  for (uint32_t held : row.portIfIndex) {
    if (held == ifIndex) return true;
  }
  return false;
}

void SetDeviceAddress(DeviceEntry& d, uint32_t addressNet, uint32_t addressHost) {
  d.addressNet = addressNet;
  d.addressHost = addressHost;
  d.addressHostCopy = addressHost;
  if (addressNet == 0) {
    d.addressText[0] = '\0';
    return;
  }
  std::snprintf(d.addressText, sizeof d.addressText, "%u.%u.%u.%u", addressHost >> 24,
                (addressHost >> 16) & 0xFF, (addressHost >> 8) & 0xFF, addressHost & 0xFF);
}

void AppendDevice(const SwitchEntry& hub, const ForwardingRow& row, uint32_t scanTime,
                  const NewDeviceThresholds& thresholds, MacIndex& deviceMacs) {
  const ForwardingEntry& e = row.entry;
  DeviceEntry& d = DeviceEntryCreate(DeviceCount, scanTime);
  std::memcpy(d.mac, e.mac, 6);
  SetDeviceAddress(d, e.addressNet, e.addressHost);
  d.portCount = e.portCount;
  for (int k = 0; k < kForwardingPorts; ++k) d.portList[k] = e.portIfIndex[k];
  d.hubCount = e.hubCount;
  std::memcpy(d.switchNumbers, e.switchNumbers, sizeof d.switchNumbers);
  d.groupId = hub.groupId;
  d.switchNumber = hub.switchNumber;
  d.switchKey = hub.key;
  d.foundBy = kFoundByHub;
  d.seenCount = 1;
  d.statusCopies[0] = 1;
  d.cpuThreshold = thresholds.cpu;
  d.memoryThreshold = thresholds.memory;
  d.storageThreshold = thresholds.storage;
  d.processThreshold = thresholds.processes;
  deviceMacs.Insert(d.mac, DeviceCount);
  ++DeviceCount;
}

// The first forwarding row of each MAC that has an address, over every hub of the poll.
const MacIndex& AddressedRows() {
  static MacIndex index(kForwardingCapacity);
  index.Clear();
  const auto& rows = PollTables.forwarding;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].entry.addressNet != 0) index.Insert(rows[i].entry.mac, static_cast<int32_t>(i));
  }
  return index;
}

}  // namespace

void HubCrossing() {
  SwitchPollTables& t = PollTables;
  for (int i = 0; i < PollHub.firstForwarding; ++i) {
    ForwardingEntry& earlier = t.forwarding[static_cast<size_t>(i)].entry;
    const int32_t j = t.hubMacs.Find(earlier.mac);
    if (j < 0) continue;
    ForwardingEntry& now = t.forwarding[static_cast<size_t>(j)].entry;
    AddSwitchNumber(earlier, now.switchNumber);
    AddSwitchNumber(now, earlier.switchNumber);
    CountHub(earlier);
    CountHub(now);
  }
}

void HubPortsSort() {
  for (ForwardingRow& row : HubForwarding()) {
    std::array<int, kForwardingPorts> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return row.portIfIndex[a] < row.portIfIndex[b]; });
    const ForwardingRow before = row;
    for (int k = 0; k < kForwardingPorts; ++k) {
      row.portIfIndex[k] = before.portIfIndex[order[k]];
      row.entry.portIfIndex[k] = before.entry.portIfIndex[order[k]];
      row.entry.portBridge[k] = before.entry.portBridge[order[k]];
    }
  }
}

int TrafficTypesCopy() {
  int accessPorts = 0;
  const auto records = HubInterfaces();
  for (size_t i = 0; i < records.size(); ++i) {
    PollTables.traffic[i].ifType = records[i].ifType;
    if (IsAccessPortType(records[i].ifType)) ++accessPorts;
  }
  return accessPorts;
}

void BridgeMacFromInterfaces(SwitchEntry& hub, int accessPorts) {
  if (!MacIsZero(hub.bridgeMac)) return;
  const auto records = HubInterfaces();
  if (records.empty()) return;
  const uint8_t* first = records[0].physAddress;
  if (accessPorts <= 1) {
    std::memcpy(hub.bridgeMac, first, 6);
    return;
  }
  const size_t n = std::min(static_cast<size_t>(accessPorts), records.size());
  bool same = true;
  bool counting = true;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* mac = records[i].physAddress;
    same = same && std::memcmp(mac, first, 6) == 0;
    counting =
        counting && std::memcmp(mac, first, 5) == 0 && mac[5] == static_cast<uint8_t>(first[5] + i);
  }
  // With fewer interfaces than access ports the rule cannot be judged.
  if (n < static_cast<size_t>(accessPorts)) return;
  if (same) {
    std::memcpy(hub.bridgeMac, first, 6);
  } else if (counting) {
    std::memcpy(hub.bridgeMac, first, 6);
    hub.bridgeMac[5] = static_cast<uint8_t>(first[5] - 1);
  }
}

void BridgeMacFromNeighbours(SwitchEntry& hub) {
  if (!MacIsZero(hub.bridgeMac)) return;
  std::vector<platform::IpNetRow> neighbours;
  if (platform::IpNetTableRead(neighbours) != platform::kErrorSuccess) return;
  const auto records = HubInterfaces();
  for (const platform::IpNetRow& row : neighbours) {
    if (row.addressNet != hub.addressNet || row.type == platform::kIpNetTypeInvalid ||
        row.physicalAddressLength < 6) {
      continue;
    }
    for (const InterfaceRecord& r : records) {
      if (std::memcmp(r.physAddress, row.physicalAddress, 6) != 0) continue;
      std::memcpy(hub.bridgeMac, row.physicalAddress, 6);
      return;
    }
  }
}

void MarkKnownMacs(const MacIndex& deviceMacs) {
  for (ForwardingRow& row : HubForwarding()) {
    if (deviceMacs.Find(row.entry.mac) >= 0) row.entry.known = 1;
  }
}

void NewDevicesFromHub(const SwitchEntry& hub, uint32_t scanTime,
                       const NewDeviceThresholds& thresholds, MacIndex& deviceMacs,
                       HubPollCounts& counts) {
  const auto records = HubInterfaces();
  for (ForwardingRow& row : HubForwarding()) {
    if (DeviceCount >= kDeviceTableSlots) return;
    for (const InterfaceRecord& r : records) {
      if (!IsAccessPortType(r.ifType) || !HoldsPort(row, r.ifIndex)) continue;
      ++counts.macPortPairs;
      if (row.entry.known) continue;
      if (DeviceCount >= kDeviceTableSlots) return;
      AppendDevice(hub, row, scanTime, thresholds, deviceMacs);
      row.entry.known = 1;
      ++counts.newDevices;
    }
  }
}

void HubLinkRecords(std::vector<LinkRecord>& out) {
  out.clear();
  const auto rows = HubForwarding();
  for (size_t i = 0; i < rows.size() && out.size() < kLinkRecordLimit; ++i) {
    const size_t first = static_cast<size_t>(PollTables.hubMacs.Find(rows[i].entry.mac));
    if (first != static_cast<size_t>(PollHub.firstForwarding) + i) continue;
    LinkRecord& link = out.emplace_back();
    link = LinkRecord{};
    std::memcpy(link.mac, rows[i].entry.mac, 6);
  }
}

void ForwardingAddressFill() {
  const MacIndex& addressed = AddressedRows();
  auto& rows = PollTables.forwarding;
  for (ForwardingRow& row : rows) {
    if (row.entry.addressNet != 0) continue;
    if (const int32_t j = addressed.Find(row.entry.mac); j >= 0) {
      row.entry.addressNet = rows[static_cast<size_t>(j)].entry.addressNet;
      row.entry.addressHost = rows[static_cast<size_t>(j)].entry.addressHost;
    } else if (const SwitchEntry* hub = HubOfMac(row.entry.mac)) {
      // A registered hub's own MAC, learnt on another hub's port: its address is the hub's, on
      // that hub's port map and for the device alike.
      row.entry.addressNet = hub->addressNet;
      row.entry.addressHost = hub->key;
    }
  }
}

void DeviceAddressFill() {
  const MacIndex& addressed = AddressedRows();
  const auto& rows = PollTables.forwarding;
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& d = DeviceTable[static_cast<size_t>(i)];
    if (d.deleted || d.addressNet != 0) continue;
    const int32_t j = addressed.Find(d.mac);
    if (j >= 0) {
      const ForwardingEntry& e = rows[static_cast<size_t>(j)].entry;
      SetDeviceAddress(d, e.addressNet, e.addressHost);
    } else {
      d.foundBy |= kFoundWithoutAddress;
    }
  }
}

void DeviceTableTrim() {
  int live = 0;
  for (int i = 0; i < DeviceCount; ++i) live += DeviceTable[static_cast<size_t>(i)].deleted ? 0 : 1;
  int excess = live - kDeviceTableCapacity;
  for (int i = 0; i < DeviceCount && excess > 0; ++i) {
    DeviceEntry& d = DeviceTable[static_cast<size_t>(i)];
    if (d.deleted || d.addressNet != 0) continue;
    d.deleted = 1;
    --excess;
  }
  for (int i = DeviceCount - 1; i >= 0 && excess > 0; --i) {
    DeviceEntry& d = DeviceTable[static_cast<size_t>(i)];
    if (d.deleted) continue;
    d.deleted = 1;
    SetDeviceAddress(d, 0, 0);
    --excess;
  }
}

void DeviceMacsIndex(MacIndex& deviceMacs) {
  deviceMacs.Clear();
  for (int i = 0; i < DeviceCount; ++i) {
    deviceMacs.Insert(DeviceTable[static_cast<size_t>(i)].mac, i);
  }
}

}  // namespace kestrin
