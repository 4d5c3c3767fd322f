#include "engine/probes/arp_probe.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/device_table.h"
#include "engine/core/ping_lists.h"
#include "platform/neighbour_table.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

using platform::IpNetRow;

// A row that names a usable MAC: not invalid, with at least 6 bytes of link-layer address.
bool UsableRow(const IpNetRow& row) {
  return row.type != platform::kIpNetTypeInvalid && row.physicalAddressLength >= 6;
}

}  // namespace

void ArpCacheFlush() {
  std::vector<platform::InterfaceRow> interfaces;
  if (platform::InterfaceTableRead(interfaces) != platform::kErrorSuccess) return;
  for (const platform::InterfaceRow& row : interfaces) {
    if (row.type == platform::kInterfaceTypeEthernet) platform::IpNetTableFlush(row.index);
  }
}

void ArpHarvest(uint32_t firstHost, uint32_t endHost, int* count, uint16_t groupId,
                uint16_t switchNumber, uint32_t switchKey) {
  *count = 0;
  ArpHarvestTable.clear();
  std::vector<IpNetRow> rows;
  if (platform::IpNetTableRead(rows) != platform::kErrorSuccess) return;
  for (PingListEntry& entry : RangePingList) {
    const uint32_t host = ntohl(entry.addressNet);
    if (host < firstHost || host >= endHost) continue;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const IpNetRow& r) {
      return UsableRow(r) && r.addressNet == entry.addressNet;
    });
    if (row == rows.end()) continue;
    if (entry.answer != kIcmpAnswered) entry.answer = kIcmpArpOnly;
    ArpHarvestEntry harvested{};
    harvested.addressNet = entry.addressNet;
    harvested.addressHost = host;
    harvested.switchKey = switchKey;
    harvested.one = 1;
    harvested.answer = entry.answer;
    harvested.groupId = groupId;
    harvested.switchNumber = switchNumber;
    std::memcpy(harvested.mac, row->physicalAddress, sizeof harvested.mac);
    ArpHarvestTable.push_back(harvested);
  }
  std::stable_sort(ArpHarvestTable.begin(), ArpHarvestTable.end(),
                   [](const ArpHarvestEntry& a, const ArpHarvestEntry& b) {
                     return a.addressHost < b.addressHost;
                   });
  *count = static_cast<int>(ArpHarvestTable.size());
}

void ArpAliveMark() {
  std::vector<IpNetRow> rows;
  if (platform::IpNetTableRead(rows) != platform::kErrorSuccess) return;
  for (int i = 0; i < DeviceCount; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.addressNet == 0 || device.alive != 0) continue;
    // The MAC decides, not the address: a device whose address changed is still alive.
    const bool inTable = std::any_of(rows.begin(), rows.end(), [&](const IpNetRow& r) {
      return UsableRow(r) && std::memcmp(r.physicalAddress, device.mac, 6) == 0;
    });
    if (!inTable) continue;
    device.alive = 1;
    ProbeAnswerMark(device, kProbeIcmp) = kIcmpArpOnly;
  }
}

}  // namespace kestrin
