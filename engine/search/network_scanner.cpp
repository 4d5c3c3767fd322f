#include "engine/search/network_scanner.h"

#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "common/mailslot_message.h"
#include "common/res_string.h"
#include "common/win_format.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/messages.h"
#include "engine/core/search_counters.h"
#include "engine/core/search_requests.h"
#include "engine/core/state.h"
#include "engine/core/worker_latch.h"
#include "engine/search/new_alert_delivery.h"
#include "engine/search/scan_log.h"
#include "engine/search/search_mails.h"
#include "engine/search/search_thread.h"
#include "platform/win_error.h"

namespace kestrin {

std::atomic<int> NetworkScannerStartPauseMs{kNetworkScannerStartPauseMs};

namespace {

constexpr uint32_t kThreadNotStartedString = 2105;
constexpr char16_t kFunctionNumber[] = u"1001";
constexpr char16_t kFunctionName[] = u"Network_Scan";

// The search thread of the running search, if any. `ended` is set by the thread as its last
// step, after `exitCode`; only Network_Scanner starts, tests and joins the thread.
struct RunningSearch {
  std::thread thread;
  std::atomic<bool> ended{false};
  std::atomic<int> exitCode{0};
};
RunningSearch search;

std::atomic<void (*)()> searchFinishHook{nullptr};
std::atomic<bool> searchStartFails{false};

std::atomic<uint32_t>& ControlWord() { return ThreadControlWord[kNetworkScannerWord]; }

void SearchNotStarted(uint32_t word, uint32_t error) {
  EngineLogWrite(kLogFailure, kFunctionNumber,
                 std::u16string(ResStringText(kThreadNotStartedString)) +
                     FormatWindows(u" (%d, %d)", 0, error),
                 u"0003", kFunctionName);
  EventLogReport(kEventError, kEventIdStartFailure, u"( %s - %d ) %s failed: %d - %08X",
                 u"Network_Scanner", 1, u"_beginthreadex", error, error);
  MailslotMessage notice{};
  MailslotErrorSet(notice, error);
  uint32_t sendError = 0;
  if ((word & kWorkerTimerSearch) == 0) {
    WorkerPause(kSearchNotStartedNoticeDelayMs);
    MailslotCodeSet(notice, kNoticeManualProgress, kResultNotStarted);
    MailslotWrite(notice, kManagerSlotName, &sendError);
  } else {
    // The command loop relays it to the manager, so that the manager hears of it in order.
    MailslotCodeSet(notice, kNoticeTimerNotStarted, kResultNotStarted);
    MailslotWrite(notice, kEngineSlotName, &sendError);
  }
  // As at a search's end: the request bits first, then any stop taken for this request, which
  // would otherwise stop the next search before its first phase.
  ControlWordChange(ControlWord(), kWorkerSearchBits, 0);
  SearchAbort.store(0);
}

void SearchStart(uint32_t word) {
  const int mode = (word & kWorkerTimerSearch) != 0 ? kSearchTimer : kSearchManual;
  PostSearchMailList = PostSearchMails{};
  LastScanLogLine = ScanLogLine{};
  search.ended = false;
  search.exitCode = 0;
  if (searchStartFails.load()) {
    SearchNotStarted(word, platform::kErrorNotEnoughMemory);
    return;
  }
  // The search's lines are logged whole or not at all under the gate of its askers' searches,
  // or all of them when the engine asked for it (engine/core/search_requests.h).
  LogFloodGate* gate = SearchLogGateTake();
  try {
    search.thread = std::thread([mode, gate] {
      {
        const LogFloodWork lines(gate);
        search.exitCode = Search_Thread(mode);
      }
      search.ended = true;
    });
  } catch (const std::system_error& e) {
    SearchNotStarted(word, platform::WinErrorFromErrno(e.code().value()));
  }
}

// The search thread has ended: send its new-alert mail, let the next request in, tell the manager
// how it ended (the mail too), send the other mails.
void SearchFinish(uint32_t word) {
  search.thread.join();
  const int exitCode = search.exitCode;
  const char third = (word & kWorkerManualSearch) != 0 ? kManualSearch : kTimerSearch;
  // Whether the search was stopped is decided by the flag as its thread left it: a stop that comes
  // while the mail goes out finds a search whose work is done.
  const bool aborted = SearchAbort.load() != 0;
  // The new-alert mail goes before the notice, which says whether the server took it. The request
  // bits are still set meanwhile, so the engine answers a new search request as one that runs. A
  // stopped search sends none: its devices wait for the next one.
  uint32_t mailFailed = 0;
  if (!aborted) {
    mailFailed = NewAlertMailDeliver(PostSearchMailList);
    // The search's line in the search log says, as for a phase that failed, that it did not end
    // normally.
    if (mailFailed != 0) ScanLogLateFailureMark(LastScanLogLine);
  } else {
    NewAlertMailKeep(PostSearchMailList);
  }
  // The request bits go first: the command loop takes a stop only while one is set, so once they
  // are clear no stop can come for this search, and the abort flag cleared next is the last one it
  // gets; none is left over to stop the next search before its first phase. They also go before
  // the notice: a manager that answers the end notice with a new request must find the engine
  // idle.
  ControlWordChange(ControlWord(), kWorkerSearchBits, 0);
  if (const auto hook = searchFinishHook.load()) hook();
  SearchAbort.store(0);
  MailslotMessage notice{};
  if (aborted) {
    MailslotCodeSet(notice, std::string{kRequestSearch, '2', third, '0'}, kResultSearchEnded);
  } else {
    MailslotCodeSet(notice, std::string{kRequestSearch, '5', third, '0'},
                    exitCode == 0 ? kResultSearchEnded : kResultSearchFailed);
    MailslotErrorSet(notice, exitCode);
    const SearchCounters& c = SearchCounts;
    const uint32_t counters[10] = {
        c.registeredHubs, c.recognisedHubs, c.devices,    c.newlyWhiteListed, c.knownDevices,
        c.alertDevices,   c.countedDevices, c.newDevices, c.newAlertDevices,  c.withoutAddress};
    std::memcpy(notice.body.searchEnd.counters, counters, sizeof counters);
    notice.body.searchEnd.failedPhases = SearchFailedPhases | mailFailed;
    notice.body.searchEnd.listStates = SearchListStates;
  }
  uint32_t error = 0;
  MailslotWrite(notice, kManagerSlotName, &error);
  PostSearchMailsSend(PostSearchMailList);
}

// One turn: take up a request, or the end of the running search.
void Turn(bool& standbyLogged) {
  const uint32_t word = ControlWord().load();
  if ((word & kWorkerRunning) == 0 || (word & kWorkerPausePending) != 0) return;
  if (!standbyLogged) {
    EngineLogWrite(kLogStatus, kFunctionNumber, u" Network_Scanner Service standby", u"0002",
                   kFunctionName);
    standbyLogged = true;
  }
  if (!search.thread.joinable()) {
    if ((word & kWorkerSearchBits) == 0 && SearchFollowUpTake()) {
      // A search asked for while the last one ran starts now, the engine's own: the manager
      // hears of it as of an accepted timer search.
      EngineNoticeToManager(kNoticeFollowUp, kResultSearchAccepted);
      SearchStart(ControlWord().load());
    } else if ((word & kWorkerSearchBits) != 0) {
      SearchStart(word);
    }
  } else if (search.ended.load()) {
    SearchFinish(word);
  }
  NewAlertMailsFollow();
}

}  // namespace

void SetSearchFinishHookForTest(void (*hook)()) { searchFinishHook.store(hook); }
void SetSearchStartFailsForTest(bool fails) { searchStartFails.store(fails); }

void Network_Scanner() {
  EngineLogWrite(kLogStatus, kFunctionNumber, u" Network_Scanner Start", u"0001", kFunctionName);
  if (WorkerWaitForStart()) {
    WorkerPause(NetworkScannerStartPauseMs.load());
    bool standbyLogged = false;
    while (!EngineIsStopping()) {
      Turn(standbyLogged);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Whatever way the engine stops, a running search stops at its next phase, and the tables stay
  // until it has ended.
  if (search.thread.joinable()) {
    SearchAbort = 1;
    const uint32_t word = ControlWord().load();
    while (!search.ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SearchFinish(word);
  }
  NewAlertMailsAtStop();
  EngineLogWrite(kLogStatus, kFunctionNumber, u" Network_Scanner End", u"0999", kFunctionName);
  ControlWord() = kWorkerEnded;
}

}  // namespace kestrin
