#include "engine/store/white_list_apply.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/device_name_record.h"
#include "common/stamp.h"
#include "common/white_list_file.h"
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

void AdministratorWrite(const uint8_t* mac, const std::string& administrator) {
  const std::u16string path = DeviceFilePath(mac, kDeviceNameSuffix);
  if (path.empty()) return;
  DeviceNameUpdate(
      PathArg(path), kDeviceNameSkipMissing,
      [&administrator](DeviceNameRecord& names, bool) {
        FieldCopy(names.administratorName, administrator);
        return true;
      },
      nullptr);
}

// Each line white-lists the first stored alert device it names that no earlier line named.
bool ApplyLines(const std::vector<std::string_view>& lines, std::vector<StoredAlert>& alerts) {
  bool changed = false;
  for (std::string_view line : lines) {
    for (StoredAlert& alert : alerts) {
      if (alert.matched) continue;
      const DeviceListRecord& head = alert.record.head;
      WhiteListDevice seen{};
      std::memcpy(seen.mac, head.mac, sizeof seen.mac);
      seen.hasAddress = head.addressNet != 0;
      seen.addressText = FieldText(head.addressText);
      const WhiteListLineResult result = WhiteListLineMatch(line, seen);
      if (!result.matched) continue;
      if (head.registration == kRegistrationAlert) {
        alert.record.head.registration = kRegistrationApplied;
        changed = true;
      }
      alert.matched = true;
      if (result.hasAdministrator) AdministratorWrite(head.mac, result.administrator);
      break;
    }
  }
  return changed;
}

// Marks the devices in device_list.all with the alert records' registration states.
void DeviceListMark(const std::vector<StoredAlert>& alerts, uint32_t now) {
  std::vector<DeviceListRecord> records;
  if (!DeviceListLoad(records) || records.empty()) return;
  std::vector<bool> used(alerts.size(), false);
  for (DeviceListRecord& record : records) {
    const StoredDeviceKey device = StoredDeviceKeyOf(record);
    for (size_t a = 0; a < alerts.size(); ++a) {
      const DeviceListRecord& head = alerts[a].record.head;
      if (used[a] || !(StoredDeviceKeyOf(head) == device)) continue;
      used[a] = true;
      if (head.registration == kRegistrationApplied) record.whiteListedAt = now;
      record.registration = head.registration;
      break;
    }
  }
  DeviceListSave(records);
}

}  // namespace

int WhiteListApply(uint32_t* errOut) {
  if (errOut != nullptr) *errOut = 0;
  std::lock_guard<std::mutex> guard(DataLock);
  WhiteListFault fault;
  const std::string whiteList = WhiteListText(&fault);
  if (fault.code != 0) {
    if (errOut != nullptr) *errOut = fault.error;
    return fault.code;
  }
  const uint32_t now = StampNowSeconds();
  const std::vector<std::string_view> lines = WhiteListLines(whiteList);
  if (lines.empty()) return 0;

  std::vector<AlertRecord> records;
  if (AlertListRead(records, kAlertListMinBytes) != AlertListState::kRead) return 0;
  std::vector<StoredAlert> alerts;
  alerts.reserve(records.size());
  for (AlertRecord& record : records) alerts.push_back({std::move(record), false});

  if (!ApplyLines(lines, alerts)) return 0;
  DeviceListMark(alerts, now);

  std::vector<AlertRecord> remaining;
  remaining.reserve(alerts.size());
  for (StoredAlert& alert : alerts) remaining.push_back(std::move(alert.record));
  AlertListWrite(remaining);
  return 0;
}

}  // namespace kestrin
