#include "engine/report/reports_print.h"

#include <poll.h>

#include <vector>

#include "common/path_arg.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/core/worker_latch.h"
#include "engine/report/client_report_receiver.h"
#include "engine/report/client_report_thread.h"
#include "engine/report/device_report_run.h"
#include "engine/report/mail_send.h"
#include "engine/report/report_timing.h"
#include "platform/poll_wait.h"

namespace kestrin {
namespace {

constexpr char16_t kFunctionNumber[] = u"1002";
constexpr char16_t kFunctionName[] = u"Reports_Print";
constexpr int kStartPauseMs = 3000;
// The longest wait of a turn: the schedule is looked at once a second.
constexpr int kTurnMs = 1000;

}  // namespace

void Reports_Print() {
  EngineLogWrite(kLogStatus, kFunctionNumber, u" Reports_Print Start", u"0001", kFunctionName);
  if (!WorkerWaitForStart() || EngineStopEvent.Wait(kStartPauseMs) == 0) {
    EngineLogWrite(kLogStatus, kFunctionNumber, u" Reports_Print End", u"0999", kFunctionName);
    return;
  }
  ClientReportReceiver clientReports(ClientReport_Thread);
  const bool receiving = ClientReportReceiverStart(clientReports);
  EngineLogWrite(kLogStatus, kFunctionNumber, u" Reports_Print Service standby", u"0002",
                 kFunctionName);

  const std::u16string schedulePath =
      SettingsFilePath(PathArg(Folders.install), kReportScheduleFileName);
  const ReportClock clock = ReportSystemClock();
  ReportScheduleState state;
  DeviceReportRun run;
  // The descriptors a turn waits on: the stop event first, then the client reports' socket, whose
  // datagrams are taken as soon as poll marks it readable.
  std::vector<pollfd> waits = {{EngineStopEvent.Fd(), POLLIN, 0}};
  if (receiving) waits.push_back({clientReports.Fd(), POLLIN, 0});

  while (!EngineIsStopping()) {
    DeviceReportWorkerTurn(state, run, schedulePath, clock);
    MailChildrenReap();
    for (pollfd& wait : waits) wait.revents = 0;
    if (platform::PollFor(waits.data(), waits.size(), kTurnMs) < 0) break;
    if ((waits[0].revents & POLLIN) != 0) break;
    if (receiving && (waits[1].revents & POLLIN) != 0) clientReports.Receive();
  }

  clientReports.Close();

  EngineLogWrite(kLogStatus, kFunctionNumber, u" Reports_Print End", u"0999", kFunctionName);
}

}  // namespace kestrin
