#pragma once
// The report schedule dialog's core: when the engine writes its device report (never, daily,
// daily at a morning and an afternoon hour, or weekly), what it holds, and the next report time
// computed on confirmation; kept in report_post.env (common/report_schedule.h).

#include "common/path_arg.h"
#include "common/report_schedule.h"
#include "common/stamp.h"
#include "manager/dialogs/dialog_form.h"

namespace kestrin {

enum ReportScheduleControl : int {
  kReportMode = 1101,  // list: "レポート出力無効", "毎日", "毎日（午前/午後）", "毎週"
  kReportNoHolidays = 1102,  // box: no report on holidays
  kReportFirst = 1103,       // list: the hour, the morning hour or the weekday
  kReportSecond = 1104,      // list: the afternoon hour or the weekly hour
  kReportContents = 1105,    // list: what the report holds
  kReportFirstLabel = 561,
  kReportSecondLabel = 562,
  kReportContentsLabel = 563,
};

inline constexpr uint8_t kReportNone = 0;
inline constexpr uint8_t kReportDaily = 1;
inline constexpr uint8_t kReportTwiceDaily = 2;
inline constexpr uint8_t kReportWeekly = 3;

struct ReportScheduleForm {
  ReportScheduleRecord record{};
};

// Reads the file into a zeroed record (missing: all zero, no report).
void ReportScheduleLoad(const PathArg& path, ReportScheduleForm& form);

// Fills the controls for the record's mode: the entries and selections of the lists, the labels,
// what is greyed; mode 0 also presets its bytes in the record.
void ReportScheduleFill(ReportScheduleForm& form, DialogValues& values, ControlStates& states);

// A choice of the mode list that differs from the record's mode: the new mode's presets, then a
// refill. Returns whether the mode changed.
bool ReportScheduleModeChange(ReportScheduleForm& form, DialogValues& values,
                              ControlStates& states);

// Stores the controls and the next report time after `now` into form.record.
void ReportScheduleApply(ReportScheduleForm& form, const DialogValues& values,
                         const StampRecordW& now);

int ReportScheduleSave(const PathArg& path, const ReportScheduleForm& form, uint32_t* errOut);

}  // namespace kestrin
