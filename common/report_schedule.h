#pragma once
// report_post.env in the installation folder: the schedule of the engine's device report.

#include <cstddef>
#include <cstdint>

#include "common/path_arg.h"

namespace kestrin {

#pragma pack(push, 1)
struct ReportScheduleRecord {
  uint8_t mode;           // 0 no report, 1 daily, 2 daily at a morning and an afternoon hour,
                          // 3 weekly
  uint8_t shownModeZero;  // set to 1 whenever the dialog shows mode 0
  uint8_t noHolidays;     // 1: no report on holidays (modes 1 and 2)
  uint8_t keptAsRead3;
  uint8_t hourOrWeekday;    // mode 1 hour 1..23; mode 2 morning hour 1..11; mode 3 weekday 1..5
  uint8_t secondHour;       // mode 2 afternoon hour minus 12; mode 3 hour 1..23
  uint8_t contents;         // 1 all devices, 2 that and one list per hub, 3 one list per hub
  uint8_t clearedModeZero;  // set to 0 whenever the dialog shows mode 0
  uint8_t keptAsRead8[8];
  uint32_t nextReportAt;  // seconds since 2000
  uint8_t keptAsRead20[260];
};
#pragma pack(pop)

static_assert(sizeof(ReportScheduleRecord) == 280);
static_assert(offsetof(ReportScheduleRecord, hourOrWeekday) == 4);
static_assert(offsetof(ReportScheduleRecord, contents) == 6);
static_assert(offsetof(ReportScheduleRecord, clearedModeZero) == 7);
static_assert(offsetof(ReportScheduleRecord, nextReportAt) == 16);
static_assert(offsetof(ReportScheduleRecord, keptAsRead20) == 20);

// Reads the file; a missing file reads as all zeros (no report) and gives 0, a shorter file
// leaves the rest zero. Any other failure gives its negative code with the record all zero.
int ReportScheduleRead(const PathArg& path, ReportScheduleRecord& record, uint32_t* errOut);

// Writes the record as the whole file.
int ReportScheduleWrite(const PathArg& path, const ReportScheduleRecord& record, uint32_t* errOut);

}  // namespace kestrin
