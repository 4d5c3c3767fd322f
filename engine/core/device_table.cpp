#include "engine/core/device_table.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace kestrin {

std::span<DeviceEntry> DeviceTable;
int DeviceCount = 0;

namespace {
std::unique_ptr<DeviceEntry[]> deviceStorage;
}

bool DeviceTableAllocate() {
  if (deviceStorage) return true;
  try {
    deviceStorage = std::make_unique<DeviceEntry[]>(kDeviceTableSlots);
  } catch (const std::bad_alloc&) {
    return false;
  }
  DeviceTable = std::span<DeviceEntry>(deviceStorage.get(), kDeviceTableSlots);
  DeviceCount = 0;
  return true;
}

void DeviceTableFree() {
  DeviceTable = {};
  DeviceCount = 0;
  deviceStorage.reset();
}

int DeviceTableLiveCount() {
  int live = 0;
  for (int i = 0; i < DeviceCount; ++i) live += DeviceTable[static_cast<size_t>(i)].deleted ? 0 : 1;
  return live;
}

DeviceEntry& DeviceEntryCreate(int index, uint32_t searchTime) {
  DeviceEntry& entry = DeviceTable[static_cast<size_t>(index)];
  entry = DeviceEntry{};
  entry.searchTime = searchTime;
  entry.deviceId = static_cast<uint32_t>(index) + searchTime + kDeviceIdBase;
  return entry;
}

void DeviceEntryFromArpHarvest(DeviceEntry& entry, const uint8_t mac[6], uint32_t addressNet,
                               uint8_t icmpAnswer, const SwitchEntry& hub) {
  std::memcpy(entry.mac, mac, 6);
  entry.addressNet = addressNet;
  const auto* octet = reinterpret_cast<const uint8_t*>(&addressNet);
  entry.addressHost = (uint32_t{octet[0]} << 24) | (uint32_t{octet[1]} << 16) |
                      (uint32_t{octet[2]} << 8) | octet[3];
  entry.addressHostCopy = entry.addressHost;
  std::snprintf(entry.addressText, sizeof entry.addressText, "%u.%u.%u.%u", octet[0], octet[1],
                octet[2], octet[3]);

  entry.foundBy = kFoundByHub;
  entry.alive = 1;
  entry.status = 1;
  entry.seenCount = 1;
  entry.hubCount = 1;
  entry.statusCopies[0] = 1;
  entry.portInfoSource = kPortInfoArpOnly;
  entry.portCount = 1;
  entry.portList[0] = 1;
  for (int i = 1; i < 5; ++i) entry.portList[i] = kNoPort;
  // The range ping's answer goes into the ICMP answer mark as well as the result: the device is
  // pinged no more in this search, and the classification makes the result from the mark.
  ProbeSentMark(entry, kProbeIcmp) = 1;
  ProbeAnswerMark(entry, kProbeIcmp) = icmpAnswer;
  entry.probeResults[kProbeIcmp] = icmpAnswer;
  entry.groupId = hub.groupId;
  entry.switchNumber = hub.switchNumber;
  entry.switchKey = hub.key;
  entry.switchNumbers[0] = hub.switchNumber;
}

}  // namespace kestrin
