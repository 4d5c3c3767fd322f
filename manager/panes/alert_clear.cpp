#include "manager/panes/alert_clear.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/alert_device_record.h"
#include "common/device_list_record.h"
#include "common/lib_error.h"
#include "common/record_file.h"

namespace kestrin {
namespace {

uint16_t LengthAt(const std::string& bytes, size_t at) {
  uint16_t length;
  std::memcpy(&length, bytes.data() + at, sizeof length);
  return length;
}

// The device of a record: its id and its MAC (the alert list's head and the device list's record
// share the layout).
StoredDeviceKey KeyAt(const char* record) {
  StoredDeviceKey key;
  std::memcpy(&key.deviceId, record + offsetof(DeviceListRecord, deviceId), sizeof key.deviceId);
  std::memcpy(key.mac, record + offsetof(DeviceListRecord, mac), sizeof key.mac);
  return key;
}

bool Contains(std::span<const StoredDeviceKey> keys, const StoredDeviceKey& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The alert records of `bytes` without those of `keys`; the keys dropped go to `dropped`.
std::string WithoutKeys(const std::string& bytes, std::span<const StoredDeviceKey> keys,
                        std::vector<StoredDeviceKey>& dropped) {
  std::string kept;
  size_t at = 0;
  while (bytes.size() - at >= kAlertHeadBytes) {
    const uint16_t length = LengthAt(bytes, at);
    if (length < kAlertHeadBytes || length > bytes.size() - at) break;
    const StoredDeviceKey key = KeyAt(bytes.data() + at);
    if (Contains(keys, key)) {
      dropped.push_back(key);
    } else {
      kept.append(bytes, at, length);
    }
    at += length;
  }
  // What cannot be walked is kept as found: this change only takes records out.
  kept.append(bytes, at, std::string::npos);
  return kept;
}

void MarkRegular(std::string& devices, std::span<const StoredDeviceKey> keys, uint32_t now) {
  const size_t count = devices.size() / kDeviceListRecordBytes;
  for (size_t i = 0; i < count; ++i) {
    char* record = devices.data() + i * kDeviceListRecordBytes;
    if (!Contains(keys, KeyAt(record))) continue;
    record[offsetof(DeviceListRecord, registration)] = static_cast<char>(kRegistrationRegular);
    std::memcpy(record + offsetof(DeviceListRecord, whiteListedAt), &now, sizeof now);
  }
}

}  // namespace

int AlertDevicesClear(const AlertClearFiles& files, std::span<const StoredDeviceKey> keys,
                      uint32_t now, uint32_t* errOut, bool* deviceListFailed) {
  ErrOutStore(errOut, 0);
  if (deviceListFailed != nullptr) *deviceListFailed = false;
  if (keys.empty()) return 0;
  int dropped = 0;
  int deviceListResult = kLibSuccess;
  uint32_t deviceListError = 0;
  uint32_t alertListError = 0;
  const int rc = RecordFileUpdate(
      PathArg(files.alertList), kAlertListMaxBytes,
      [&](std::string& alerts) {
        if (alerts.size() < kAlertClearMinBytes) return RecordUpdate::kKeep;
        std::vector<StoredDeviceKey> droppedKeys;
        std::string kept = WithoutKeys(alerts, keys, droppedKeys);
        if (droppedKeys.empty()) return RecordUpdate::kKeep;
        deviceListResult = RecordFileUpdate(
            PathArg(files.deviceList), kDeviceListMaxBytes,
            [&](std::string& devices) {
              MarkRegular(devices, droppedKeys, now);
              return RecordUpdate::kReplace;
            },
            &deviceListError);
        // Without a device list there is nothing to mark; the records still leave the alert list.
        if (deviceListResult == kLibOpenFileNotFound) deviceListResult = kLibSuccess;
        if (deviceListResult != kLibSuccess) return RecordUpdate::kKeep;
        dropped = static_cast<int>(droppedKeys.size());
        alerts = std::move(kept);
        return alerts.empty() ? RecordUpdate::kDelete : RecordUpdate::kReplace;
      },
      &alertListError);
  if (deviceListResult != kLibSuccess) {
    ErrOutStore(errOut, deviceListError);
    if (deviceListFailed != nullptr) *deviceListFailed = true;
    return deviceListResult;
  }
  if (rc == kLibOpenFileNotFound) return 0;
  if (rc != kLibSuccess) {
    ErrOutStore(errOut, alertListError);
    return rc;
  }
  return dropped;
}

}  // namespace kestrin
