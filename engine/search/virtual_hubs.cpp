#include "engine/search/virtual_hubs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/engine_files.h"
#include "common/link_record.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "engine/core/data_writes.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/ping_lists.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/probes/icmp_probe.h"
#include "engine/search/search_phases.h"

namespace kestrin {
namespace {

// The group id of a harvest entry that a device has taken.
constexpr uint16_t kHarvestTaken = 0xFFFF;

// The harvests of every virtual hub of this search, in switch-table order, and which hubs were
// pinged. The search thread alone uses them.
std::vector<ArpHarvestEntry> harvest;
std::array<bool, kSwitchTableCapacity> pinged{};

uint32_t HostOrder(const uint8_t (&octets)[4]) {
  return (uint32_t{octets[0]} << 24) | (uint32_t{octets[1]} << 16) | (uint32_t{octets[2]} << 8) |
         octets[3];
}

bool SameMac(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 6) == 0; }

// The virtual hub that harvested an entry, or -1.
int HarvestingHub(const ArpHarvestEntry& entry) {
  for (int i = 0; i < SwitchCount; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    if (hub.isVirtual != 0 && hub.switchNumber == entry.switchNumber &&
        hub.key == entry.switchKey) {
      return i;
    }
  }
  return -1;
}

bool BroughtBy(const DeviceEntry& device, const SwitchEntry& hub) {
  return device.switchNumber == hub.switchNumber && device.switchKey == hub.key;
}

// A device without an address takes the harvested one.
void AddressTake(DeviceEntry& device, const ArpHarvestEntry& entry) {
  device.addressNet = entry.addressNet;
  device.addressHost = entry.addressHost;
  device.addressHostCopy = entry.addressHost;
  std::snprintf(device.addressText, sizeof device.addressText, "%u.%u.%u.%u",
                entry.addressHost >> 24, (entry.addressHost >> 16) & 0xFF,
                (entry.addressHost >> 8) & 0xFF, entry.addressHost & 0xFF);
}

// The LINK file of one virtual hub: one record per device it brought, in table order.
void LinkFileWrite(const SwitchEntry& hub, int firstNew) {
  std::vector<LinkRecord> records;
  for (int d = firstNew; d < DeviceCount; ++d) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(d)];
    if (!BroughtBy(device, hub)) continue;
    LinkRecord record{};
    std::memcpy(record.mac, device.mac, 6);
    records.push_back(record);
  }
  if (records.empty() || Folders.devs.empty()) return;
  uint32_t error = 0;
  const std::u16string path =
      SettingsFilePath(PathArg(Folders.devs), SwitchFileName(hub.key, kSwitchLinkSuffix));
  DataWriteChecked(
      RecordFileWrite(PathArg(path), static_cast<uint32_t>(records.size() * sizeof(LinkRecord)),
                      kRecordReplace, records.data(), &error),
      error, path);
}

}  // namespace

bool VirtualHubRange(uint32_t addressHost, uint32_t maskHost, uint32_t* first, uint32_t* end) {
  const uint32_t low = (addressHost & maskHost) + 1;
  const uint32_t high = ~maskHost | addressHost;  // the subnet's broadcast address
  if (high <= low || high - low >= kVirtualHubMaxRange) return false;
  *first = low;
  *end = high;
  return true;
}

void VirtualHubHarvestReset() {
  harvest.clear();
  pinged.fill(false);
}

bool VirtualHubsPing() {
  bool pingedAll = true;
  for (int i = 0; i < SwitchCount && SearchAbort.load() == 0; ++i) {
    const SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    uint32_t first = 0, end = 0;
    if (hub.isVirtual == 0 ||
        !VirtualHubRange(HostOrder(hub.address), HostOrder(hub.mask), &first, &end)) {
      continue;
    }
    if (SearchPhaseTable.icmpRangePing(first, end) == kIcmpOpenFailed) pingedAll = false;
    int count = 0;
    SearchPhaseTable.arpHarvest(first, end, &count, hub.groupId, hub.switchNumber, hub.key);
    pinged[static_cast<size_t>(i)] = true;
    // Each harvest starts its table afresh: keep this hub's entries beside the others'.
    const size_t taken =
        std::min(static_cast<size_t>(count > 0 ? count : 0), ArpHarvestTable.size());
    harvest.insert(harvest.end(), ArpHarvestTable.begin(), ArpHarvestTable.begin() + taken);
  }
  return pingedAll;
}

int VirtualHubHarvestMerge(uint32_t searchTime) {
  if (harvest.empty()) return 0;

  // Devices the hubs' forwarding tables already hold take their entries: every entry of their
  // MAC (a router answering ARP for others, a host with two addresses), the first giving the
  // address of a device without one.
  for (int d = 0; d < DeviceCount; ++d) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(d)];
    bool took = false;
    for (ArpHarvestEntry& entry : harvest) {
      if (entry.groupId == kHarvestTaken || !SameMac(entry.mac, device.mac)) continue;
      entry.groupId = kHarvestTaken;
      if (!took && device.addressNet == 0) AddressTake(device, entry);
      took = true;
    }
  }

  // The entries left over, once per MAC (a host on two virtual hubs' subnets is one device, on
  // the first hub that harvested it), become devices only when all of them fit.
  std::vector<const ArpHarvestEntry*> leftOver;
  for (const ArpHarvestEntry& entry : harvest) {
    if (entry.groupId == kHarvestTaken || HarvestingHub(entry) < 0) continue;
    bool seen = false;
    for (const ArpHarvestEntry* other : leftOver) seen = seen || SameMac(other->mac, entry.mac);
    if (!seen) leftOver.push_back(&entry);
  }
  const int firstNew = DeviceCount;
  if (kDeviceTableCapacity > DeviceCount + static_cast<int>(leftOver.size())) {
    for (const ArpHarvestEntry* entry : leftOver) {
      const SwitchEntry& hub = SwitchTable[static_cast<size_t>(HarvestingHub(*entry))];
      DeviceEntry& device = DeviceEntryCreate(DeviceCount, searchTime);
      DeviceEntryFromArpHarvest(device, entry->mac, entry->addressNet, entry->answer, hub);
      ++DeviceCount;
    }
  }

  // Every virtual hub that was pinged counts the devices it brought, and lists them.
  for (int i = 0; i < SwitchCount; ++i) {
    if (!pinged[static_cast<size_t>(i)]) continue;
    SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
    uint16_t brought = 0;
    for (int d = firstNew; d < DeviceCount; ++d) {
      if (BroughtBy(DeviceTable[static_cast<size_t>(d)], hub)) ++brought;
    }
    hub.accessPorts = 1;
    hub.interfaces = 1;
    hub.forwardingEntries = brought;
    hub.macPortPairs = brought;
    hub.newDevices = brought;
    LinkFileWrite(hub, firstNew);
  }
  return DeviceCount - firstNew;
}

}  // namespace kestrin
