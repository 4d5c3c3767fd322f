#include "engine/store/white_list_apply.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/device_name_record.h"
#include "common/lib_error.h"
#include "common/stamp.h"
#include "common/stored_device_index.h"
#include "common/white_list_file.h"
#include "engine/core/data_writes.h"
#include "engine/core/device_table.h"
#include "engine/core/locks.h"
#include "engine/store/alert_list_file.h"
#include "engine/store/device_fields.h"
#include "engine/store/white_list_load.h"

namespace kestrin {
namespace {

struct StoredAlert {
  AlertRecord record;
  bool matched = false;
};

WhiteListDevice SeenAs(const DeviceListRecord& head) {
  WhiteListDevice seen{};
  std::memcpy(seen.mac, head.mac, sizeof seen.mac);
  seen.hasAddress = head.addressNet != 0;
  seen.addressText = FieldText(head.addressText);
  return seen;
}

void AdministratorWrite(const uint8_t* mac, const std::string& administrator) {
  const std::u16string path = DeviceFilePath(mac, kDeviceNameSuffix);
  if (path.empty()) return;
  uint32_t error = 0;
  const int written = DeviceNameUpdate(
      PathArg(path), kDeviceNameSkipMissing,
      [&administrator](DeviceNameRecord& names, bool) {
        FieldCopy(names.administratorName, administrator);
        return true;
      },
      &error);
  // A device without a name file has no administrator to show.
  if (written != kLibOpenFileNotFound) DataWriteChecked(written, error, path);
}

// The stored alert devices that each line could name, in the list's order: by the MAC, and by the
// address text of those that hold an address. A line takes the first of them that no earlier line
// took, as trying it on every record in order would, in a time that does not grow with the list.
class AlertCandidates {
 public:
  explicit AlertCandidates(const std::vector<StoredAlert>& alerts)
      : alerts_(alerts), byMac_(StoredDeviceIndex::Of(alerts.size(), [&alerts](size_t i) {
          return StoredDeviceKeyOf(alerts[i].record.head);
        })) {
    for (size_t i = 0; i < alerts.size(); ++i) {
      const WhiteListDevice seen = SeenAs(alerts[i].record.head);
      if (seen.hasAddress && !seen.addressText.empty()) {
        byAddress_[seen.addressText].positions.push_back(i);
      }
    }
  }

  // The first record not yet matched that the line's MACs or addresses name, or kNone.
  size_t FirstFor(const WhiteListLineKeys& keys) {
    size_t first = StoredDeviceIndex::kNone;
    for (const uint64_t mac : keys.macs) {
      uint8_t bytes[6];
      for (int b = 5; b >= 0; --b) bytes[5 - b] = static_cast<uint8_t>(mac >> (8 * b));
      const auto entries = byMac_.OfMac(bytes);
      size_t& at = macCursor_[mac];
      while (at < entries.size() && alerts_[entries[at].position].matched) ++at;
      if (at < entries.size()) first = std::min<size_t>(first, entries[at].position);
    }
    for (const std::string_view address : keys.addresses) {
      const auto it = byAddress_.find(address);
      if (it == byAddress_.end()) continue;
      Positions& list = it->second;
      while (list.at < list.positions.size() && alerts_[list.positions[list.at]].matched) {
        ++list.at;
      }
      if (list.at < list.positions.size()) first = std::min(first, list.positions[list.at]);
    }
    return first;
  }

 private:
  struct Positions {
    std::vector<size_t> positions;
    size_t at = 0;  // the records before it are matched
  };
  const std::vector<StoredAlert>& alerts_;
  StoredDeviceIndex byMac_;
  std::unordered_map<uint64_t, size_t> macCursor_;
  std::unordered_map<std::string_view, Positions> byAddress_;
};

// Each line white-lists the first stored alert device it names that no earlier line named.
bool ApplyLines(const std::vector<std::string_view>& lines, std::vector<StoredAlert>& alerts) {
  bool changed = false;
  AlertCandidates candidates(alerts);
  for (std::string_view line : lines) {
    const size_t found = candidates.FirstFor(WhiteListKeysOf(line));
    if (found == StoredDeviceIndex::kNone) continue;
    StoredAlert& alert = alerts[found];
    const DeviceListRecord& head = alert.record.head;
    const WhiteListLineResult result = WhiteListLineMatch(line, SeenAs(head));
    if (head.registration == kRegistrationAlert) {
      alert.record.head.registration = kRegistrationApplied;
      changed = true;
    }
    alert.matched = true;
    if (result.hasAdministrator) AdministratorWrite(head.mac, result.administrator);
  }
  return changed;
}

// Marks the devices in device_list.all with the alert records' registration states.
void DeviceListMark(std::vector<DeviceListRecord>& records, const std::vector<StoredAlert>& alerts,
                    uint32_t now) {
  const StoredDeviceIndex index = StoredDeviceIndex::Of(
      alerts.size(), [&alerts](size_t i) { return StoredDeviceKeyOf(alerts[i].record.head); });
  std::vector<bool> used(alerts.size(), false);
  for (DeviceListRecord& record : records) {
    const size_t a = index.Find(StoredDeviceKeyOf(record), [&used](size_t i) { return used[i]; });
    if (a == StoredDeviceIndex::kNone) continue;
    used[a] = true;
    const DeviceListRecord& head = alerts[a].record.head;
    if (head.registration == kRegistrationApplied) record.whiteListedAt = now;
    record.registration = head.registration;
  }
}

// The devices that the list white-listed before get the administrators their lines name now.
void ListedAdministratorsRefresh(const std::vector<DeviceListRecord>& records,
                                 const std::vector<std::string_view>& lines) {
  const WhiteListIndex index(lines);
  for (const DeviceListRecord& record : records) {
    if (record.registration != kRegistrationWhiteListed &&
        record.registration != kRegistrationApplied) {
      continue;
    }
    const WhiteListDevice seen = SeenAs(record);
    const size_t line = index.FirstMatch(seen);
    if (line == WhiteListIndex::kNone) continue;
    const WhiteListLineResult result = WhiteListLineMatch(lines[line], seen);
    if (result.hasAdministrator) AdministratorWrite(record.mac, result.administrator);
  }
}

}  // namespace

int WhiteListApply(uint32_t* errOut) {
  if (errOut != nullptr) *errOut = 0;
  const std::unique_lock guard = DataLockTake();
  WhiteListFault fault;
  const std::string whiteList = WhiteListText(&fault);
  if (fault.code != 0) {
    if (errOut != nullptr) *errOut = fault.error;
    return fault.code;
  }
  const uint32_t now = StampNowSeconds();
  const std::vector<std::string_view> lines = WhiteListLines(whiteList);
  if (lines.empty()) return kWhiteListApplied;

  std::vector<AlertRecord> records;
  const AlertListState state = AlertListRead(records, kAlertListMinBytes);
  if (state == AlertListState::kRefused) return kWhiteListAlertListRefused;
  std::vector<StoredAlert> alerts;
  alerts.reserve(records.size());
  for (AlertRecord& record : records) alerts.push_back({std::move(record), false});
  const bool changed = ApplyLines(lines, alerts);

  // A device list that cannot be read cannot be marked: the devices stay alert devices there, and
  // a search would bring them back into the alert list.
  std::vector<DeviceListRecord> devices;
  if (!DeviceListLoad(devices)) return kWhiteListNotStored;
  ListedAdministratorsRefresh(devices, lines);
  if (!changed) return kWhiteListApplied;

  // The device list goes first: an alert record whose device could not be marked stays, and the
  // next apply marks it.
  if (!devices.empty()) {
    DeviceListMark(devices, alerts, now);
    if (DeviceListSave(devices) != kLibSuccess) return kWhiteListNotStored;
  }
  std::vector<AlertRecord> remaining;
  remaining.reserve(alerts.size());
  for (StoredAlert& alert : alerts) remaining.push_back(std::move(alert.record));
  return AlertListWrite(remaining).written ? kWhiteListApplied : kWhiteListNotStored;
}

}  // namespace kestrin
