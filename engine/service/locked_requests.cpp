#include "engine/service/locked_requests.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "common/poll_marker.h"
#include "common/stamp.h"
#include "common/win_format.h"
#include "engine/core/locks.h"
#include "engine/core/log.h"
#include "engine/core/log_flood.h"
#include "engine/core/messages.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/service/command_dispatch.h"
#include "engine/service/command_work.h"
#include "engine/service/port_switch_log.h"
#include "engine/service/request_flood.h"
#include "engine/store/white_list_apply.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

constexpr char16_t kFunctionNumber[] = u"0004";
constexpr char16_t kFunctionName[] = u"LockedRequests";

// The queue and the worker's life. `queueLock` guards queue, stopping and running.
std::mutex queueLock;
std::condition_variable queueSignal;  // a request came, or the worker is to end
std::condition_variable endedSignal;  // the worker ended
struct QueuedRequest {
  MailslotMessage request;
  uid_t senderUser;
};
std::deque<QueuedRequest> queue;
bool stopping = false;
bool running = false;
std::thread worker;

void WorkerLoop() {
  for (;;) {
    QueuedRequest next;
    {
      std::unique_lock guard(queueLock);
      queueSignal.wait(guard, [] { return stopping || !queue.empty(); });
      if (queue.empty()) break;  // told to end, and nothing waits any more
      next = queue.front();
      queue.pop_front();
    }
    LockedRequestRun(next.request, next.senderUser);
  }
  {
    std::lock_guard guard(queueLock);
    running = false;
  }
  endedSignal.notify_all();
}

bool SearchRequestedOrRunning() {
  return (ThreadControlWord[kNetworkScannerWord].load() &
          (kWorkerTimerSearch | kWorkerManualSearch)) != 0;
}

// A poll waits for no search: while one is requested or running, or the engine pauses or stops,
// the hub is not polled (the search polls every hub anyway).
bool HubPollHeldBack() {
  return SearchRequestedOrRunning() ||
         (ThreadControlWord[kNetworkScannerWord].load() & kWorkerPausePending) != 0 ||
         EngineIsStopping();
}

// "A1": poll the one hub again, then tell the manager through its marker file that the poll is
// over, whether or not it ran, after logging the port switch that asked for it. A switch whose
// SET failed asks only for its line.
void HubPollRun(const MailslotMessage& request, uid_t senderUser) {
  const PollRequestBody& body = request.body.pollRequest;
  const bool portSwitch = body.portNewState != 0;
  if (portSwitch && body.portSetStep != 0) {
    PortSwitchLog(body, senderUser, PortSwitchPoll::kNone);
    return;
  }
  const uint32_t switchId = body.switchId;
  PortSwitchPoll polled = PortSwitchPoll::kHeldBack;
  if (!HubPollHeldBack()) {
    const std::unique_lock guard = DataLockTake();
    // A search may have been requested while this request waited for the lock.
    if (!HubPollHeldBack()) {
      std::unique_lock table(SwitchTableLock);
      SwitchPollOneMark(switchId);
      table.unlock();
      // The poll's lines (its agent's failures, why it ended, a hub that gives no port) are
      // bounded by the poll itself, as a search's are, and the administrator who switched the
      // port needs them all: they are written whole, as the user's search would be, or not at
      // all once the user's flood has spent the budget.
      const LogFloodWork pollLines(LogFloodScopeGate());
      polled = EngineCommandWork.switchPollScan(StampNowSeconds(), 1) == 0
                   ? PortSwitchPoll::kPolled
                   : PortSwitchPoll::kFailed;
    }
  }

  // Logged before the marker is written, so that the switch is in the log once the manager is
  // told that the poll is over.
  if (portSwitch) PortSwitchLog(body, senderUser, polled);
  const size_t length = ::strnlen(body.markerPath, sizeof body.markerPath);
  const uint32_t error = length < sizeof body.markerPath
                             ? PollMarkerWrite(std::string_view(body.markerPath, length))
                             : platform::kErrorInvalidName;
  if (error != 0) {
    // The path is logged only as far as it is plain text, and never beyond its field.
    std::u16string shown;
    for (size_t i = 0; i < length; ++i) {
      const char c = body.markerPath[i];
      shown += (c >= 0x20 && c < 0x7F) ? static_cast<char16_t>(c) : u'?';
    }
    EngineLogWrite(kLogWarning, kFunctionNumber,
                   FormatWindows(u" Poll marker not written (%d): %s", error, shown), u"0001",
                   kFunctionName);
  }
}

// "S42": apply the white list, and tell the manager how it went: a white list the engine cannot
// read (one in a folder the service does not see), an alert list it leaves as it is, or a list it
// cannot write would else leave every device an alert device while the manager, which reads the
// lists itself, is told that the list was applied.
void WhiteListApplyRun() {
  uint32_t error = 0;
  const int applied = EngineCommandWork.whiteListApply(&error);
  if (!ManagerPresent()) return;
  MailslotMessage notice{};
  const std::string_view result = applied == kWhiteListApplied            ? std::string_view("00")
                                  : applied == kWhiteListAlertListRefused ? kResultAlertListRefused
                                  : applied == kWhiteListNotStored        ? kResultListsNotStored
                                                                   : kResultWhiteListUnreadable;
  MailslotCodeSet(notice, kNoticeWhiteListApplied, result);
  if (applied < 0) MailslotErrorSet(notice, error);
  EngineMessageSend(notice, kManagerSlotName);
}

}  // namespace

void LockedRequestRun(const MailslotMessage& request, uid_t senderUser) {
  // What the request makes the engine log counts against its sender's budget.
  const LogFloodScope requestLines(RequestLogGate(senderUser));
  if (request.letter == kRequestHubPoll && request.subCode == '1') {
    HubPollRun(request, senderUser);
    return;
  }
  if (request.letter != kRequestSearch || request.subCode != '4') return;
  const char item = request.third;
  if (item == '1') {
    EngineCommandWork.storedDataMaintain(kMaintainSettings, request);
    EngineNoticeSend(kNoticeSettingsChanged, "00", kOutsideSlotName);
  } else if (item == '2') {
    if (!SearchRequestedOrRunning()) WhiteListApplyRun();
  } else if (item >= 'A' && item <= 'I') {
    EngineCommandWork.storedDataMaintain(kMaintainRegistration, request);
  }
}

bool LockedRequestsStart() {
  std::lock_guard guard(queueLock);
  if (running) return true;
  queue.clear();
  stopping = false;
  try {
    worker = std::thread(WorkerLoop);
  } catch (const std::system_error&) {
    return false;
  }
  running = true;
  return true;
}

void LockedRequestQueue(const MailslotMessage& request, const platform::MailslotSender& sender) {
  const uid_t senderUser = RequestUser(sender);
  {
    std::lock_guard guard(queueLock);
    if (running && !stopping) {
      if (queue.size() < kLockedRequestsCapacity) {
        queue.push_back({request, senderUser});
        queueSignal.notify_one();
        return;
      }
      // Within the request's scope: the line counts against the sender's budget.
      EngineLogWrite(kLogWarning, kFunctionNumber,
                     FormatWindows(u" Request dropped: %d requests wait ([%s])", queue.size(),
                                   RequestLetterText(request)),
                     u"0002", kFunctionName);
      return;
    }
  }
  // No worker: the request runs here, in order with the others.
  LockedRequestRun(request, senderUser);
}

bool LockedRequestsStop(std::chrono::milliseconds wait) {
  std::unique_lock guard(queueLock);
  stopping = true;
  queueSignal.notify_all();
  if (!endedSignal.wait_for(guard, wait, [] { return !running; })) {
    // Left to end by itself; the tables stay until the process ends.
    worker.detach();
    return false;
  }
  guard.unlock();
  if (worker.joinable()) worker.join();
  return true;
}

bool LockedRequestsRunning() {
  std::lock_guard guard(queueLock);
  return running;
}

}  // namespace kestrin
