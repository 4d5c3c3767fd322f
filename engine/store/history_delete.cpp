#include "engine/store/history_delete.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <span>
#include <string>

#include "common/device_list_record.h"
#include "common/history_delete.h"
#include "common/lib_error.h"
#include "common/number_text.h"
#include "common/record_file.h"
#include "common/registry.h"
#include "common/scan_log_record.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "common/stored_data.h"
#include "common/stored_device_index.h"
#include "common/win_format.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/store/alert_list_file.h"
#include "engine/store/device_fields.h"
#include "engine/store/device_files_delete.h"
#include "engine/store/stored_files.h"

namespace kestrin {
namespace {

constexpr char16_t kFunctionNumber[] = u"1302";
constexpr char16_t kFunctionName[] = u"HistoryDelete";
constexpr uint64_t kDaySeconds = 86400;

void FirstMonths(std::vector<ScanMonth>& months, int year, int last) {
  for (int month = 1; month <= std::min(last, 12); ++month) {
    months.push_back({ScanYearSlot(year), month});
  }
}

// The slots of five years are reused: the slot of four years back is next year's, so it is
// always emptied before next year begins. A retention of three years or more keeps every other
// slot; five slots cannot keep more.
std::vector<ScanMonth> YearsBasis(int period, int deletionMonth, int year, int month) {
  std::vector<ScanMonth> months;
  if (month < deletionMonth - 1 || month > deletionMonth + 1) return months;
  const int keptYears = std::min(period, 3);
  for (int back = 4; back > keptYears; --back) FirstMonths(months, year - back, 12);
  return months;
}

// The oldest month kept lies `period` (+1) months back. Four and three years back always go.
std::vector<ScanMonth> MonthsBasis(int period, int year, int month) {
  std::vector<ScanMonth> months;
  FirstMonths(months, year - 4, 12);
  FirstMonths(months, year - 3, 12);
  if (period <= month) {
    FirstMonths(months, year - 2, 12);
    FirstMonths(months, year - 1, 12);
    FirstMonths(months, year, month - period - 2);
    return months;
  }
  const int lastOfLastYear = 11 - period + month;
  if (lastOfLastYear >= 1) {
    FirstMonths(months, year - 2, 12);
    FirstMonths(months, year - 1, lastOfLastYear);
  } else {
    // A period longer than this year and the last reaches two years back: those months stay.
    FirstMonths(months, year - 2, lastOfLastYear + 12);
  }
  return months;
}

void ScanMonthsDelete(const std::vector<ScanMonth>& months) {
  if (months.empty()) return;
  std::vector<std::string> names;
  for (const ScanMonth& m : months) {
    names.push_back(ScanFileName(m.slot, m.month, kScanLogSuffix));
    names.push_back(ScanFileName(m.slot, m.month, kScanReportSuffix));
  }
  NamesDeleteIn(RegistryFolderRead(kValueApplicationLog), names);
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
  if (rc < 0) {
    EngineLogWrite(kLogWarning, kFunctionNumber,
                   FormatWindows(u" delete_hist.list not written (%d, %d)", rc, error), u"0003",
                   kFunctionName);
  }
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

// The alert records of the gone MACs go too, found by their MAC (comparing every pair would take a
// time that grows with the product of the two lists, under DataLock). The others are moved up in
// place, byte for byte: nothing of them changes, so their texts are not read, and a list of 64 MiB
// is not copied into a second one under the lock. Returns false when the list may still hold some
// of them (it cannot be read, or not be written), so that their files stay.
bool AlertListExpire(const StoredDeviceIndex& gone) {
  std::vector<uint8_t> bytes;
  const AlertListState state = AlertListReadBytes(bytes, kAlertListMinBytes);
  if (state == AlertListState::kRefused) return false;
  if (state != AlertListState::kRead) return true;
  size_t kept = 0;
  for (size_t at = 0; at < bytes.size();) {
    DeviceListRecord head{};
    std::memcpy(&head, bytes.data() + at, kAlertHeadBytes);
    if (!gone.HoldsMac(head.mac)) {
      if (kept != at) std::memmove(bytes.data() + kept, bytes.data() + at, head.alertLength);
      kept += head.alertLength;
    }
    at += head.alertLength;
  }
  return kept == bytes.size() || AlertListWriteBytes(std::span(bytes).first(kept));
}

// Reads the MACs that either list holds. False when a list cannot be read.
bool StoredMacsRead(StoredDeviceIndex& listed, StoredDeviceIndex& alerted) {
  std::vector<DeviceListRecord> records;
  if (!DeviceListLoad(records)) return false;
  listed = StoredDeviceIndex::OfRecords(records);
  std::vector<uint8_t> bytes;
  const AlertListState state = AlertListReadBytes(bytes, kAlertListMinBytes);
  if (state == AlertListState::kRefused) return false;
  std::vector<StoredDeviceKey> macs;
  for (size_t at = 0; state == AlertListState::kRead && at < bytes.size();) {
    DeviceListRecord head{};
    std::memcpy(&head, bytes.data() + at, kAlertHeadBytes);
    macs.push_back(StoredDeviceKeyOf(head));
    at += head.alertLength;
  }
  alerted = MacIndex(macs);
  return true;
}

// After a search or a port switch had DataLock between two batches: a gone MAC that a search
// stored again since in either list is no longer gone, and keeps its files. False when a list
// cannot be read, so that it is unknown which MACs are stored again.
bool StoredAgainKeep(std::vector<StoredDeviceKey>& gone) {
  StoredDeviceIndex listed, alerted;
  if (!StoredMacsRead(listed, alerted)) return false;
  std::erase_if(gone, [&](const StoredDeviceKey& key) {
    return listed.HoldsMac(key.mac) || alerted.HoldsMac(key.mac);
  });
  return true;
}

void (*batchHook)(size_t deleted) = nullptr;

// Lets the searches and port switches that wait for DataLock in, then takes it again. False when
// the history deletion is to stop there: the engine stops, or a list that a search may have
// changed cannot be read (it is unknown which devices are stored again).
bool WaitersLetIn(std::unique_lock<std::mutex>& held, std::vector<StoredDeviceKey>& gone) {
  if (!DataLockLetWaitersIn(held)) return true;
  return !EngineIsStopping() && StoredAgainKeep(gone);
}

// The gone MACs' files in Devs: found by one read of the folder (a device has a few of the names a
// device may have, and most of them none), deleted through the folder held open, never following a
// name that is a link, in batches between which a search or a port switch that waits takes
// DataLock. The lists are whole before, so whatever a search in between reads agrees with itself.
// Stops early (logged) when the engine stops.
void ExpiredFilesDelete(std::unique_lock<std::mutex>& held, std::vector<StoredDeviceKey>& gone) {
  size_t deleted = 0;
  const auto stopped = [&deleted] {
    EngineLogWrite(kLogWarning, kFunctionNumber,
                   FormatWindows(u" Files of expired devices left in Devs after %d were deleted "
                                 u"(the engine stops or a device list cannot be read)",
                                 static_cast<int>(deleted)),
                   u"0004", kFunctionName);
  };
  if (!WaitersLetIn(held, gone)) {
    stopped();
    return;
  }
  HeldFolder devs;
  std::vector<std::string> names;
  if (gone.empty() || !devs.Open(Folders.devs) || !devs.Names(names)) return;
  std::vector<std::string> doomed = DeviceFilesAmong(names, MacIndex(gone));
  names = std::vector<std::string>();
  for (size_t at = 0; at < doomed.size();) {
    const size_t before = gone.size();
    if (!WaitersLetIn(held, gone)) {
      stopped();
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
    }
    const size_t end = std::min(at + kHistoryDeleteBatchFiles, doomed.size());
    for (; at < end; ++at) {
      if (devs.Delete(doomed[at])) ++deleted;
    }
    if (batchHook != nullptr) batchHook(deleted);
  }
}

void DevicesExpire(std::unique_lock<std::mutex>& held, uint32_t now, int days) {
  std::vector<DeviceListRecord> records;
  if (!DeviceListLoad(records) || records.empty()) return;
  const uint64_t age = static_cast<uint64_t>(days) * kDaySeconds;
  std::vector<DeviceListRecord> kept;
  std::vector<DeleteHistoryRecord> removals;
  for (const DeviceListRecord& record : records) {
    if (record.lastAlive + age < now) {
      removals.push_back(RemovalRecord(record, now));
    } else {
      kept.push_back(record);
    }
  }
  if (removals.empty()) return;
  records = std::vector<DeviceListRecord>();

  // The list goes first: a device whose list could not be rewritten keeps its files and is not
  // recorded as removed, so the next run finds it again as it was. The removals' record and their
  // alert records follow in the same hold of DataLock, so that no search sees the lists disagree;
  // only the files, the long part, are deleted in batches. A MAC keeps its alert record and its
  // files while a record of it stays in either list.
  if (DeviceListSave(kept) != kLibSuccess) return;
  std::vector<StoredDeviceKey> gone = GoneMacs(removals, kept);
  kept = std::vector<DeviceListRecord>();
  RemovalsAppend(removals);
  if (!AlertListExpire(MacIndex(gone)) && !StoredAgainKeep(gone)) gone.clear();
  EngineLogWrite(
      kLogStatus, kFunctionNumber,
      FormatWindows(u" %d devices expired after %d days", static_cast<int>(removals.size()), days),
      u"0001", kFunctionName);
  ExpiredFilesDelete(held, gone);
}

}  // namespace

std::vector<ScanMonth> HistoryDeleteMonths(char basis, int period, int deletionMonth, int year,
                                           int month) {
  if (basis == '2') {
    if (period < 1 || period > 5) period = 1;
    return YearsBasis(period, deletionMonth, year, month);
  }
  if (basis == '1') {
    if (period < 6 || period > 18) period = 6;
    return MonthsBasis(period, year, month);
  }
  return {};
}

void SetHistoryDeleteBatchHookForTest(void (*hook)(size_t deleted)) { batchHook = hook; }

void HistoryDeleteAt(uint32_t now) {
  std::unique_lock guard(DataLock);
  StampRecordA stamp{};
  if (SecondsToStampA(&stamp, now, kStampBaseYear) != 0 || Folders.install.empty()) return;
  HistoryDeleteRecord settings{};
  uint32_t error = 0;
  const std::u16string path = SettingsFilePath(PathArg(Folders.install), kHistoryDeleteFileName);
  // A missing or short file is no deletion at all, and neither is a first byte of 0.
  if (HistoryDeleteRead(PathArg(path), settings, &error) != 0) return;
  if (settings.basis == '\0') return;

  const int period = ParseDecimalA(settings.period, 2);
  const int deletionMonth = ParseDecimalA(settings.month, 2);
  ScanMonthsDelete(
      HistoryDeleteMonths(settings.basis, period, deletionMonth, stamp.year, stamp.month));

  const int days = HistoryDeleteExpiryDays(settings);
  if (days > 0) DevicesExpire(guard, now, days);
}

void HistoryDelete() { HistoryDeleteAt(StampNowSeconds()); }

}  // namespace kestrin
