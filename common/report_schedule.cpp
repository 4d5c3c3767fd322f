#include "common/report_schedule.h"

#include <cstring>

#include "common/lib_error.h"
#include "common/settings_files.h"

namespace kestrin {

int ReportScheduleRead(const PathArg& path, ReportScheduleRecord& record, uint32_t* errOut) {
  std::memset(&record, 0, sizeof record);
  uint32_t got = 0;
  const int rc = SettingsFileReadPrefix(path, &record, sizeof record, &got, errOut);
  if (rc == kLibOpenFileNotFound) return kLibSuccess;
  if (rc != kLibSuccess) std::memset(&record, 0, sizeof record);
  return rc;
}

int ReportScheduleWrite(const PathArg& path, const ReportScheduleRecord& record, uint32_t* errOut) {
  return SettingsFileWriteWhole(path, &record, sizeof record, errOut);
}

}  // namespace kestrin
