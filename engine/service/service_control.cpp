#include "engine/service/service_control.h"

#include <mutex>

#include "common/res_string.h"
#include "engine/core/log.h"
#include "engine/core/messages.h"
#include "engine/core/state.h"
#include "platform/service.h"
#include "platform/win_error.h"

namespace kestrin {

std::atomic<uintptr_t> ServiceStatusHandle{0};

namespace {

using namespace platform;

// String ids of the handler's log lines, and of the failed report (an id the table does not
// hold, so the line reads "???").
constexpr uint32_t kStopString = 2071;
constexpr uint32_t kPauseString = 2072;
constexpr uint32_t kContinueString = 2073;
constexpr uint32_t kShutdownString = 2074;
constexpr uint32_t kStopFromManagerString = 2075;
constexpr uint32_t kReportFailedString = 2107;

constexpr uint32_t kHandlerWaitHintMs = 3000;
constexpr uint32_t kResumeWaitHintMs = 1500;
constexpr uint32_t kStopWaitHintMs = 2000;
constexpr char16_t kHandlerName[] = u"Handler_FuncEx";

// The workers with a control word, in the order they are resumed and stopped.
constexpr ControlledWorker kControlledWorkers[] = {kNetworkScannerWord, kTimerScannerWord,
                                                   kRemoteConnectWord};

// The status record, the check-point counter and whether the stop has begun. The handler's
// thread and the service's thread both report and both change the workers' words; `statusLock`
// keeps their reports whole and in order, and makes "a stop is final" one decision.
std::mutex statusLock;
ServiceStatus status{kServiceWin32OwnProcess, kServiceStartPending, 0, 0, 0, 0, 0};
uint32_t checkPoint = 0;
bool stopBegun = false;

bool Stopping(uint32_t state) { return state == kServiceStopPending || state == kServiceStopped; }

// The one transition rule, with statusLock held: once the stop has begun or a stopping state was
// reported, only STOP_PENDING and STOPPED may follow. A late pause or continue that raced the stop
// (a control and an "E" at once) can then neither report its state nor set the workers going.
bool StateMayBecomeLocked(uint32_t state) {
  if (stopBegun || Stopping(status.currentState)) return Stopping(state);
  return true;
}

void CheckPointSet(uint32_t value) {
  std::lock_guard guard(statusLock);
  checkPoint = value;
}

// Sends the record to the dispatcher; `statusLock` is held.
int StatusSendLocked(std::u16string_view caller) {
  const uintptr_t handle = ServiceStatusHandle.load();
  if (handle == 0 || SetServiceStatus(handle, status)) {
    SetLastError(kErrorSuccess);
    return 0;
  }
  const uint32_t error = GetLastError();
  EngineLogWrite(kLogFailure, u"9005",
                 std::u16string(ResStringText(kReportFailedString)) +
                     FormatWindows(u"(%d, %d)", status.currentState, error),
                 u"0001", caller);
  SetLastError(error);
  return -1;
}

bool WorkerExists(ControlledWorker worker) {
  return ThreadControlWord[worker].load() != kWorkerEnded;
}

// Clears `clear` and sets `set` in a worker's control word. Setting the running bit is a resume,
// which a stop that has begun forbids: it is decided under statusLock, where the stop begins.
void WorkerWordChange(ControlledWorker worker, uint32_t clear, uint32_t set) {
  if ((set & kWorkerRunning) != 0) {
    std::lock_guard guard(statusLock);
    if (!StateMayBecomeLocked(kServiceRunning)) return;
    ControlWordChange(ThreadControlWord[worker], clear, set);
    return;
  }
  ControlWordChange(ThreadControlWord[worker], clear, set);
}

// Clears `clear` and sets `set` in the control word of each worker that exists, reporting
// `pendingState` first and again before the second and third worker, until a report fails; the
// words change in any case (a resume not after a stop). Returns whether every report was made.
bool WorkersChange(uint32_t pendingState, uint32_t waitHint, std::u16string_view caller,
                   uint32_t clear, uint32_t set) {
  CheckPointSet(1);
  bool reported = ServiceStatusReport(pendingState, waitHint, caller) == 0;
  bool first = true;
  for (ControlledWorker worker : kControlledWorkers) {
    if (!WorkerExists(worker)) continue;
    if (!first && reported) reported = ServiceStatusReport(pendingState, waitHint, caller) == 0;
    first = false;
    WorkerWordChange(worker, clear, set);
  }
  return reported;
}

void HandlerLog(uint32_t stringId, std::u16string_view messageNumber) {
  EngineLogWrite(kLogStatus, u"9001", ResStringText(stringId), messageNumber, kHandlerName);
}

// The end of every stop that the manager hears of. The notice goes first: once the stop event is
// set, the service's exit sends the manager its last reply, which must come after the notice.
void StopAndTell() {
  EngineNoticeToManager(kNoticeStopping, "01");
  EngineStopRequest();
}

}  // namespace

int ServiceStatusReport(uint32_t state, uint32_t waitHint, std::u16string_view caller) {
  std::lock_guard guard(statusLock);
  if (!StateMayBecomeLocked(state)) {
    // Not a failed report: the stop has the last word, and the state stays as it is.
    SetLastError(kErrorSuccess);
    return 0;
  }
  const bool settled = state == kServiceRunning || state == kServiceStopped;
  status.serviceType = kServiceWin32OwnProcess;
  status.currentState = state;
  status.controlsAccepted = state == kServiceStartPending ? 0 : kControlsAccepted;
  status.win32ExitCode = 0;
  status.serviceSpecificExitCode = 0;
  status.waitHint = state == kServiceRunning ? 0 : waitHint;
  status.checkPoint = settled ? 0 : checkPoint;
  ++checkPoint;
  return StatusSendLocked(caller);
}

uint32_t ServiceCurrentState() {
  std::lock_guard guard(statusLock);
  return status.currentState;
}

bool ServiceStopBegun() {
  std::lock_guard guard(statusLock);
  return stopBegun || Stopping(status.currentState);
}

void ServiceStatusReset() {
  std::lock_guard guard(statusLock);
  status = {kServiceWin32OwnProcess, kServiceStartPending, 0, 0, 0, 0, 0};
  checkPoint = 0;
  stopBegun = false;
  ServiceStatusHandle = 0;
}

int ThreadsResume(uint32_t pendingState, std::u16string_view caller) {
  if (!WorkersChange(pendingState, kResumeWaitHintMs, caller, kWorkerPausePending,
                     kWorkerRunning)) {
    return -1;
  }
  const int result = ServiceStatusReport(kServiceRunning, 0, caller);
  std::lock_guard guard(statusLock);
  if (StateMayBecomeLocked(kServiceRunning)) EngineRunning = 1;
  return result;
}

int Service_Stop(uint32_t pendingState, std::u16string_view caller, uint32_t code) {
  const bool reported =
      WorkersChange(pendingState, kStopWaitHintMs, caller, 0, kWorkerPausePending);
  EngineRunning = 0;
  EngineLogWrite(kLogFailure, u"9004", FormatWindows(u"[%s](%d)", caller, code), u"0001",
                 u"Service_Stop");
  return reported ? 0 : -1;
}

void EngineStopRequest() {
  {
    // From here on no pause or continue can resume the workers or report another state.
    std::lock_guard guard(statusLock);
    stopBegun = true;
  }
  // A running search ends at its next check, so that the stop never waits for a whole search.
  SearchAbort = 1;
  // The bit before the event: whoever the event wakes finds the engine stopping.
  EngineStopping.fetch_or(kEngineStoppingBit);
  if (EngineStopEvent.Valid()) EngineStopEvent.Set();
}

uint32_t Handler_FuncEx(uint32_t control, uint32_t eventType, void*, void*) {
  // A stop is final: once it has begun, a late pause or continue must not set the workers going
  // again or tell systemd that the engine runs. Only the state can still be asked for. A stop
  // that begins while a control is under way is caught by the transition rule.
  if (ServiceStopBegun() && control != kServiceControlInterrogate) return 0;
  switch (control) {
    case kServiceControlStop:
      HandlerLog(kStopString, u"0001");
      Service_Stop(kServiceStopPending, kHandlerName, control);
      StopAndTell();
      break;

    case kServiceControlPause:
      if (ServiceCurrentState() != kServicePaused) {
        HandlerLog(kPauseString, u"0002");
        // A pause that cannot be reported stops the engine instead.
        if (Service_Stop(kServicePausePending, kHandlerName, control) != 0) {
          StopAndTell();
          break;
        }
      }
      if (ServiceStopBegun()) break;  // a stop came meanwhile, and it is final
      EngineNoticeToManager(kNoticePaused, "01");
      ServiceStatusReport(kServicePaused, kHandlerWaitHintMs, kHandlerName);
      break;

    case kServiceControlContinue:
      if (ServiceCurrentState() != kServiceRunning) {
        HandlerLog(kContinueString, u"0003");
        if (ThreadsResume(kServiceContinuePending, kHandlerName) != 0) {
          Service_Stop(kServiceStopPending, kHandlerName, control);
          StopAndTell();
          break;
        }
      }
      if (ServiceStopBegun()) break;  // a stop came meanwhile, and it is final
      EngineNoticeToManager(kNoticeContinued, "00");
      ServiceStatusReport(kServiceRunning, kHandlerWaitHintMs, kHandlerName);
      break;

    case kServiceControlInterrogate: {
      std::lock_guard guard(statusLock);
      StatusSendLocked(kHandlerName);
      break;
    }

    case kServiceControlShutdown:
    case kControlStopFromManager:
      // Neither is told to the manager: at a shutdown it goes too, and the stop from its own
      // screen it already knows of.
      if (control == kServiceControlShutdown) {
        HandlerLog(kShutdownString, u"0004");
      } else {
        HandlerLog(kStopFromManagerString, u"0005");
      }
      if (EngineRunning.load() == 1) Service_Stop(kServiceStopPending, kHandlerName, control);
      EngineStopRequest();
      break;

    case kServiceControlDeviceEvent:
      break;

    case kServiceControlSessionChange:
      // A user logging on would get the remote-connection program started in the console
      // session; there is no such program on Linux, so nothing is started.
      (void)eventType;
      ServiceStatusReport(ServiceCurrentState(), kHandlerWaitHintMs, kHandlerName);
      break;

    default:
      CheckPointSet(0);
      ServiceStatusReport(ServiceCurrentState(), kHandlerWaitHintMs, kHandlerName);
      break;
  }
  return 0;
}

}  // namespace kestrin
