// A walk of many requests through a link that loses one answer in five, against the in-process
// agent whose answers take a steady time or jitter between 10 and 150 ms (by a fixed seed), as a
// switch a few hops away or one busy building a table answers: the walk reads every row, the
// poll it counts against never takes the agent for gone, and the time a request waits before it
// goes again stays near what the agent's answers take without loss.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/snmp/snmp_resend.h"
#include "tests/engine/snmp/snmp_poll_fixture.h"
#include "tests/engine/snmp/snmp_walk_fixture.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {
namespace {

constexpr int kRows = 120;
constexpr uint16_t kTimeoutCs = 200;  // 2 s, as a search gives a hub at least
constexpr uint32_t kTimeoutMs = kTimeoutCs * 10;

class SnmpLossPeerTest : public SnmpWalkFixture {};

uint32_t WaitOf(const PolledRecord& record) {
  return SnmpResendMs(record.request.profile.pace, kAskOneRow, 1, false, kTimeoutMs,
                      kSnmpUntimedResendMs);
}

// The waits of the requests of a walk of the column, sampled at each row, and how it ended.
struct Walked {
  SnmpExchangeResult ended;
  std::vector<uint32_t> waits;
};

Walked WalkSampling(PolledRecord& hub, const SnmpExchange& walk) {
  Walked walked;
  const SnmpRowHandler keep = KeepRows(hub);
  walked.ended = SnmpSharedExchange(walk, [&](const platform::SnmpVarBind& row) {
    walked.waits.push_back(WaitOf(hub));
    return keep(row);
  });
  return walked;
}

uint32_t Median(std::vector<uint32_t> waits) {
  if (waits.empty()) return 0;
  std::sort(waits.begin(), waits.end());
  return waits[waits.size() / 2];
}

TEST_F(SnmpLossPeerTest, AnAgentLosingOneAnswerInFiveKeepsItsWaitAndItsPoll) {
  struct Case {
    const char* name;
    FakeSnmpAgent::Faults faults;
  };
  const Case cases[] = {
      {"20 ms an answer", {.delayMs = 20}},
      {"10 to 150 ms an answer", {.delayMs = 10, .jitterMs = 140}},
  };
  UseAgent(agent_.Port(), 1);
  Rows(kRows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What a request waits, walked without loss.
    ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
    PolledRecord& clean = Record(kColumn);
    clean.request.profile.bulk = kBulkRefused;  // a request a row
    agent_.SetFaults(c.faults);
    SnmpExchange walk = ColumnWalk(clean);
    walk.timeoutCs = kTimeoutCs;
    const Walked lossless = WalkSampling(clean, walk);
    ASSERT_EQ(lossless.ended.end, SnmpExchangeEnd::kDone);
    const uint32_t steady = Median(lossless.waits);
    SnmpSessionClose();

    for (const uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
      PolledRecord& hub = Record(kColumn);
      hub.request.profile = clean.request.profile;
      SnmpPollBudget budget;
      budget.requestsLeft = 10000;
      budget.deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
      hub.request.budget = &budget;
      FakeSnmpAgent::Faults faults = c.faults;
      faults.lossOneIn = 5;
      faults.lossSeed = seed;
      agent_.SetFaults(faults);
      walk.target = hub.Target();
      const Walked lossy = WalkSampling(hub, walk);
      hub.request.budget = nullptr;
      SnmpSessionClose();

      EXPECT_EQ(lossy.ended.end, SnmpExchangeEnd::kDone);
      EXPECT_EQ(budget.spent.load(), kBudgetLeft) << "the agent was taken for gone";
      EXPECT_EQ(hub.rows.size(), size_t{kRows});
      EXPECT_GE(agent_.Lost(), kRows / 10u);
      // A resend's answer backs the wait off until the next answer to a request sent once.
      size_t run = 0;
      size_t longestRun = 0;
      for (const uint32_t wait : lossy.waits) {
        run = wait > 2 * steady ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
      }
      EXPECT_LE(Median(lossy.waits), steady * 3 / 2) << steady << " ms without loss";
      EXPECT_LE(longestRun, 6u) << steady << " ms without loss";
    }
  }
}

}  // namespace
}  // namespace kestrin::testing
