#include "manager/dialogs/report_schedule_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kestrin {
namespace {

std::vector<std::u16string> Hours(int first, int last) {
  std::vector<std::u16string> hours;
  for (int hour = first; hour <= last; ++hour) {
    char text[3];
    std::snprintf(text, sizeof text, "%02d", hour);
    hours.push_back(std::u16string(text, text + 2) + u"時");
  }
  return hours;
}

// A list's selection as a record byte; a list without one counts as its first entry.
uint8_t Index(const DialogValues& values, int control) {
  const int choice = values.Choice(control);
  return static_cast<uint8_t>(choice < 0 ? 0 : choice);
}

// `day` at hour:00:00, plus `days`.
StampRecordW At(const StampRecordW& day, int hour, int days) {
  StampRecordW moment = day;
  moment.hour = static_cast<uint16_t>(hour);
  moment.minute = 0;
  moment.second = 0;
  StampNormalizeW(kStampTextFromFields, &moment);
  if (days != 0) StampAddW(kStampDays, days, &moment);
  return moment;
}

}  // namespace

void ReportScheduleLoad(const PathArg& path, ReportScheduleForm& form) {
  uint32_t error = 0;
  ReportScheduleRead(path, form.record, &error);
}

void ReportScheduleFill(ReportScheduleForm& form, DialogValues& values, ControlStates& states) {
  ReportScheduleRecord& record = form.record;
  states.lists[kReportMode] = {u"レポート出力無効", u"毎日", u"毎日（午前/午後）", u"毎週"};
  states.lists[kReportContents] = {u"全検知デバイスの一覧",
                                   u"全検知デバイスの一覧 + スイッチングハブ別の一覧",
                                   u"スイッチングハブ別の一覧"};
  SetEnabled(states,
             {kReportFirstLabel, kReportSecondLabel, kReportContentsLabel, kReportNoHolidays,
              kReportFirst, kReportSecond, kReportContents},
             true);
  values.checks[kReportNoHolidays] = false;
  values.choices[kReportFirst] = -1;
  values.choices[kReportSecond] = -1;
  switch (record.mode) {
    case kReportDaily:
      states.labels[kReportFirstLabel] = u"出力時間(&T)";
      states.labels[kReportSecondLabel] = u"出力時間(&R)";
      states.lists[kReportFirst] = Hours(1, 23);
      states.lists[kReportSecond] = {};
      values.choices[kReportFirst] = record.hourOrWeekday - 1;
      values.checks[kReportNoHolidays] = record.noHolidays != 0;
      SetEnabled(states, {kReportSecondLabel, kReportSecond}, false);
      break;
    case kReportTwiceDaily:
      states.labels[kReportFirstLabel] = u"午前出力(&T)";
      states.labels[kReportSecondLabel] = u"午後出力(&R)";
      states.lists[kReportFirst] = Hours(1, 11);
      states.lists[kReportSecond] = Hours(0, 11);
      values.choices[kReportFirst] = record.hourOrWeekday - 1;
      values.choices[kReportSecond] = record.secondHour;
      values.checks[kReportNoHolidays] = record.noHolidays != 0;
      break;
    case kReportWeekly:
      states.labels[kReportFirstLabel] = u"出力曜日(&T)";
      states.labels[kReportSecondLabel] = u"出力時間(&R)";
      states.lists[kReportFirst] = {u"月曜", u"火曜", u"水曜", u"木曜", u"金曜"};
      states.lists[kReportSecond] = Hours(1, 23);
      values.choices[kReportFirst] = record.hourOrWeekday - 1;
      values.choices[kReportSecond] = record.secondHour - 1;
      SetEnabled(states, {kReportNoHolidays}, false);
      break;
    default:
      states.labels[kReportFirstLabel] = u"出力時間１(&T)";
      states.labels[kReportSecondLabel] = u"出力時間２(&R)";
      states.lists[kReportFirst] = {};
      states.lists[kReportSecond] = {};
      SetEnabled(states,
                 {kReportFirstLabel, kReportSecondLabel, kReportContentsLabel, kReportNoHolidays,
                  kReportFirst, kReportSecond, kReportContents},
                 false);
      record.shownModeZero = 1;
      record.noHolidays = 1;
      record.hourOrWeekday = 9;
      record.secondHour = 5;
      record.contents = 1;
      record.clearedModeZero = 0;
      break;
  }
  // A byte outside its list shows no selection rather than a wrong one.
  for (int control : {kReportFirst, kReportSecond}) {
    const int size = static_cast<int>(states.lists[control].size());
    if (values.choices[control] >= size) values.choices[control] = -1;
  }
  values.choices[kReportMode] = record.mode <= kReportWeekly ? record.mode : -1;
  values.choices[kReportContents] =
      record.contents >= 1 && record.contents <= 3 ? record.contents - 1 : -1;
}

bool ReportScheduleModeChange(ReportScheduleForm& form, DialogValues& values,
                              ControlStates& states) {
  const int chosen = values.Choice(kReportMode);
  if (chosen < 0 || chosen > kReportWeekly || chosen == form.record.mode) return false;
  ReportScheduleRecord& record = form.record;
  record.mode = static_cast<uint8_t>(chosen);
  if (chosen == kReportDaily || chosen == kReportTwiceDaily) {
    record.hourOrWeekday = 9;
    record.secondHour = 5;
    record.noHolidays = 1;
  } else if (chosen == kReportWeekly) {
    record.hourOrWeekday = 1;
    record.secondHour = 9;
    record.noHolidays = 0;
  }
  ReportScheduleFill(form, values, states);
  return true;
}

void ReportScheduleApply(ReportScheduleForm& form, const DialogValues& values,
                         const StampRecordW& now) {
  ReportScheduleRecord& record = form.record;
  record.noHolidays = 0;
  record.mode = Index(values, kReportMode);
  if (record.mode > kReportWeekly) record.mode = kReportNone;
  // Without a report the two hour lists are empty: their bytes keep what the dialog preset.
  if (record.mode != kReportNone) {
    record.hourOrWeekday = Index(values, kReportFirst);
    record.secondHour = Index(values, kReportSecond);
  }
  record.contents = static_cast<uint8_t>(Index(values, kReportContents) + 1);

  StampRecordW next = now;
  const int hourNow = now.hour;
  switch (record.mode) {
    case kReportDaily: {
      const int hour = record.hourOrWeekday + 1;
      next = At(now, hour, hour > hourNow ? 0 : 1);
      record.hourOrWeekday = static_cast<uint8_t>(hour);
      break;
    }
    case kReportTwiceDaily: {
      const int morning = record.hourOrWeekday + 1;
      const int afternoon = record.secondHour + 12;
      if (morning > hourNow) {
        next = At(now, morning, 0);
      } else if (afternoon > hourNow) {
        next = At(now, afternoon, 0);
      } else {
        next = At(now, morning, 1);
      }
      record.hourOrWeekday = static_cast<uint8_t>(morning);
      break;
    }
    case kReportWeekly: {
      const int weekday = record.hourOrWeekday + 1;  // 1 Monday .. 5 Friday
      const int hour = record.secondHour + 1;
      int days = (weekday - now.dayOfWeek + 7) % 7;
      if (days == 0 && hour <= hourNow) days = 7;
      next = At(now, hour, days);
      record.hourOrWeekday = static_cast<uint8_t>(weekday);
      record.secondHour = static_cast<uint8_t>(hour);
      break;
    }
    default:
      break;
  }
  record.noHolidays = values.Checked(kReportNoHolidays) ? 1 : 0;
  record.nextReportAt = StampToSecondsW(next.text, kStampBaseYear);
}

int ReportScheduleSave(const PathArg& path, const ReportScheduleForm& form, uint32_t* errOut) {
  return ReportScheduleWrite(path, form.record, errOut);
}

}  // namespace kestrin
