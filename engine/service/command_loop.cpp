#include "engine/service/command_loop.h"

#include <algorithm>
#include <string>

#include "common/res_string.h"
#include "engine/core/log.h"
#include "engine/core/messages.h"
#include "engine/core/state.h"
#include "engine/service/command_dispatch.h"
#include "engine/service/init.h"
#include "engine/service/process_objects.h"
#include "engine/service/request_flood.h"
#include "platform/stop_event.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kRequestString = 2043;
constexpr uint32_t kUnknownRequestString = 2044;
constexpr uint32_t kWaitFailedString = 2103;
constexpr uint32_t kReadFailedString = 2104;

void LoopLog(char16_t level, std::u16string_view text, std::u16string_view messageNumber) {
  EngineLogWrite(level, u"0003", text, messageNumber, u"Service_Main");
}

std::u16string WithError(uint32_t stringId, uint32_t error) {
  return std::u16string(ResStringText(stringId)) + FormatWindows(u" (%d, %d)", 0, error);
}

// Every request but "I" and "A" is logged, with the result of its reply for "S". Called within
// the request's scope: a flood from one user is logged only in part, and then counted
// (engine/service/request_flood.h).
void RequestLog(const MailslotMessage& request, const MailslotMessage& reply) {
  const std::string code = RequestLetterText(request);
  switch (request.letter) {
    case kRequestState:
    case kRequestHubPoll:
      return;
    case kRequestSearch:
      LoopLog(kLogStatus,
              std::u16string(ResStringText(kRequestString)) +
                  FormatWindows(u"([%.2s-%.1s][%.2s])", code,
                                RequestText(std::string_view(&request.third, 1)),
                                RequestText(std::string_view(reply.result, sizeof reply.result))),
              u"0007");
      return;
    case kRequestEnd:
    case kRequestR:
      LoopLog(kLogWarning,
              std::u16string(ResStringText(kRequestString)) + FormatWindows(u"([%.2s])", code),
              u"0008");
      return;
    default:
      LoopLog(kLogWarning,
              std::u16string(ResStringText(kUnknownRequestString)) +
                  FormatWindows(u"????? ([%.2s])", code),
              u"0099");
      return;
  }
}

bool TimerSearchRequestedOrRunning() {
  return (ThreadControlWord[kNetworkScannerWord].load() & kWorkerTimerSearch) != 0;
}

// A reply to "S1" or "I1" tells the manager what search runs.
bool TellsSearchState(const MailslotMessage& reply) {
  return reply.subCode == '1' && (reply.letter == kRequestSearch || reply.letter == kRequestState);
}

}  // namespace

void CommandLoopRun(MailslotMessage& reply) {
  // Whether the manager has been told of the running timer search since it last appeared.
  bool managerTold = false;
  Clock::time_point nextPresenceCheck = Clock::now() + kPresenceCheckPeriod;
  for (;;) {
    const auto untilCheck =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextPresenceCheck - Clock::now());
    const int waitMs = static_cast<int>(std::max<int64_t>(0, untilCheck.count() + 1));
    switch (platform::StopEventWaitWith(EngineStopEvent, EngineSlot.Fd(), waitMs)) {
      case platform::StopWait::kStop:
        return;
      case platform::StopWait::kFailed:
        LoopLog(kLogFailure, WithError(kWaitFailedString, platform::GetLastError()), u"0004");
        return;
      case platform::StopWait::kTimeout:
      case platform::StopWait::kReadable:
        break;
    }

    if (Clock::now() >= nextPresenceCheck) {
      nextPresenceCheck = Clock::now() + kPresenceCheckPeriod;
      // Lines that threads which never wait posted while the log was busy, and the counts of
      // requests that were refused or dropped in a flood.
      EngineLogFlush();
      RequestFloodFlush(false);
      if (!ManagerPresent()) {
        managerTold = false;
      } else if (!managerTold && TimerSearchRequestedOrRunning()) {
        EngineNoticeSend(kNoticeTimerSearching, kResultSearching);
        managerTold = true;
      }
    }

    MailslotMessage request;
    platform::MailslotSender sender;
    uint32_t error = 0;
    const int read = MailslotRead(EngineSlot, request, 0, &sender, &error);
    if (read == 1) continue;  // nothing, or only a datagram of the wrong size, which is dropped
    if (read != 0) {
      LoopLog(kLogFailure, WithError(kReadFailedString, error), u"0006");
      continue;
    }

    // Every line the request causes here counts against its sender's budget.
    const LogFloodScope requestLines(RequestSenderLogGate(sender));
    const DispatchResult result = CommandDispatch(request, sender, reply);
    // A refused request has its own line.
    if (result == DispatchResult::kRefused) continue;
    RequestLog(request, reply);
    if (request.letter == kRequestSearch && request.subCode == '3') managerTold = false;
    if (result == DispatchResult::kReply && ManagerPresent()) {
      EngineMessageSend(reply, kManagerSlotName);
      SearchReplyPending = 0;
      if (TellsSearchState(reply)) managerTold = true;
    }
  }
}

}  // namespace kestrin
