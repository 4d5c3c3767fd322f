#include "engine/snmp/switch_poll_step.h"

#include <cstdio>
#include <string>

#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/snmp/switch_oids.h"
#include "engine/snmp/switch_parsers.h"
#include "engine/snmp/switch_poll_sequence.h"
#include "engine/snmp/switch_poll_tables.h"
#include "engine/snmp/switch_queries.h"
#include "platform/snmp/snmp_oid.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// The engine stops, or the search is cancelled: a poll ends at its next answer.
bool StopRequested() { return EngineIsStopping() || SearchAbort.load() != 0; }

}  // namespace

SwitchPollStep::SwitchPollStep(int switchIndex, std::string_view community)
    : switchIndex_(switchIndex),
      target_{&SwitchRequests[static_cast<size_t>(switchIndex)],
              SwitchTable[static_cast<size_t>(switchIndex)].addressText, nullptr},
      community_(community) {
  budget_.requestsLeft = kSwitchPollRequestBudget;
  budget_.deadline = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(SnmpScaledMs(kSwitchPollTimeBudgetMs));
  budget_.stopRequested = StopRequested;
  target_.request->budget = &budget_;
}

SwitchPollStep::~SwitchPollStep() { SnmpDetachBudget(*target_.request); }

uint32_t SwitchPollStep::operator()(uint32_t code, std::string_view oidText, uint32_t pduType,
                                    uint32_t waitMs, std::string_view community) {
  if (SnmpBudgetSpentNow(budget_)) return kStepWaitFailed;
  SnmpSharedSession.switchQueryCode = code;
  const std::string_view context = community.data() != nullptr ? community : community_;
  SnmpSharedSession.switchWalk = pduType == kSnmpPduWalk;
  const int step = SnmpSwitchRequest(target_, context, oidText, pduType);
  if (step != kSnmpSent) {
    // The budget ran out or a stop came between the check above and the send: nothing failed,
    // and the poll's log line says why it ended.
    if (budget_.spent.load() != kBudgetLeft) return kStepWaitFailed;
    // A request that did not go out has nothing to wait for. One that failed at the send itself
    // had its event reset already: a waiter would only have seen its time run out, and that is
    // the cause it reports.
    if (!sendFailed_) {
      sendFailed_ = true;
      sendError_ = platform::GetLastError();
    }
    return step == kSnmpStepSend ? kStepWaitFailed : kStepNotSent;
  }
  uint32_t cause = 0;
  if (SnmpWaitQuietWithin(waitMs, budget_) != kSnmpWaitSignalled) {
    SnmpCancelRequest(*target_.request);
    cause = kStepWaitFailed;
  } else {
    switch (target_.request->state) {
      case kSnmpIdle:
      case kSnmpNotSent:
        cause = kStepNotSent;
        break;
      case kSnmpErrorStatus:
        cause = kStepErrorStatus;
        break;
      case kSnmpTransportError:
        cause = kStepNoAnswer;
        break;
      default:
        break;
    }
  }
  if (pduType == kSnmpPduWalk) {
    NoteWalkEnd(code, oidText);
    // The agent's error ended that walk, logged; what it read stands, and the poll goes on.
    if (target_.request->walkEnd == kWalkNotMovingOn) return 0;
  }
  return cause;
}

uint32_t SwitchPollStep::operator()(uint32_t code, std::string_view community) {
  const SwitchQuery& query = SwitchQueryOf(code);
  const std::string column = query.column != nullptr
                                 ? std::string(query.column)
                                 : platform::SnmpOidToText(SwitchQueryColumn(query));
  return (*this)(code, column, SwitchQueryPdu(query.shape), query.waitMs, community);
}

void SwitchPollStep::NoteWalkEnd(uint32_t code, std::string_view oidText) {
  const uint8_t end = target_.request->walkEnd;
  if (SwitchQueryOf(code).forwarding && end == kWalkCutByLimit) PollHub.forwardingCut = true;
  if (end != kWalkNotMovingOn || notMovingOnLogged_) return;
  // An agent that answers a walk with the same OID again, or an earlier one, would be asked
  // without end; its walk ended at once. Said once per hub and poll.
  notMovingOnLogged_ = true;
  char text[200];
  std::snprintf(text, sizeof text, " SNMP walk ended, the answers did not move on:[%-15s] [%.*s]",
                SwitchTable[static_cast<size_t>(switchIndex_)].addressText,
                static_cast<int>(oidText.size()), oidText.data());
  SnmpLogNumbered('N', code, 1, "SwitchPollSequence", text);
}

}  // namespace kestrin
