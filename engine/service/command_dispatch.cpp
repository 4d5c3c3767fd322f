#include "engine/service/command_dispatch.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "common/win_format.h"
#include "engine/core/log.h"
#include "engine/core/messages.h"
#include "engine/core/search_requests.h"
#include "engine/core/state.h"
#include "engine/probes/probe_rights.h"
#include "engine/service/locked_requests.h"
#include "engine/service/request_flood.h"
#include "engine/service/service_control.h"
#include "platform/creation_policy.h"

namespace kestrin {
namespace {

bool Paused() { return EngineRunning.load() == 0; }

void ReplyCode(MailslotMessage& reply, char letter, char subCode, char third, char fourth,
               std::string_view result) {
  reply.letter = letter;
  reply.subCode = subCode;
  reply.third = third;
  reply.fourth = fourth;
  MailslotCodeSet(reply, {}, result);
}

// The reply repeats the request's four code bytes as they came.
void CopyCode(MailslotMessage& reply, const MailslotMessage& request, std::string_view result) {
  ReplyCode(reply, request.letter, request.subCode, request.third, request.fourth, result);
}

// A refused request's line, within the request's scope: it counts against the sender's budget.
void RefusalLog(std::u16string_view text) {
  EngineLogWrite(kLogWarning, u"0003", text, u"0009", u"Service_Main");
}

// The sender's socket file already limits who may send; a request that changes stored data or
// stops the engine is checked once more against the sender's user, as the kernel names it.
bool SenderAllowed(const MailslotMessage& request, const platform::MailslotSender& sender) {
  if (!sender.known || platform::PolicyUserAllowed(sender.uid, sender.gid)) return true;
  RefusalLog(FormatWindows(u" Request refused: sender user %u, group %u ([%s])", sender.uid,
                           sender.gid, RequestLetterText(request)));
  return false;
}

// "S3" is the relay of the engine's own notice (Network_Scanner sends it to its own slot), and
// it holds the loop for a while: it is taken from no other process.
bool SenderIsTheEngine(const MailslotMessage& request, const platform::MailslotSender& sender) {
  if (sender.known && sender.pid == ::getpid()) return true;
  RefusalLog(FormatWindows(u" Request refused: sender process %d is not the engine ([%s])",
                           sender.pid, RequestLetterText(request)));
  return false;
}

// "S1": request a search unless one is requested or running; one asked for while a search is
// requested or runs starts once, after it (engine/core/search_requests.h). The search's lines are
// logged under the gate of the sender's searches, not its request budget.
void SearchStart(const MailslotMessage& request, const platform::MailslotSender& sender,
                 MailslotMessage& reply) {
  const uint32_t bit = request.third == kManualSearch ? kWorkerManualSearch : kWorkerTimerSearch;
  uint32_t old = 0;
  const SearchAsked asked = SearchAsk(bit, SearchSenderLogGate(sender), Paused(), &old);
  if ((old & kWorkerSearchBits) != 0) {
    const char running = (old & kWorkerTimerSearch) != 0 ? kTimerSearch : kManualSearch;
    SearchReplyPending = 1;
    ReplyCode(reply, kRequestSearch, '1', running, request.fourth, kResultSearching);
    return;
  }
  if (asked == SearchAsked::kStarted) SearchReplyPending = 1;
  CopyCode(reply, request, kResultSearchAccepted);
}

DispatchResult SearchRequest(const MailslotMessage& request, const platform::MailslotSender& sender,
                             MailslotMessage& reply) {
  switch (request.subCode) {
    case '1':
      SearchStart(request, sender, reply);
      break;
    case '2': {
      // Only a search that is requested or runs can be stopped: a stop that comes after the end
      // (the manager asks the user first) would otherwise stop the next search, perhaps a timer
      // search hours later, before its first phase.
      const auto searching = [] {
        return (ThreadControlWord[kNetworkScannerWord].load() & kWorkerSearchBits) != 0;
      };
      uint32_t expected = 0;
      bool accepted = searching() && SearchAbort.compare_exchange_strong(expected, 1);
      // Network_Scanner clears the bits before it takes the flag at a search's end: bits found
      // clear after the flag was set mean that the search may have ended in between. Unless it
      // took the flag already, take it back, so that it cannot stop the next search.
      if (accepted && !searching()) {
        uint32_t set = 1;
        if (SearchAbort.compare_exchange_strong(set, 0)) accepted = false;
      }
      // The user asked for the searching to end: no search asked for meanwhile follows.
      SearchFollowUpDrop();
      CopyCode(reply, request, accepted ? kResultAbortAccepted : kResultDone);
      break;
    }
    case '3':
      // Network_Scanner's notice that a timer search did not start, relayed to the manager.
      if (!SenderIsTheEngine(request, sender)) return DispatchResult::kRefused;
      std::this_thread::sleep_for(std::chrono::milliseconds(kRelayDelayMs));
      CopyCode(reply, request, std::string_view(request.result, sizeof request.result));
      std::memcpy(reply.errorCode, request.errorCode, 4);
      break;
    case '4':
      if (request.third == '1' || request.third == '2' ||
          (request.third >= 'A' && request.third <= 'I')) {
        if (!SenderAllowed(request, sender)) return DispatchResult::kRefused;
        LockedRequestQueue(request, sender);
      }
      return DispatchResult::kNoReply;
    default:
      return DispatchResult::kNoReply;
  }
  if (Paused()) MailslotCodeSet(reply, {}, kResultPaused);
  return DispatchResult::kReply;
}

DispatchResult StateRequest(const MailslotMessage& request, MailslotMessage& reply) {
  if (request.subCode != '1') return DispatchResult::kNoReply;
  const uint32_t word = ThreadControlWord[kNetworkScannerWord].load();
  if ((word & kWorkerSearchBits) != 0) {
    const char running = (word & kWorkerTimerSearch) != 0 ? kTimerSearch : kManualSearch;
    ReplyCode(reply, kRequestState, '1', running, '0', kResultSearching);
  } else if (!Paused()) {
    ReplyCode(reply, kRequestState, '1', '0', '0', kResultDone);
  } else {
    CopyCode(reply, request, kResultPaused);
  }
  // A manager asks at its start: it learns here of rights the engine lacks, as the ready notice
  // tells a manager that ran when the engine started.
  reply.body.ready.rightsMissing = ProbeRightsMissingAtStart.load();
  return DispatchResult::kReply;
}

}  // namespace

std::string RequestText(std::string_view field) {
  std::string text;
  for (const char c : field) {
    if (c == '\0') break;
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

std::string RequestLetterText(const MailslotMessage& request) {
  const char code[] = {request.letter, request.subCode};
  return RequestText(std::string_view(code, sizeof code));
}

DispatchResult CommandDispatch(const MailslotMessage& request,
                               const platform::MailslotSender& sender, MailslotMessage& reply) {
  reply = MailslotMessage{};
  switch (request.letter) {
    case kRequestSearch:
      return SearchRequest(request, sender, reply);
    case kRequestState:
      return StateRequest(request, reply);
    case kRequestHubPoll:
      if (request.subCode == '1') LockedRequestQueue(request, sender);
      return DispatchResult::kNoReply;
    case kRequestEnd:
      if (!SenderAllowed(request, sender)) return DispatchResult::kRefused;
      // Told to the manager at the exit, as the last reply.
      CopyCode(reply, request, {});
      EngineStopRequest();
      return DispatchResult::kNoReply;
    default:
      return DispatchResult::kNoReply;
  }
}

}  // namespace kestrin
