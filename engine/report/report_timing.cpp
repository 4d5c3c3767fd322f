#include "engine/report/report_timing.h"

#include <algorithm>
#include <cstring>

#include "common/file_io.h"
#include "common/file_open.h"
#include "common/lib_error.h"
#include "common/path_arg.h"
#include "common/stamp.h"
#include "engine/core/timer_schedule.h"

namespace kestrin {
namespace {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kHour = 3600;
// 2000-01-01 was a Saturday.
constexpr int kFirstDayOfWeek = 6;

uint32_t DayStart(uint32_t seconds) { return seconds - seconds % kDay; }
uint32_t Hour(uint8_t value) { return std::min<uint32_t>(value, 23); }

// The settings of the administrator's dialog (everything before the next-report time).
bool SameSettings(const ReportScheduleRecord& a, const ReportScheduleRecord& b) {
  return std::memcmp(&a, &b, offsetof(ReportScheduleRecord, nextReportAt)) == 0;
}

// The settings and the next-report time: the dialog writes both, the engine only the time.
bool SameSchedule(const ReportScheduleRecord& a, const ReportScheduleRecord& b) {
  return SameSettings(a, b) && a.nextReportAt == b.nextReportAt;
}

}  // namespace

int ReportDayOfWeek(uint32_t seconds) {
  return static_cast<int>((kFirstDayOfWeek + seconds / kDay) % 7);
}

uint32_t ReportNextTime(const ReportScheduleRecord& schedule, uint32_t now) {
  const uint32_t today = DayStart(now);
  switch (schedule.mode) {
    case 1:
      return today + kDay + Hour(schedule.hourOrWeekday) * kHour;
    case 2: {
      const uint32_t afternoon = Hour(static_cast<uint8_t>(schedule.secondHour + 12));
      if (afternoon > (now - today) / kHour) return today + afternoon * kHour;
      return today + kDay + Hour(schedule.hourOrWeekday) * kHour;
    }
    case 3:
      return today + 7 * kDay + Hour(schedule.secondHour) * kHour;
    default:
      return schedule.nextReportAt;
  }
}

uint32_t ReportDueTime(const ReportScheduleRecord& schedule, uint32_t now) {
  // The farthest ahead that the engine or the administrator's dialog puts a report: the next day
  // (or the next week) at an hour, counted from the start of today.
  const uint32_t period = schedule.mode == 3 ? 7 * kDay : kDay;
  const uint32_t farthest = period + kDay;
  const uint32_t next = schedule.nextReportAt;
  if (schedule.mode < 1 || schedule.mode > 3 || next <= now || next - now <= farthest) return next;
  return ScheduleBackWithin(next, now, period);
}

bool ReportSkipsDay(const ReportScheduleRecord& schedule, uint32_t now) {
  if ((schedule.mode != 1 && schedule.mode != 2) || schedule.noHolidays == 0) return false;
  const int day = ReportDayOfWeek(now);
  return day == 6 || day == 0;
}

ReportScheduleRecord ReportNextTimeStore(const std::u16string& path,
                                         const ReportScheduleRecord& used, uint32_t next) {
  ReportScheduleRecord updated = used;
  updated.nextReportAt = next;

  // The writers' lock keeps the manager's replace out from the reread to the write.
  UniqueFd fd;
  uint32_t error = 0;
  if (FileOpenRetry(PathArg(path), fd, platform::kGenericRead | platform::kGenericWrite,
                    platform::kFileShareRead, platform::kOpenExisting, &error, true, 3) < 0) {
    return updated;
  }
  uint32_t size = 0;
  if (FileGetSize(fd.Get(), &size, &error) != kLibSuccess) return updated;
  ReportScheduleRecord onDisk{};
  uint32_t got = 0;
  const uint32_t want = std::min<uint32_t>(size, sizeof onDisk);
  if (FileSeek(fd.Get(), 0, 0, &error) != kLibSuccess ||
      FileReadExact(fd.Get(), &onDisk, want, &got, &error) != kLibSuccess) {
    return updated;
  }
  if (!SameSchedule(onDisk, used)) return onDisk;
  // A file too short to hold the time is left alone; the time lives on in memory.
  if (size < offsetof(ReportScheduleRecord, keptAsRead20)) return updated;
  uint32_t written = 0;
  if (FileSeek(fd.Get(), offsetof(ReportScheduleRecord, nextReportAt), 0, &error) == kLibSuccess) {
    FileWriteExact(fd.Get(), &next, sizeof next, &written, &error);
  }
  return updated;
}

ReportClock ReportSystemClock() {
  return {[] { return StampNowSeconds(); }, [] { return std::chrono::steady_clock::now(); }};
}

bool ReportScheduleTurn(ReportScheduleState& state, const std::u16string& path,
                        const ReportClock& clock, const ReportRun& report) {
  const auto steady = clock.steadyNow();
  if (!state.started) {
    state.started = true;
    state.nextRead = steady + kReportRereadInterval;
  }
  if (steady >= state.nextRead) {
    state.nextRead = steady + kReportRereadInterval;
    ReportScheduleRecord read{};
    uint32_t error = 0;
    // A file that cannot be read leaves the last schedule in use.
    if (ReportScheduleRead(PathArg(path), read, &error) == kLibSuccess) {
      const bool stale = state.reported && SameSettings(read, state.schedule) &&
                         read.nextReportAt == state.lastDue;
      if (!stale) state.schedule = read;
    }
  }

  const uint32_t now = clock.wallSeconds();
  if (state.schedule.mode == 0) return false;
  // A clock set back: the moved time is stored at once, so that a report that cannot run at it
  // is not moved on again a turn later.
  if (const uint32_t due = ReportDueTime(state.schedule, now); due != state.schedule.nextReportAt) {
    state.schedule = ReportNextTimeStore(path, state.schedule, due);
  }
  if (state.schedule.mode == 0 || now < state.schedule.nextReportAt) return false;
  if (steady < state.retryAt) return false;
  switch (report(now, state.schedule)) {
    case ReportOutcome::kDone:
      break;
    case ReportOutcome::kNotYet:
      return false;
    case ReportOutcome::kUnderWay:
      if (state.underWaySince == 0) state.underWaySince = now;
      return false;
    case ReportOutcome::kFailed:
      state.underWaySince = 0;
      state.retryAt = steady + kReportRetryInterval;
      return false;
  }
  // A report that took some turns is counted from when it started, so that a mail that was sent
  // just before midnight does not push the next report a day further; unless the administrator
  // saved a later time meanwhile.
  const uint32_t ran =
      state.underWaySince != 0 && state.underWaySince >= state.schedule.nextReportAt
          ? state.underWaySince
          : now;
  state.underWaySince = 0;
  state.retryAt = {};
  state.lastDue = state.schedule.nextReportAt;
  state.reported = true;
  state.schedule = ReportNextTimeStore(path, state.schedule, ReportNextTime(state.schedule, ran));
  return true;
}

}  // namespace kestrin
