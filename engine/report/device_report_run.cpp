#include "engine/report/device_report_run.h"

#include <mutex>

#include "common/stamp.h"
#include "common/win_format.h"
#include "engine/core/locks.h"
#include "engine/report/device_report.h"
#include "engine/report/mail_send.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

constexpr char16_t kMessageMailerFailed[] = u"0004";
constexpr char16_t kMessageMailerStopped[] = u"0005";
constexpr uint32_t kDaySeconds = 86400;

// The time before which a device counts as known in a report: the previous report of this run,
// or, for the first one, one period of the schedule back (a week for weekly reports, else a day).
uint32_t AgeLimit(uint32_t now, uint32_t previousReport, const ReportScheduleRecord& schedule) {
  if (previousReport != 0) return previousReport;
  const uint32_t period = schedule.mode == 3 ? 7 * kDaySeconds : kDaySeconds;
  return now > period ? now - period : 0;
}

}  // namespace

void DeviceReportMailerWatch(DeviceReportRun& run, uint32_t now) {
  if (run.mailer == -1) return;
  // A clock set back counts as no time passed.
  if (now < run.startedAt || now - run.startedAt < kReportMailerLimitSeconds) return;
  // One that ended meanwhile is left to the report's turn, which reads its status.
  if (!MailStop(run.mailer)) return;
  run.mailer = -1;
  run.mailerStopped = true;
  DeviceReportLog(FormatWindows(u" device report not sent: the mailer had not ended after %d "
                                u"minutes and was stopped; the report stays due and is tried "
                                u"again in %d minutes",
                                static_cast<int>(kReportMailerLimitSeconds / 60),
                                static_cast<int>(kReportRetryInterval.count())),
                  kMessageMailerStopped);
}

bool DeviceReportWorkerTurn(ReportScheduleState& state, DeviceReportRun& run,
                            const std::u16string& schedulePath, const ReportClock& clock) {
  const bool done = ReportScheduleTurn(state, schedulePath, clock,
                                       [&run](uint32_t now, const ReportScheduleRecord& schedule) {
                                         return DeviceReportTurn(run, now, schedule);
                                       });
  DeviceReportMailerWatch(run, clock.wallSeconds());
  return done;
}

ReportOutcome DeviceReportTurn(DeviceReportRun& run, uint32_t now,
                               const ReportScheduleRecord& schedule) {
  DeviceReportMailerWatch(run, now);
  if (run.mailerStopped) {
    run.mailerStopped = false;
    // The report it carried did not go out; a report due later than that one is written now.
    if (run.startedAt >= schedule.nextReportAt) return ReportOutcome::kFailed;
  } else if (run.mailer != -1) {
    MailEnd end;
    if (!MailEnded(run.mailer, end)) return ReportOutcome::kUnderWay;
    run.mailer = -1;
    const int status = end.status;
    if (status == 0) {
      run.previousReport = run.startedAt;
    } else {
      DeviceReportLog(u" device report not sent: " + platform::Utf8ToUtf16(end.reason) +
                          FormatWindows(u"; the report stays due and is tried again in %d minutes",
                                        static_cast<int>(kReportRetryInterval.count())),
                      kMessageMailerFailed);
    }
    // The mail of a report due earlier (the schedule was saved anew, or switched off and on, while
    // it was with the mailer) says nothing of the report due now, which is written at once.
    if (run.startedAt >= schedule.nextReportAt) {
      return status == 0 ? ReportOutcome::kDone : ReportOutcome::kFailed;
    }
  }

  // The report reads the device list and the switch table as a finished search left them; while
  // a search holds the lock, the report waits for the next turn.
  std::unique_lock lock(DataLock, std::try_to_lock);
  if (!lock.owns_lock()) return ReportOutcome::kNotYet;
  StampRecordW stamp{};
  SecondsToStampW(&stamp, now, kStampBaseYear);
  pid_t mailer = -1;
  if (DeviceReportWrite(stamp, AgeLimit(now, run.previousReport, schedule), schedule, &mailer) !=
      kDeviceReportDone) {
    return ReportOutcome::kFailed;
  }
  if (mailer == -1) {
    // Nothing was to be sent (a weekend day, an empty list).
    run.previousReport = now;
    return ReportOutcome::kDone;
  }
  run.mailer = mailer;
  run.startedAt = now;
  return ReportOutcome::kUnderWay;
}

}  // namespace kestrin
