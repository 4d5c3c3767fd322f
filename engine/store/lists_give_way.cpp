#include "engine/store/lists_give_way.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/device_table.h"
#include "engine/store/alert_list_file.h"
#include "engine/store/device_fields.h"

namespace kestrin {
namespace {

bool Counted(const DeviceEntry& device) {
  return (device.flags & kDeviceExcluded) == 0 && device.deleted == 0;
}

// A MAC's records as both lists hold them, and whether each of them may go.
struct Records {
  GiveWayCandidate candidate;
  bool any = false;
  bool givable = true;
  void Add(const DeviceListRecord& record, bool mayGo) {
    candidate.firstSeen = any ? std::min(candidate.firstSeen, record.firstSeen) : record.firstSeen;
    if (!any) candidate.device = StoredDeviceKeyOf(record);
    any = true;
    givable = givable && mayGo;
  }
};

}  // namespace

std::vector<GiveWayCandidate> GiveWayCandidates(const std::vector<DeviceListRecord>& listed,
                                                const std::vector<AlertRecord>& alerts,
                                                const std::vector<bool>& alertGivable) {
  std::unordered_map<uint64_t, Records> byMac;
  for (const DeviceListRecord& record : listed) {
    Records& records = byMac[StoredMacKey(record.mac)];
    records.Add(record, (record.flags & kDeviceExcluded) == 0 && StoredDeviceSilentOnce(record));
    ++records.candidate.listRecords;
  }
  for (size_t i = 0; i < alerts.size(); ++i) {
    Records& records = byMac[StoredMacKey(alerts[i].head.mac)];
    records.Add(alerts[i].head, alertGivable[i]);
    records.candidate.alertBytes += AlertRecordBytes(alerts[i]);
  }
  // Every entry of the table counts as seen, counted or not: a hub's own MAC, a device marked
  // deleted.
  std::unordered_set<uint64_t> seen;
  for (int i = 0; i < DeviceCount; ++i) {
    seen.insert(StoredMacKey(DeviceTable[static_cast<size_t>(i)].mac));
  }
  std::vector<GiveWayCandidate> candidates;
  for (const auto& [mac, records] : byMac) {
    if (records.givable && !seen.contains(mac)) candidates.push_back(records.candidate);
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const GiveWayCandidate& a, const GiveWayCandidate& b) {
              if (a.firstSeen != b.firstSeen) return a.firstSeen < b.firstSeen;
              return StoredMacKey(a.device.mac) < StoredMacKey(b.device.mac);
            });
  return candidates;
}

std::vector<StoredDeviceKey> GiveWayChoose(const std::vector<GiveWayCandidate>& candidates,
                                           size_t recordsNeeded, size_t bytesNeeded) {
  std::vector<StoredDeviceKey> chosen;
  size_t records = 0, bytes = 0;
  for (const GiveWayCandidate& candidate : candidates) {
    const bool listLacks = records < recordsNeeded;
    const bool alertsLack = bytes < bytesNeeded;
    if (!listLacks && !alertsLack) break;
    if ((listLacks && candidate.listRecords > 0) || (alertsLack && candidate.alertBytes > 0)) {
      chosen.push_back(candidate.device);
      records += candidate.listRecords;
      bytes += candidate.alertBytes;
    }
  }
  return chosen;
}

size_t DeviceListPlacesNeeded(const StoredDeviceIndex& listed, size_t listedCount) {
  size_t room =
      listedCount < kDeviceListMaxRecords ? kDeviceListMaxRecords - listedCount : size_t{0};
  size_t needed = 0;
  std::unordered_set<uint64_t> placed;
  for (int i = 0; i < DeviceCount; ++i) {
    const DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    const uint64_t mac = StoredMacKey(device.mac);
    if (!Counted(device) || listed.HoldsMac(device.mac) || placed.contains(mac)) continue;
    if (room > 0) {
      --room;
    } else if (DeviceAnswered(device)) {
      ++needed;
    } else {
      continue;
    }
    placed.insert(mac);
  }
  return needed;
}

}  // namespace kestrin
