#include "engine/switch_poll/switch_poll_step.h"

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
namespace {

// The step's outcome by how its exchange ended.
StepOutcome OutcomeOf(const SnmpExchangeResult& ended) {
  StepOutcome outcome;
  outcome.cause = SnmpStepCause(ended);
  outcome.end = outcome.cause == 0                  ? StepEnd::kAnswered
                : outcome.cause == kStepErrorStatus ? StepEnd::kRefused
                                                    : StepEnd::kEnded;
  outcome.stoppedAt = ended.lastRow;
  return outcome;
}

}  // namespace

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

StepOutcome SwitchPollStep::Ask(uint32_t code, std::string_view oidText,
                                std::string_view community) {
  if (SnmpBudgetSpentNow(budget_)) return {StepEnd::kEnded, kStepWaitFailed, {}};
  const SwitchQuery& query = SwitchQueryOf(code);
  SwitchEntry& hub = SwitchTable[static_cast<size_t>(switchIndex_)];
  SnmpExchange exchange;
  exchange.target = target_;
  exchange.community = community.data() != nullptr ? community : community_;
  exchange.oidText = oidText;
  exchange.pduType = SwitchQueryPdu(query.shape);
  exchange.waitMs = query.waitMs;
  // The hub's own time-out, as its sweep request had: each asking of a request waits it, its
  // tries going out within it.
  if (hub.snmpTimeout != 0) exchange.timeoutCs = hub.snmpTimeout;
  if (query.perPort) exchange.rowsExpected = static_cast<uint32_t>(HubInterfaces().size());
  // The column travels with the ask: the row's, or the one the poll named.
  platform::SnmpOid named;
  if (query.column == nullptr) platform::SnmpOidFromText(oidText, named);
  const platform::SnmpOid& column = query.column != nullptr ? SwitchQueryColumn(query) : named;
  // A row is the walk's while its parser finds it in the column.
  const SnmpExchangeResult ended = SnmpSharedExchange(
      exchange,
      [&](const platform::SnmpVarBind& vb) { return SwitchParse(query, column, hub, vb); });

  if (ended.end == SnmpExchangeEnd::kRowLimit && query.forwarding) PollHub.forwardingCut = true;
  // The agent's error ended that walk, logged; what it read stands, and the poll goes on.
  if (ended.end == SnmpExchangeEnd::kNotMovingOn) LogNotMovingOn(code, oidText);
  if (ended.end == SnmpExchangeEnd::kNotSent && !sendFailed_) {
    sendFailed_ = true;
    sendError_ = platform::GetLastError();
  }
  return OutcomeOf(ended);
}

StepOutcome SwitchPollStep::operator()(uint32_t code, std::string_view community) {
  const SwitchQuery& query = SwitchQueryOf(code);
  return Ask(code, query.column != nullptr ? query.column : "", community);
}

void SwitchPollStep::LogNotMovingOn(uint32_t code, std::string_view oidText) {
  // Said once per hub and poll.
  if (notMovingOnLogged_) return;
  notMovingOnLogged_ = true;
  SnmpLogNotMovingOn("SwitchPollSequence", code,
                     SwitchTable[static_cast<size_t>(switchIndex_)].addressText, oidText);
}

}  // namespace kestrin
