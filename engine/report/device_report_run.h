#pragma once
// The scheduled device report as the report worker runs it, turn by turn (the ReportRun of
// ReportScheduleTurn). A turn writes the CSVs and hands the mail to the mailer under DataLock (a
// search that holds the lock puts the report off to the next turn); the next turns follow the
// mailer, and the report is done only once the mailer ended with the mail taken by the server. A
// mail that could not be handed to the mailer, or that the mailer could not send, leaves the
// report due: the log says why, and it is tried again after kReportRetryInterval. So does a
// mailer that has not ended kReportMailerLimit after the report was written: it is ended, since
// a report that waited on it for ever would never be sent again, and so whatever the schedule
// says meanwhile (the worker's turns watch it, also while the report is switched off).

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "common/report_schedule.h"
#include "engine/report/report_timing.h"

namespace kestrin {

// Far past the mailer's own time limits (a POP3 login and an SMTP session of some five minutes
// each).
inline constexpr uint32_t kReportMailerLimitSeconds = 30 * 60;

struct DeviceReportRun {
  pid_t mailer = -1;            // the mailer of the report under way; -1 when none is
  uint32_t startedAt = 0;       // when the report under way was written
  uint32_t previousReport = 0;  // when the last report done by this worker was written; 0 none
  bool mailerStopped = false;   // the mailer was stopped at its limit; the report did not go out
};

// One turn of the report due at `now`.
ReportOutcome DeviceReportTurn(DeviceReportRun& run, uint32_t now,
                               const ReportScheduleRecord& schedule);

// Stops the report's mailer once it has run kReportMailerLimitSeconds (logged), whatever the
// schedule says: a report switched off or moved later has no turn that would ask after its mail.
// The report it carried counts as not sent when its turn next comes.
void DeviceReportMailerWatch(DeviceReportRun& run, uint32_t now);

// One turn of the report worker: the schedule's turn (ReportScheduleTurn with DeviceReportTurn),
// then the watch of the mailer. Returns true when a report was done.
bool DeviceReportWorkerTurn(ReportScheduleState& state, DeviceReportRun& run,
                            const std::u16string& schedulePath, const ReportClock& clock);

}  // namespace kestrin
