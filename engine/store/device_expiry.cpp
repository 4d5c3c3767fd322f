#include "engine/store/device_expiry.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/device_list_record.h"
#include "common/lib_error.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/stored_device_index.h"
#include "common/win_format.h"
#include "engine/core/data_writes.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/store/alert_list_file.h"
#include "engine/store/device_fields.h"
#include "engine/store/device_files_delete.h"
#include "engine/store/history_delete.h"
#include "engine/store/list_version.h"
#include "engine/store/stored_files.h"
#include "platform/file_replace.h"

namespace kestrin {
namespace {

constexpr char16_t kFunctionNumber[] = u"1302";
constexpr char16_t kFunctionName[] = u"HistoryDelete";
constexpr uint64_t kDaySeconds = 86400;
// Reads of the lists without DataLock that a change in between may make stale before the lists
// are read under it: a search that ran meanwhile changed them, and one after another may again.
constexpr int kReadsBesideTheLock = 3;

std::chrono::steady_clock::time_point (*clockNow)() = &std::chrono::steady_clock::now;
void (*batchHook)(size_t deleted) = nullptr;
void (*unlockedHook)() = nullptr;

// The end of a part of the work done without DataLock, before it is taken again.
void UnlockedPartDone() {
  if (unlockedHook != nullptr) unlockedHook();
}

DeleteHistoryRecord RemovalRecord(const DeviceListRecord& device, uint32_t now) {
  DeleteHistoryRecord removal{};
  removal.removedAt = now;
  removal.groupId = device.groupId;
  removal.switchNumber = device.switchNumber;
  removal.registeredAt = device.registeredAt;
  removal.deviceId = device.deviceId;
  removal.lastAlive = device.lastAlive;
  std::memcpy(removal.addressText, device.addressText, sizeof removal.addressText);
  std::memcpy(removal.mac, device.mac, sizeof removal.mac);
  return removal;
}

void RemovalsAppend(const std::vector<DeleteHistoryRecord>& removals) {
  if (Folders.install.empty()) return;
  const std::u16string path = SettingsFilePath(PathArg(Folders.install), kDeleteHistoryFileName);
  uint32_t error = 0;
  // The first record goes after the last whole record, so a torn tail never shifts the rest.
  int rc = RecordFileWrite(PathArg(path), sizeof(DeleteHistoryRecord), kRecordAppend,
                           removals.data(), &error);
  if (rc >= 0 && removals.size() > 1) {
    rc = RecordFileWrite(PathArg(path),
                         static_cast<uint32_t>((removals.size() - 1) * sizeof(DeleteHistoryRecord)),
                         kRecordAppendBytes, removals.data() + 1, &error);
  }
  DataWriteChecked(rc, error, path);
}

// The MACs of the removed devices of which no record stays in the device list: only their alert
// records and files go. Files are named by the MAC alone, and the list may hold two records of one
// MAC, one of which expires while the other was seen today.
std::vector<StoredDeviceKey> GoneMacs(const std::vector<DeleteHistoryRecord>& removals,
                                      const std::vector<DeviceListRecord>& kept) {
  const StoredDeviceIndex staying = StoredDeviceIndex::OfRecords(kept);
  std::vector<StoredDeviceKey> gone;
  for (const DeleteHistoryRecord& removal : removals) {
    if (staying.HoldsMac(removal.mac)) continue;
    StoredDeviceKey key;
    std::memcpy(key.mac, removal.mac, sizeof key.mac);
    gone.push_back(key);
  }
  return gone;
}

StoredDeviceIndex MacIndex(const std::vector<StoredDeviceKey>& macs) {
  return StoredDeviceIndex::Of(macs.size(), [&macs](size_t i) { return macs[i]; });
}

// The MACs of the alert records among whole records' bytes.
std::vector<StoredDeviceKey> AlertMacs(const std::vector<uint8_t>& bytes) {
  std::vector<StoredDeviceKey> macs;
  for (size_t at = 0; at < bytes.size();) {
    DeviceListRecord head{};
    std::memcpy(&head, bytes.data() + at, kAlertHeadBytes);
    macs.push_back(StoredDeviceKeyOf(head));
    at += head.alertLength;
  }
  return macs;
}

// Takes the alert records of the gone MACs out of whole records' bytes, found by their MAC
// (comparing every pair would take a time that grows with the product of the two lists). The
// others are moved up in place, byte for byte: nothing of them changes, so their texts are not
// read, and a list of 64 MiB is not copied into a second one. Returns the MACs taken out.
std::vector<StoredDeviceKey> AlertRecordsDrop(std::vector<uint8_t>& bytes,
                                              const StoredDeviceIndex& gone) {
  std::vector<StoredDeviceKey> dropped;
  size_t kept = 0;
  for (size_t at = 0; at < bytes.size();) {
    DeviceListRecord head{};
    std::memcpy(&head, bytes.data() + at, kAlertHeadBytes);
    if (gone.HoldsMac(head.mac)) {
      dropped.push_back(StoredDeviceKeyOf(head));
    } else {
      if (kept != at) std::memmove(bytes.data() + kept, bytes.data() + at, head.alertLength);
      kept += head.alertLength;
    }
    at += head.alertLength;
  }
  bytes.resize(kept);
  return dropped;
}

// The two lists' files as they were read.
struct ListVersions {
  ListVersion deviceList;
  ListVersion alertList;
  void Take() {
    deviceList.Take(DeviceListPath());
    alertList.Take(AlertListPath());
  }
  bool Current() const { return deviceList.Current() && alertList.Current(); }
};

// What a read of the lists came to.
enum class ListsRead {
  kDone,
  kCutTail,  // the alert list ends in a record cut short, which only a read under DataLock mends
  kFailed,   // a list cannot be read (logged by its reader)
};

// Reads the lists without DataLock, so that no search or port switch waits for it, and under
// DataLock only checks that they did not change meanwhile; else reads them again, and under
// DataLock once they kept changing (or to mend an alert list cut short). `read` takes the
// versions and reads. DataLock is held again at the end. False when a list cannot be read.
bool ListsReadBesideTheLock(std::unique_lock<std::mutex>& held, const ListVersions& versions,
                            const std::function<ListsRead(AlertListMend)>& read) {
  for (int tries = 0; tries < kReadsBesideTheLock; ++tries) {
    held.unlock();
    const ListsRead got = read(AlertListMend::kLeave);
    UnlockedPartDone();
    held.lock();
    if (got == ListsRead::kFailed) return false;
    if (got == ListsRead::kCutTail) break;
    if (versions.Current()) return true;
  }
  return read(AlertListMend::kMend) == ListsRead::kDone;
}

// A list's new contents written ahead of the hold that puts them in place (ReplaceAhead), so that
// DataLock is held for a rename, not for writing and flushing tens of megabytes.
struct ListAhead {
  platform::ReplaceAhead file;
  bool written = false;

  void Write(const std::u16string& path, const void* data, size_t size) {
    uint32_t error = 0;
    const int rc =
        RecordFileWriteAhead(PathArg(path), data, static_cast<uint32_t>(size), file, &error);
    written = DataWriteChecked(rc, error, path);
  }

  // Puts the contents in place while `version` is current. False when they were not (logged).
  bool Commit(const std::u16string& path, const ListVersion& version) {
    if (!written) return false;
    uint32_t error = 0;
    bool committed = false;
    const int rc = RecordFileCommitAhead(
        file, [&version] { return version.Current(); }, &committed, &error);
    if (!DataWriteChecked(rc, error, path)) return false;
    if (!committed) {
      EngineLogWrite(
          kLogWarning, kFunctionNumber,
          u" " + path + u" changed while the history deletion wrote it: it is left as it is",
          u"0005", kFunctionName);
    }
    return committed;
  }
};

// What the expiry changes, worked out from the lists as read, with their new contents written
// ahead.
struct ExpiryPlan {
  ListVersions versions;
  std::vector<DeviceListRecord> kept;  // the device list's records that stay
  std::vector<DeleteHistoryRecord> removals;
  std::vector<StoredDeviceKey> gone;  // the MACs of which no record stays in the device list
  AlertListState alertState = AlertListState::kNone;
  std::vector<uint8_t> alertBytes;            // kRead: the alert records that stay
  std::vector<StoredDeviceKey> alertDropped;  // the MACs of the alert records taken out
  ListAhead deviceList;                       // `kept`, when any stays
  ListAhead alertList;                        // `alertBytes`, when any was taken out and any stays
};

ListsRead ExpiryPlanMake(uint32_t now, int days, AlertListMend mend, ExpiryPlan& plan) {
  plan.versions.Take();
  std::vector<DeviceListRecord> records;
  if (!DeviceListLoad(records)) return ListsRead::kFailed;
  const uint64_t age = static_cast<uint64_t>(days) * kDaySeconds;
  plan.kept.clear();
  plan.removals.clear();
  for (const DeviceListRecord& record : records) {
    if (record.lastAlive + age < now) {
      plan.removals.push_back(RemovalRecord(record, now));
    } else {
      plan.kept.push_back(record);
    }
  }
  if (plan.removals.empty()) return ListsRead::kDone;
  records = std::vector<DeviceListRecord>();
  plan.gone = GoneMacs(plan.removals, plan.kept);
  plan.alertState = AlertListReadBytes(plan.alertBytes, kAlertListMinBytes, mend);
  if (plan.alertState == AlertListState::kCutTail) return ListsRead::kCutTail;
  plan.alertDropped.clear();
  if (plan.alertState == AlertListState::kRead) {
    plan.alertDropped = AlertRecordsDrop(plan.alertBytes, MacIndex(plan.gone));
  }
  if (!plan.kept.empty()) {
    plan.deviceList.Write(DeviceListPath(), plan.kept.data(),
                          plan.kept.size() * sizeof(DeviceListRecord));
  }
  if (!plan.alertDropped.empty() && !plan.alertBytes.empty()) {
    plan.alertList.Write(AlertListPath(), plan.alertBytes.data(), plan.alertBytes.size());
  }
  return ListsRead::kDone;
}

// Puts what the plan worked out in place, holding DataLock. The device list goes first: a device
// whose list could not be rewritten keeps its files and is not recorded as removed, so the next run
// finds it again as it was. The removals' record and the alert list follow in the same hold, so
// that no search sees the lists disagree. A MAC that the alert list may still hold (it cannot be
// read, or its rewrite failed) keeps its files: `gone` loses it. False when nothing was written.
bool ExpiryCommit(ExpiryPlan& plan, int days) {
  const bool listWritten = plan.kept.empty()
                               ? DeviceListSave(plan.kept) == kLibSuccess
                               : plan.deviceList.Commit(DeviceListPath(), plan.versions.deviceList);
  if (!listWritten) return false;
  RemovalsAppend(plan.removals);
  std::u16string filesKept;
  if (plan.alertState == AlertListState::kRefused) {
    plan.gone.clear();
    filesKept = u"; their files stay in Devs while alert_dev.List cannot be read";
  } else if (!plan.alertDropped.empty()) {
    const bool alertsWritten =
        plan.alertBytes.empty() ? AlertListWriteBytes(plan.alertBytes)
                                : plan.alertList.Commit(AlertListPath(), plan.versions.alertList);
    if (!alertsWritten) {
      const StoredDeviceIndex alerted = MacIndex(plan.alertDropped);
      std::erase_if(plan.gone,
                    [&alerted](const StoredDeviceKey& key) { return alerted.HoldsMac(key.mac); });
    }
  }
  EngineLogWrite(kLogStatus, kFunctionNumber,
                 FormatWindows(u" %d devices expired after %d days",
                               static_cast<int>(plan.removals.size()), days) +
                     filesKept,
                 u"0001", kFunctionName);
  return true;
}

// Reads the MACs that each list holds, an alert list cut short mended only with kMend.
ListsRead StoredMacsRead(StoredDeviceIndex& listed, StoredDeviceIndex& alerted,
                         AlertListMend mend) {
  std::vector<DeviceListRecord> records;
  if (!DeviceListLoad(records)) return ListsRead::kFailed;
  listed = StoredDeviceIndex::OfRecords(records);
  records = std::vector<DeviceListRecord>();
  std::vector<uint8_t> bytes;
  switch (AlertListReadBytes(bytes, kAlertListMinBytes, mend)) {
    case AlertListState::kRefused:
      return ListsRead::kFailed;
    case AlertListState::kCutTail:
      return ListsRead::kCutTail;
    default:
      alerted = MacIndex(AlertMacs(bytes));
      return ListsRead::kDone;
  }
}

// After DataLock was let go and a list changed: a gone MAC that a search stored again in either
// list since keeps its files. False when a list cannot be read, so that it is unknown which MACs
// are stored again.
bool StoredAgainKeep(std::unique_lock<std::mutex>& held, ListVersions& versions,
                     std::vector<StoredDeviceKey>& gone) {
  StoredDeviceIndex listed, alerted;
  const bool read = ListsReadBesideTheLock(held, versions, [&](AlertListMend mend) {
    versions.Take();
    return StoredMacsRead(listed, alerted, mend);
  });
  if (!read) return false;
  std::erase_if(gone, [&](const StoredDeviceKey& key) {
    return listed.HoldsMac(key.mac) || alerted.HoldsMac(key.mac);
  });
  return true;
}

// The gone MACs' files in Devs: found by one read of the folder without DataLock (a device has a
// few of the names a device may have, and most of them none), then deleted through the folder
// held open, never following a name that is a link, in batches between which a search or a port
// switch that waits takes DataLock. `versions` are the lists as the
// expiry left them. Stops early (logged) when the engine stops or a list cannot be read.
void ExpiredFilesDelete(std::unique_lock<std::mutex>& held, ListVersions& versions,
                        std::vector<StoredDeviceKey>& gone) {
  if (gone.empty()) return;
  held.unlock();
  HeldFolder devs;
  std::vector<std::string> names;
  std::vector<std::string> doomed;
  if (devs.Open(Folders.devs) && devs.Names(names))
    doomed = DeviceFilesAmong(names, MacIndex(gone));
  names = std::vector<std::string>();
  UnlockedPartDone();
  held.lock();

  size_t deleted = 0;
  bool letGo = true;  // DataLock was let go since the lists were last looked at
  for (size_t at = 0; at < doomed.size();) {
    const size_t before = gone.size();
    if (EngineIsStopping() ||
        (letGo && !versions.Current() && !StoredAgainKeep(held, versions, gone))) {
      EngineLogWrite(kLogWarning, kFunctionNumber,
                     FormatWindows(u" Files of expired devices left in Devs after %d were deleted "
                                   u"(the engine stops or a device list cannot be read)",
                                   static_cast<int>(deleted)),
                     u"0004", kFunctionName);
      return;
    }
    if (gone.size() != before) {
      const StoredDeviceIndex stillGone = MacIndex(gone);
      const auto storedAgain = [&stillGone](const std::string& name) {
        return DeviceFilesAmong({name}, stillGone).empty();
      };
      doomed.erase(
          std::remove_if(doomed.begin() + static_cast<ptrdiff_t>(at), doomed.end(), storedAgain),
          doomed.end());
      if (at == doomed.size()) break;
    }
    // A batch ends by the time it held DataLock, not by its count (on a loaded machine or a slow
    // disk one deletion may take a hundred times what it takes on a quiet one), and at once when
    // somebody waits for it.
    const auto start = clockNow();
    do {
      if (devs.Delete(doomed[at])) ++deleted;
      ++at;
    } while (at < doomed.size() && clockNow() - start < kHistoryDeleteHold && !DataLockWanted());
    if (batchHook != nullptr) batchHook(deleted);
    letGo = DataLockLetWaitersIn(held);
  }
}

}  // namespace

void DevicesExpire(std::unique_lock<std::mutex>& held, uint32_t now, int days) {
  std::vector<StoredDeviceKey> gone;
  ListVersions versions;
  {
    ExpiryPlan plan;
    const bool read = ListsReadBesideTheLock(held, plan.versions, [&](AlertListMend mend) {
      return ExpiryPlanMake(now, days, mend, plan);
    });
    if (!read || plan.removals.empty() || EngineIsStopping() || !ExpiryCommit(plan, days)) return;
    gone = std::move(plan.gone);
  }
  versions.Take();
  ExpiredFilesDelete(held, versions, gone);
}

void SetHistoryDeleteBatchHookForTest(void (*hook)(size_t deleted)) { batchHook = hook; }

void SetHistoryDeleteUnlockedHookForTest(void (*hook)()) { unlockedHook = hook; }

void SetHistoryDeleteClockForTest(std::chrono::steady_clock::time_point (*now)()) {
  clockNow = now != nullptr ? now : &std::chrono::steady_clock::now;
}

}  // namespace kestrin
