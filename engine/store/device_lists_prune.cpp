#include "engine/store/device_lists_prune.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "common/control_record.h"
#include "common/device_list_record.h"
#include "common/lib_error.h"
#include "common/settings_files.h"
#include "common/stored_device_index.h"
#include "engine/core/settings.h"
#include "engine/store/alert_list_file.h"
#include "engine/store/device_fields.h"
#include "engine/store/device_files_delete.h"

namespace kestrin {
namespace {

constexpr size_t kHubListCapacity = sizeof(DeviceListRecord::switchNumbers) / sizeof(uint16_t);

struct PruneRule {
  int mode;
  uint16_t groupId;
  uint16_t switchNumber;
  uint16_t newGroupId;
  std::vector<uint16_t> removedNumbers;  // hubs that leave every device's list of hubs
};

enum class Outcome { kKept, kChanged, kDropped };

// Takes the removed hubs out of the record's list of hubs, closing it up.
bool HubListPrune(DeviceListRecord& record, const std::vector<uint16_t>& removed) {
  const size_t count = std::min<size_t>(record.hubCount, kHubListCapacity);
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t number = record.switchNumbers[i];
    if (std::find(removed.begin(), removed.end(), number) != removed.end()) continue;
    record.switchNumbers[kept++] = number;
  }
  if (kept == count) return false;
  for (size_t i = kept; i < count; ++i) record.switchNumbers[i] = 0;
  record.hubCount = static_cast<uint8_t>(kept);
  return true;
}

Outcome RecordPrune(DeviceListRecord& record, const PruneRule& rule) {
  switch (rule.mode) {
    case kPruneGroupRemoved:
      if (record.groupId == rule.groupId) return Outcome::kDropped;
      break;
    case kPruneHubRemoved:
      if (record.switchNumber == rule.switchNumber) return Outcome::kDropped;
      break;
    case kPruneHubMoved:
      if (record.groupId != rule.groupId || record.switchNumber != rule.switchNumber) {
        return Outcome::kKept;
      }
      record.groupId = rule.newGroupId;
      return Outcome::kChanged;
    default:
      return Outcome::kKept;
  }
  return HubListPrune(record, rule.removedNumbers) ? Outcome::kChanged : Outcome::kKept;
}

// The MACs that the alert list holds once it is pruned, or nothing where that is not known (a
// list refused or left cut short, a write that failed): its records may still hold any MAC.
using AlertMacs = std::optional<std::unordered_set<uint64_t>>;

AlertMacs AlertListPrune(const PruneRule& rule) {
  std::vector<AlertRecord> records;
  const AlertListState state = AlertListRead(records, kAlertListMinBytes);
  if (state == AlertListState::kNone) return std::unordered_set<uint64_t>{};
  if (state != AlertListState::kRead) return std::nullopt;
  bool changed = false;
  std::vector<AlertRecord> kept;
  kept.reserve(records.size());
  for (AlertRecord& record : records) {
    const Outcome outcome = RecordPrune(record.head, rule);
    if (outcome != Outcome::kKept) changed = true;
    if (outcome != Outcome::kDropped) kept.push_back(std::move(record));
  }
  if (changed && !AlertListWrite(kept).written) return std::nullopt;
  std::unordered_set<uint64_t> macs;
  for (const AlertRecord& record : (changed ? kept : records)) {
    macs.insert(StoredMacKey(record.head.mac));
  }
  return macs;
}

// Files are named by MAC alone, and a MAC may have records in other groups or under other hubs:
// a dropped record's files go only once the device list is saved without it and no record of its
// MAC stays in either list.
void DeviceListPrune(const PruneRule& rule, const AlertMacs& alertMacs) {
  std::vector<DeviceListRecord> records;
  if (!DeviceListLoad(records) || records.empty()) return;
  bool changed = false;
  std::vector<DeviceListRecord> kept;
  std::vector<DeviceListRecord> dropped;
  kept.reserve(records.size());
  for (DeviceListRecord& record : records) {
    const Outcome outcome = RecordPrune(record, rule);
    if (outcome != Outcome::kKept) changed = true;
    (outcome == Outcome::kDropped ? dropped : kept).push_back(record);
  }
  if (!changed || DeviceListSave(kept) != kLibSuccess || !alertMacs) return;
  const StoredDeviceIndex listed = StoredDeviceIndex::OfRecords(kept);
  for (const DeviceListRecord& record : dropped) {
    if (listed.HoldsMac(record.mac) || alertMacs->contains(StoredMacKey(record.mac))) continue;
    DeviceFilesDelete(record.mac);
  }
}

}  // namespace

void DeviceListsPrune(int mode, uint16_t groupId, uint16_t switchNumber, uint16_t newGroupId) {
  PruneRule rule{mode, groupId, switchNumber, newGroupId, {}};
  if (mode == kPruneGroupRemoved) {
    const ControlRecord& settings = EngineSettings;
    for (int g = 0; g < GroupsInUse(settings); ++g) {
      if (settings.groups[g].groupId != groupId) continue;
      for (const SwitchSlot& slot : settings.groups[g].switches) {
        if (slot.switchId != 0) rule.removedNumbers.push_back(slot.switchId);
      }
    }
  } else if (mode == kPruneHubRemoved) {
    rule.removedNumbers.push_back(switchNumber);
  }
  DeviceListPrune(rule, AlertListPrune(rule));
}

}  // namespace kestrin
