#include "engine/switch_poll/switch_poll_step.h"

#include <cstdio>
#include <string>

#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_parsers.h"
#include "engine/switch_poll/switch_poll_sequence.h"
#include "engine/switch_poll/switch_poll_tables.h"
#include "engine/switch_poll/switch_queries.h"
#include "platform/snmp/snmp_oid.h"
#include "platform/win_error.h"

namespace kestrin {
SwitchPollStep::SwitchPollStep(int switchIndex, std::string_view community)
    : switchIndex_(switchIndex),
      target_{&SwitchRequests[static_cast<size_t>(switchIndex)],
              SwitchTable[static_cast<size_t>(switchIndex)].addressText, nullptr},
      community_(community) {
  budget_.requestsLeft = kSwitchPollRequestBudget;
  budget_.deadline = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(SnmpScaledMs(kSwitchPollTimeBudgetMs));
  budget_.stopRequested = SearchStopRequested;
  target_.request->budget = &budget_;
}

SwitchPollStep::~SwitchPollStep() { SnmpDetachBudget(*target_.request); }

uint32_t SwitchPollStep::operator()(uint32_t code, std::string_view oidText, uint32_t pduType,
                                    uint32_t waitMs, std::string_view community) {
  last_ = {};
  if (SnmpBudgetSpentNow(budget_)) return kStepWaitFailed;
  const SwitchQuery& query = SwitchQueryOf(code);
  SwitchEntry& hub = SwitchTable[static_cast<size_t>(switchIndex_)];
  SnmpExchange exchange;
  exchange.target = target_;
  exchange.community = community.data() != nullptr ? community : community_;
  exchange.oidText = oidText;
  exchange.pduType = pduType;
  exchange.waitMs = waitMs;
  if (query.perPort) exchange.rowsExpected = static_cast<uint32_t>(HubInterfaces().size());
  // A row is the walk's while its parser finds it in the query's column.
  last_ = SnmpSharedExchange(
      exchange, [&](const platform::SnmpVarBind& vb) { return SwitchParse(query, hub, vb); });

  switch (last_.end) {
    case SnmpExchangeEnd::kDone:
      return 0;
    case SnmpExchangeEnd::kRowLimit:
      if (query.forwarding) PollHub.forwardingCut = true;
      return 0;
    case SnmpExchangeEnd::kNotMovingOn:
      // The agent's error ended that walk, logged; what it read stands, and the poll goes on.
      LogNotMovingOn(code, oidText);
      return 0;
    case SnmpExchangeEnd::kErrorStatus:
      return kStepErrorStatus;
    case SnmpExchangeEnd::kNoAnswer:
      return kStepNoAnswer;
    case SnmpExchangeEnd::kNotSent:
      // A request that did not go out has nothing to wait for; one that failed at the send itself
      // counts as a wait that ran out, the cause a waiter would have seen.
      if (!sendFailed_) {
        sendFailed_ = true;
        sendError_ = platform::GetLastError();
      }
      return last_.sendStep == kSnmpStepSend ? kStepWaitFailed : kStepNotSent;
    case SnmpExchangeEnd::kWaitRanOut:
    case SnmpExchangeEnd::kBudgetSpent:
      break;
  }
  return kStepWaitFailed;
}

uint32_t SwitchPollStep::operator()(uint32_t code, std::string_view community) {
  const SwitchQuery& query = SwitchQueryOf(code);
  const std::string column = query.column != nullptr
                                 ? std::string(query.column)
                                 : platform::SnmpOidToText(SwitchQueryColumn(query));
  return (*this)(code, column, SwitchQueryPdu(query.shape), query.waitMs, community);
}

uint32_t SwitchPollStep::LastRowIndex(const platform::SnmpOid& column) const {
  if (last_.rows == 0 || last_.lastRow.size() <= column.size()) return 0;
  return last_.lastRow[column.size()];
}

void SwitchPollStep::LogNotMovingOn(uint32_t code, std::string_view oidText) {
  if (notMovingOnLogged_) return;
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
