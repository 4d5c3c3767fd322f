#pragma once
// When the scheduled device report runs. The schedule lives in report_post.env
// (ReportScheduleRecord, common/report_schedule.h), which the manager's report dialog rewrites
// whenever the administrator saves it; the engine rereads it once a minute and, after each
// report, changes only its next-report time.
//
// Two clocks: the schedule's times are local wall-clock seconds since 2000 (they follow a clock
// set back or forward), while the minute between two reads is counted on the steady clock, so a
// clock change never stops or races the rereading. Both clocks can be replaced by tests.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "common/report_schedule.h"

namespace kestrin {

// The time between two reads of report_post.env; the first read comes one interval after the
// worker's start.
inline constexpr std::chrono::seconds kReportRereadInterval{60};

// Day of the week of a time in seconds since 2000-01-01 (a Saturday): 0 Sunday .. 6 Saturday.
int ReportDayOfWeek(uint32_t seconds);

// The next report time after a report at `now`: mode 1 the next day at the first hour; mode 2
// today at the second hour + 12 when that hour is still ahead, else the next day at the first
// hour; mode 3 seven days later at the hour of byte 5 (minutes and seconds 0). Any other mode
// keeps the record's time.
uint32_t ReportNextTime(const ReportScheduleRecord& schedule, uint32_t now);

// When the report is due: the schedule's next time, unless the wall clock was set back so far
// behind it that no schedule could have put it there; then it is moved back by whole days (by
// whole weeks for the weekly report), keeping its hour and weekday, to the first such time not
// earlier than now. Waiting for the clock to catch up would stop the report for as long as it was
// set back. ReportScheduleTurn stores the moved time.
uint32_t ReportDueTime(const ReportScheduleRecord& schedule, uint32_t now);

// Whether a report due at `now` sends nothing: modes 1 and 2 with the holiday byte set, on a
// Saturday or a Sunday.
bool ReportSkipsDay(const ReportScheduleRecord& schedule, uint32_t now);

// Stores the next report time in report_post.env: with the file's writers' lock held, rereads the
// record and, when it is still the one the report ran on (the administrator saved nothing
// meanwhile), writes only its next-report time in place. Returns the record in effect afterwards:
// the file's when it changed meanwhile, else `used` with the new time (also when the file is gone
// or cannot be written, so that a report is never repeated for want of a write).
ReportScheduleRecord ReportNextTimeStore(const std::u16string& path,
                                         const ReportScheduleRecord& used, uint32_t next);

// The clocks and the work of the schedule; tests replace them.
struct ReportClock {
  std::function<uint32_t()> wallSeconds;  // local time, seconds since 2000
  std::function<std::chrono::steady_clock::time_point()> steadyNow;
};
ReportClock ReportSystemClock();

// How long a report that failed (a CSV that could not be written, a mail that did not go out)
// waits before it is tried again; it stays due meanwhile. A mail server down for hours thus costs
// a try every ten minutes, not one at every turn.
inline constexpr std::chrono::minutes kReportRetryInterval{10};

// What a report run says: done (the next time is stored), not yet (the data is busy: tried again
// at the next turn), under way (its mail is still with the mailer: asked again at the next turn,
// and once done its next time is counted from the turn it started), or failed (tried again after
// kReportRetryInterval).
enum class ReportOutcome { kDone, kNotYet, kUnderWay, kFailed };

// The schedule as the report worker keeps it between its turns.
struct ReportScheduleState {
  ReportScheduleRecord schedule{};  // in use; all zero (no report) until the first read
  bool started = false;
  std::chrono::steady_clock::time_point nextRead{};
  // The due time of the last report run: a reread that still finds it (the new time could not be
  // stored) does not bring the report back.
  uint32_t lastDue = 0;
  bool reported = false;
  // After a failed report: no new try before this time.
  std::chrono::steady_clock::time_point retryAt{};
  // The wall time of the turn that started the report under way; 0 when none is.
  uint32_t underWaySince = 0;
};

// One turn: reread report_post.env (at `path`) when a minute has passed, and when the schedule's
// mode is not 0 and its time has come, run `report` (with the time now and the schedule) and,
// once it is done, store the next time. A report that cannot run yet or is under way is asked
// again at the next turn; one that failed stays due and is tried again after
// kReportRetryInterval, so that a report is never counted as sent when it was not. Returns true
// when a report was done.
using ReportRun = std::function<ReportOutcome(uint32_t now, const ReportScheduleRecord& schedule)>;
bool ReportScheduleTurn(ReportScheduleState& state, const std::u16string& path,
                        const ReportClock& clock, const ReportRun& report);

}  // namespace kestrin
