#include "engine/store/history_delete.h"

#include <algorithm>
#include <cstring>
#include <mutex>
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
#include "common/win_format.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "engine/core/log.h"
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

// The alert records of the removed devices go too, found by their MAC. The removed MACs are sorted
// once and each record looked up among them: comparing every pair would take a time that grows with
// the product of the two lists, under DataLock.
void AlertListExpire(const std::vector<DeleteHistoryRecord>& removals) {
  std::vector<AlertRecord> records;
  if (AlertListRead(records, kAlertListMinBytes) != AlertListState::kRead || records.empty()) {
    return;
  }
  std::vector<uint64_t> removedMacs;
  removedMacs.reserve(removals.size());
  for (const DeleteHistoryRecord& removal : removals) {
    removedMacs.push_back(StoredMacKey(removal.mac));
  }
  std::sort(removedMacs.begin(), removedMacs.end());
  const auto removed = [&removedMacs](const AlertRecord& record) {
    return std::binary_search(removedMacs.begin(), removedMacs.end(),
                              StoredMacKey(record.head.mac));
  };
  const size_t before = records.size();
  std::erase_if(records, removed);
  if (records.size() != before) AlertListWrite(records);
}

void DevicesExpire(uint32_t now, int days) {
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

  // The list goes first: a device whose list could not be rewritten keeps its files and is not
  // recorded as removed, so the next run finds it again as it was.
  if (DeviceListSave(kept) != kLibSuccess) return;
  for (const DeleteHistoryRecord& removal : removals) DeviceFilesDelete(removal.mac);
  RemovalsAppend(removals);
  AlertListExpire(removals);
  EngineLogWrite(
      kLogStatus, kFunctionNumber,
      FormatWindows(u" %d devices expired after %d days", static_cast<int>(removals.size()), days),
      u"0001", kFunctionName);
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

void HistoryDeleteAt(uint32_t now) {
  std::lock_guard<std::mutex> guard(DataLock);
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
  if (days > 0) DevicesExpire(now, days);
}

void HistoryDelete() { HistoryDeleteAt(StampNowSeconds()); }

}  // namespace kestrin
