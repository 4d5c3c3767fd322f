// When a request goes out again, without sockets or clocks: agents modelled as the times of their
// answers, fed to the rules as the exchange feeds them, and the resend time read after.

#include "engine/snmp/snmp_resend.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kestrin::testing {
namespace {

constexpr uint32_t kTimeoutMs = 2000;

// `count` answers of the agent, each before any resend, each taking ms.
void Answers(SnmpPace& pace, int count, uint32_t ms) {
  for (int i = 0; i < count; ++i)
    SnmpResendTimed(pace, uint64_t{ms} * 1000, uint64_t{ms} * 1000, false);
}

// Nothing timed yet: the request goes once and waits its whole time-out.
TEST(SnmpResendTest, AnAgentNotYetTimedIsGivenTheWholeTimeOut) {
  const SnmpPace pace;
  EXPECT_EQ(SnmpResendMs(pace, 1, kTimeoutMs), kTimeoutMs);
}

// An agent whose answers take a steady time is asked again after half as long again, once the
// spread of its first answers has settled: a lost answer costs less than two answer times, not
// the time-out.
TEST(SnmpResendTest, ASteadyAgentIsAskedAgainAfterHalfItsTimeMore) {
  struct Case {
    const char* name;
    uint32_t answerMs;
    uint32_t least;
    uint32_t most;
  };
  const Case cases[] = {
      {"100 ms an answer", 100, 150, 160},
      {"40 ms an answer", 40, 60, 64},
      {"a quick agent: never sooner than the least resend", 1, kSnmpLeastResendMs,
       kSnmpLeastResendMs},
      {"1.5 s an answer under a 2 s time-out: never sent twice", 1500, kTimeoutMs, kTimeoutMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnmpPace pace;
    Answers(pace, 20, c.answerMs);
    const uint32_t resend = SnmpResendMs(pace, 1, kTimeoutMs);
    EXPECT_GE(resend, c.least);
    EXPECT_LE(resend, c.most);
  }
}

// The first resend waits at least the longest answer the agent gave: an agent slow on one request
// (a large table it builds first) is not flooded with tries of the next such request.
TEST(SnmpResendTest, TheFirstResendWaitsAtLeastTheLongestAnswer) {
  SnmpPace pace;
  Answers(pace, 20, 10);
  Answers(pace, 1, 900);
  Answers(pace, 20, 10);
  EXPECT_GE(SnmpResendMs(pace, 1, kTimeoutMs), 900u);
}

// An answer that came only after a resend may be the agent's to either try, and lowers nothing.
// Soon after the resend (sooner than half the agent's time), it answers the first try: the agent
// became slower, and its next request is not sent again before that time. Later, it answers the
// resend after a lost datagram: what was learnt stays, and a loss costs no more the next time.
TEST(SnmpResendTest, AnAnswerAfterAResendRaisesTheAgentsTimeWithoutLoweringIt) {
  constexpr uint32_t kLongTimeoutMs = 10000;
  SnmpPace pace;
  Answers(pace, 20, 40);
  const uint32_t steady = SnmpResendMs(pace, 1, kLongTimeoutMs);

  SnmpPace lost = pace;
  SnmpResendTimed(lost, uint64_t{steady + 41} * 1000, 41 * 1000, true);
  EXPECT_LE(SnmpResendMs(lost, 1, kLongTimeoutMs), steady * 11 / 10);
  SnmpResendTimed(lost, uint64_t{steady + 5} * 1000, 5 * 1000, true);  // a quick lost datagram
  EXPECT_GE(lost.answerUs, 40u * 1000) << "lowered";

  SnmpPace slower = pace;
  // Resent after `steady`, answered 5 ms later: the first try's answer, 5 ms after the resend.
  SnmpResendTimed(slower, uint64_t{steady + 5} * 1000, 5 * 1000, true);
  EXPECT_GT(SnmpResendMs(slower, 1, kLongTimeoutMs), steady + 5);
  EXPECT_EQ(SnmpResendMs(slower, 1, 50), 50u) << "never past the time-out";
}

}  // namespace
}  // namespace kestrin::testing
