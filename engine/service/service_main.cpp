#include "engine/service/service_main.h"

#include <string>

#include "common/engine_files.h"
#include "common/poll_marker.h"
#include "common/res_string.h"
#include "common/settings_files.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/messages.h"
#include "engine/core/state.h"
#include "engine/probes/probe_rights.h"
#include "engine/service/command_loop.h"
#include "engine/service/locked_requests.h"
#include "engine/service/request_flood.h"
#include "engine/service/service_control.h"
#include "engine/service/service_dispatch.h"
#include "engine/service/worker_threads.h"
#include "platform/service.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

using namespace platform;

constexpr uint32_t kLoopStartString = 2039;
constexpr uint32_t kRightsMissingString = 2131;
constexpr uint32_t kRegisterFailedString = 2101;
constexpr uint32_t kStartReportFailedString = 2102;
constexpr uint32_t kManagerStartWaitHintMs = 3000;
constexpr char16_t kCaller[] = u"Service_Main";

void MainLog(char16_t level, std::u16string_view text, std::u16string_view messageNumber) {
  EngineLogWrite(level, u"0003", text, messageNumber, kCaller);
}

void MainLogFailure(uint32_t stringId, std::u16string_view messageNumber, uint32_t error) {
  MainLog(kLogFailure,
          std::u16string(ResStringText(stringId)) + FormatWindows(u" (%d, %d)", 0, error),
          messageNumber);
}

std::u16string ReadyMarkPath() {
  return SettingsFilePath(PathArg(Folders.install), kEngineSignalFileName);
}

// The ready notice: "R1" "00", with the rights the probes lack (common/probe_faults.h).
void ReadyNoticeSend(uint32_t rightsMissing) {
  MailslotMessage notice{};
  MailslotCodeSet(notice, kNoticeReady, "00");
  notice.body.ready.rightsMissing = rightsMissing;
  EngineMessageSend(notice, kManagerSlotName);
}

// Ready: the mark the manager looks for, and the notice for a manager that runs. The manager
// starts the engine with more than two arguments and is then told at once. An engine that lacks
// the rights its probes need (started as an ordinary user) says so in its log and in the notice,
// so that no search of it passes for a whole one unnoticed.
void ReadyTell(int argc) {
  uint32_t error = 0;
  static const char kOne = '1';
  SettingsFileWriteWhole(PathArg(ReadyMarkPath()), &kOne, 1, &error);
  const uint32_t rightsMissing = ProbeRightsMissing();
  ProbeRightsMissingAtStart = rightsMissing;
  if (rightsMissing != 0) {
    EngineLogWrite(
        kLogWarning, u"0003",
        std::u16string(ResStringText(kRightsMissingString)) + ProbeRightsNames(rightsMissing),
        u"0009", kCaller);
  }
  if (argc > 2) {
    ReadyNoticeSend(rightsMissing);
    // The manager's start would also start the remote-connection program in the console
    // session; that program has no Linux counterpart, so nothing is started.
    ServiceStatusReport(ServiceCurrentState(), kManagerStartWaitHintMs, kCaller);
  } else if (ManagerPresent()) {
    ReadyNoticeSend(rightsMissing);
  }
}

}  // namespace

void Service_Main(int argc, char**) {
  MailslotMessage reply{};
  MailslotCodeSet(reply, kNoticeReady, "00");
  ServiceStatusReset();

  const uintptr_t handle = RegisterServiceCtrlHandlerEx(kServiceName, Handler_FuncEx, nullptr);
  if (handle == 0) {
    MainLogFailure(kRegisterFailedString, u"0001", GetLastError());
  } else {
    ServiceStatusHandle = handle;
    if (ThreadsResume(kServiceStartPending, kCaller) != 0) {
      MainLogFailure(kStartReportFailedString, u"0002", GetLastError());
    } else {
      PollMarkerFolderEnsure();
      LockedRequestsStart();
      ReadyTell(argc);
      MainLog(kLogStatus, ResStringText(kLoopStartString), u"0003");
      CommandLoopRun(reply);
    }
  }

  // The exit. A loop that ended on its own (the wait failed) stops the engine as a stop would.
  const bool wasStopping = EngineIsStopping();
  EngineStopRequest();
  if (!wasStopping) Service_Stop(kServiceStopPending, kCaller, 0);
  // Requests that wait for DataLock finish first: the running search ends at its next check.
  LockedRequestsStop(kWorkerJoinWait);
  if (handle != 0) ServiceStatusReport(kServiceStopped, 0, kCaller);
  RequestFloodFlush(true);
  if (ManagerPresent()) EngineMessageSend(reply, kManagerSlotName);
  EngineNoticeSend(kNoticeEngineEnd, "00", kOutsideSlotName);
  SettingsFileDelete(PathArg(ReadyMarkPath()));
}

}  // namespace kestrin
