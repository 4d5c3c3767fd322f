#include "engine/store/history_delete.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "common/history_delete.h"
#include "common/number_text.h"
#include "common/registry.h"
#include "common/scan_log_record.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "common/stored_data.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "engine/store/device_expiry.h"
#include "engine/store/stored_files.h"

namespace kestrin {
namespace {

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
