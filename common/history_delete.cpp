#include "common/history_delete.h"

#include <cstring>

#include "common/number_text.h"
#include "common/record_file.h"
#include "common/settings_files.h"

namespace kestrin {

HistoryDeleteRecord HistoryDeleteDefaults() {
  HistoryDeleteRecord record;
  char* bytes = reinterpret_cast<char*>(&record);
  std::memset(bytes, ' ', sizeof record);
  std::memcpy(bytes, "200104", 6);
  std::memset(bytes + 6, '0', 14);
  std::memcpy(bytes + 20, "0090", 4);
  return record;
}

int HistoryDeleteExpiryDays(const HistoryDeleteRecord& record) {
  const char* bytes = reinterpret_cast<const char*>(&record);
  if (bytes[kHistoryExpiryFlagAt] != '1') return 0;
  const int days = ParseDecimalA(bytes + kHistoryExpiryDaysAt, 3);
  return days > 0 ? days : 0;
}

int HistoryDeleteRead(const PathArg& path, HistoryDeleteRecord& record, uint32_t* errOut) {
  HistoryDeleteRecord read;
  const int rc = RecordFileRead(path, sizeof read, 1, &read, sizeof read, errOut);
  if (rc == kLibSuccess) record = read;
  return rc;
}

int HistoryDeleteWrite(const PathArg& path, const HistoryDeleteRecord& record, uint32_t* errOut) {
  return SettingsFileWriteWhole(path, &record, sizeof record, errOut);
}

int HistoryDeleteEnsureDefaults(const PathArg& path, uint32_t* errOut) {
  HistoryDeleteRecord record;
  const int rc = HistoryDeleteRead(path, record, errOut);
  if (rc == kLibSuccess && record.basis != '\0') return 0;
  if (rc != kLibSuccess && rc != kLibOpenFileNotFound && rc != kLibShortRead) return rc;
  const int written = HistoryDeleteWrite(path, HistoryDeleteDefaults(), errOut);
  return written < 0 ? written : 1;
}

}  // namespace kestrin
