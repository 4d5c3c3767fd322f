#pragma once
// One exchange of the hub poll and its judgement: ask, hand the rows to the query's parser, and
// turn how the exchange ended into a step cause (0 when it was answered). What each query asks,
// and how, is its row of the query table (switch_queries.h).

#include <cstdint>
#include <string_view>

#include "engine/snmp/snmp_request.h"
#include "platform/snmp/snmp_types.h"

namespace kestrin {

// The bound of one hub's poll: the requests it may send (a column that never ends, a v1 agent
// walked row by row) and the time it may take (an agent that answers every row slowly). A hub of
// 300 ports and 7,000 MACs walked row by row takes about 30,000 requests.
inline constexpr uint32_t kSwitchPollRequestBudget = 50000;
inline constexpr uint32_t kSwitchPollTimeBudgetMs = 300000;

// How a step of the poll ended. Only the agent's refusal says something lasting of the agent (it
// has no such object); a step that a stop, the poll's limit or the agent's silence ended, or
// whose request could not go out, says nothing of it, and leaves no mark that outlasts the poll.
enum class StepEnd : uint8_t {
  kAnswered,  // the agent answered; a walk read its column to the end, or as far as it could go
  kRefused,   // the agent answered with an error status or an exception
  kEnded,     // a stop, the poll's limit, the agent's silence, or a request that was not sent
};

struct StepOutcome {
  StepEnd end = StepEnd::kAnswered;
  // What the step adds to its base in the poll's result: 0 when answered, else kStepWaitFailed,
  // kStepNotSent, kStepErrorStatus or kStepNoAnswer.
  uint32_t cause = 0;
  // A walk: the OID of the last row it read, where it stopped, whatever ended it; empty when it
  // read none.
  platform::SnmpOid stoppedAt;

  bool Answered() const { return end == StepEnd::kAnswered; }
  bool Refused() const { return end == StepEnd::kRefused; }
};

class SwitchPollStep {
 public:
  // The hub at table position `switchIndex`, asked in `community` unless a request names another.
  // The hub's requests count against the poll's budget from here until the step goes.
  SwitchPollStep(int switchIndex, std::string_view community);
  ~SwitchPollStep();
  SwitchPollStep(const SwitchPollStep&) = delete;
  SwitchPollStep& operator=(const SwitchPollStep&) = delete;

  // Asks the query of `code` as its row says (its shape and its wait), `oidText` being the
  // column or object the poll names for it (the hub's chosen column, or an instance under the
  // row's column), and hands every row to the query's parser, in the row's column where it names
  // one, else in `oidText`, until a row leaves it; `community` in place of the hub's where given.
  // A walk that an answer not moving on ended is logged (once per hub) and counts as answered
  // with the rows it read. Once the poll's budget is spent (or a stop came, or the agent went
  // silent), nothing more is sent and every step ends (kStepWaitFailed).
  StepOutcome Ask(uint32_t code, std::string_view oidText, std::string_view community = {});
  // Asks the query of `code` in the column its row names.
  StepOutcome operator()(uint32_t code, std::string_view community = {});

  // Whether a request could not be sent, and the Windows error of the first that was not.
  bool SendFailed() const { return sendFailed_; }
  uint32_t SendError() const { return sendError_; }
  // Why the poll ended early (SnmpBudgetSpent), kBudgetLeft while it did not.
  uint8_t BudgetSpent() const { return budget_.spent.load(); }

 private:
  void LogNotMovingOn(uint32_t code, std::string_view oidText);

  int switchIndex_;
  SnmpTarget target_;
  std::string_view community_;
  bool sendFailed_ = false;
  uint32_t sendError_ = 0;
  bool notMovingOnLogged_ = false;
  SnmpPollBudget budget_;
};

}  // namespace kestrin
