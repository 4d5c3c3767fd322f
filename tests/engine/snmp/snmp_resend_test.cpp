// When a request goes out again, without sockets or clocks: agents modelled as the times of their
// answers, fed to the rules as the exchange feeds them, and the resend time read after; and a
// link that loses answers and jitters, asked thousands of requests by the rules as the exchange
// and the session ask them, over many seeds.

#include "engine/snmp/snmp_resend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kestrin::testing {
namespace {

constexpr uint32_t kTimeoutMs = 2000;
constexpr uint32_t kUntimedMs = kSnmpUntimedResendMs;

// `count` answers of the agent to requests of `kind` sent once, each taking ms.
void Answers(SnmpPace& pace, int count, uint32_t ms, SnmpAskKind kind = kAskOneRow) {
  for (int i = 0; i < count; ++i) SnmpResendAnswered(pace, kind, uint64_t{ms} * 1000, 0);
}

uint32_t Wait(const SnmpPace& pace, SnmpAskKind kind = kAskOneRow, int32_t rows = 1,
              uint32_t timeoutMs = kTimeoutMs, bool again = false) {
  return SnmpResendMs(pace, kind, rows, again, timeoutMs, kUntimedMs);
}

// Of an agent none of whose answers was timed, a request goes once within each time-out: a slow
// agent that answers one request at a time would meet its copy first. A kind of request never
// timed of an agent whose other kind was waits a conservative first time, and no less than the
// other kind: the first GETBULK after quick GETs is not sent again at a GET's time, nor a slow
// agent's sooner than its GETs take.
TEST(SnmpResendTest, AKindNotYetTimedWaitsAConservativeFirstTime) {
  SnmpPace pace;
  EXPECT_EQ(Wait(pace), kTimeoutMs);
  EXPECT_EQ(Wait(pace, kAskBulk, 40), kTimeoutMs);
  EXPECT_EQ(Wait(pace, kAskOneRow, 1, kTimeoutMs, true), kTimeoutMs);

  SnmpPace quick = pace;
  Answers(quick, 20, 2);
  EXPECT_LT(Wait(quick), 100u);
  EXPECT_EQ(Wait(quick, kAskBulk, 40), kUntimedMs);
  EXPECT_EQ(Wait(quick, kAskBulk, 40, 500), 500u) << "never past the time-out";
  Answers(quick, 1, 400, kAskBulk);
  EXPECT_GE(Wait(quick, kAskBulk, 40), 400u);
  EXPECT_LT(Wait(quick), 100u) << "a GETBULK's time moved a GET's";

  SnmpPace slow = pace;
  Answers(slow, 20, 1500);
  EXPECT_EQ(Wait(slow, kAskBulk, 40), kTimeoutMs);
}

// An agent whose answers take a steady time is asked again after half as long again, at least
// kSnmpLeastMarginMs later, once the variation of its first answers has settled: a lost answer
// costs about two answer times, not the time-out.
TEST(SnmpResendTest, ASteadyAgentIsAskedAgainAfterItsTimeAndAMargin) {
  struct Case {
    const char* name;
    uint32_t answerMs;
    uint32_t least;
    uint32_t most;
  };
  const Case cases[] = {
      {"100 ms an answer", 100, 150, 160},
      {"40 ms an answer: the least margin", 40, 90, 92},
      {"a quick agent: the least margin", 1, 51, 52},
      {"1.5 s an answer under a 2 s time-out: never sent twice", 1500, kTimeoutMs, kTimeoutMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnmpPace pace;
    Answers(pace, 40, c.answerMs);
    const uint32_t resend = Wait(pace);
    EXPECT_GE(resend, c.least);
    EXPECT_LE(resend, c.most);
  }
}

// A GETBULK waits what the line through the agent's answers of different sizes gives its rows,
// when that is longer than its GETBULKs took so far: a request of twice the rows is not sent
// again at the time of the smaller ones.
TEST(SnmpResendTest, AGetBulkWaitsWhatTheLineGivesItsRows) {
  SnmpPace pace;
  Answers(pace, 20, 220, kAskBulk);
  pace.seenRows[0] = 40;
  pace.seenMs[0] = 420;
  pace.seenRows[1] = 20;
  pace.seenMs[1] = 220;  // 20 ms and 10 ms a row
  EXPECT_LT(Wait(pace, kAskBulk, 20), 420u);
  EXPECT_GE(Wait(pace, kAskBulk, 80), 820u);
}

// Karn's rule: an answer that came after a resend may answer any try, and is no sample, whether it
// came soon after the last try (the answer to an earlier one, late) or long after it. The wait of
// the requests after it is doubled for every resend and stays so until a request sent once is
// answered; that answer's time is the sample, and the wait comes back to it. A request asked again
// after a silence is not backed off: its first asking's tries were lost, not answered late.
TEST(SnmpResendTest, AnAnswerAfterAResendIsNoSampleAndBacksTheWaitOff) {
  constexpr uint32_t kLongTimeoutMs = 10000;
  SnmpPace steady;
  Answers(steady, 40, 40);
  const uint32_t wait = Wait(steady, kAskOneRow, 1, kLongTimeoutMs);
  struct Case {
    const char* name;
    uint32_t tookMs;
    uint32_t resends;
    uint32_t waitAfter;
  };
  const Case cases[] = {
      {"soon after the resend", wait + 5, 1, 2 * wait},
      {"long after the resend", wait + 40, 1, 2 * wait},
      {"after three resends", 7 * wait + 30, 3, 8 * wait},
      {"after the first asking, in the second", kLongTimeoutMs + 40, 1, 2 * wait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnmpPace pace = steady;
    SnmpResendAnswered(pace, kAskOneRow, uint64_t{c.tookMs} * 1000, c.resends);
    EXPECT_EQ(pace.times[kAskOneRow].smoothedUs, steady.times[kAskOneRow].smoothedUs);
    EXPECT_EQ(pace.times[kAskOneRow].variationUs, steady.times[kAskOneRow].variationUs);
    EXPECT_NEAR(Wait(pace, kAskOneRow, 1, kLongTimeoutMs), c.waitAfter, 2);
    EXPECT_EQ(Wait(pace, kAskOneRow, 1, kLongTimeoutMs, true), wait)
        << "a request asked again after a silence backed off";
    EXPECT_EQ(Wait(pace, kAskOneRow, 1, 100), 100u) << "never past the time-out";
    Answers(pace, 1, 40);
    EXPECT_EQ(Wait(pace, kAskOneRow, 1, kLongTimeoutMs), wait);
  }
}

// One slow answer among quick ones (a table the agent built first) holds the next resends back by
// the variation it raised, and that gives way answer by answer: the wait is near the steady one
// again after a few dozen quick answers, never held at the slow answer for good.
TEST(SnmpResendTest, ASlowAnswerHoldsTheResendsBackUntilQuickAnswersOutweighIt) {
  SnmpPace pace;
  Answers(pace, 40, 10);
  const uint32_t steady = Wait(pace);
  Answers(pace, 1, 900);
  EXPECT_GE(Wait(pace), 900u);
  Answers(pace, 40, 10);
  EXPECT_LE(Wait(pace), steady + 10);
}

// The tries of an asking: each waits twice the one before, and they go on until the time-out, at
// most kSnmpMostTries.
TEST(SnmpResendTest, TheTriesOfAnAskingDoubleUntilTheTimeOut) {
  struct Case {
    uint32_t resendMs;
    uint32_t timeoutMs;
    uint32_t tries;  // the last leaves (2^(tries-1) - 1) x resendMs after the first
  };
  const Case cases[] = {
      {50, 2000, 6},   {300, 2000, 3}, {1000, 2000, 2}, {1999, 2000, 2},
      {2000, 2000, 1}, {1, 2000, 8},   {50, 5000, 7},   {1000, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.resendMs) + " ms in " + std::to_string(c.timeoutMs) + " ms");
    EXPECT_EQ(SnmpResendTries(c.resendMs, c.timeoutMs), c.tries);
  }
}

// A link between the exchange and the agent, as the exchange and the session meet it: each try of
// a request draws its answer's time and whether that answer is lost, by a generator of a fixed
// seed, and the first answer to come is the request's.
struct Link {
  uint32_t fixedMs = 0;   // every answer
  uint32_t jitterMs = 0;  // up to so much more, evenly spread
  uint32_t lossOneIn = 0;
  uint32_t seed = 1;
};

struct Asked {
  uint32_t agentGone = 0;       // requests whose two askings went unanswered
  std::vector<uint32_t> waits;  // the first wait of every request
};

// Asks `requests` GETs over the link as the exchange asks them: an asking's tries go out after
// the first wait and twice each wait before, within the time-out; an asking left unanswered is
// asked once more, the same request, so that a late answer to the first asking counts too. Every
// answer feeds the rules as the exchange feeds them.
Asked AskOver(const Link& link, SnmpPace& pace, uint32_t requests) {
  std::mt19937 draw(link.seed);
  Asked asked;
  const double timeout = kTimeoutMs;
  for (uint32_t r = 0; r < requests; ++r) {
    asked.waits.push_back(Wait(pace));
    std::vector<double> sent[2];    // by asking
    double answered = 2 * timeout;  // none
    for (int asking = 0; asking < 2 && answered >= asking * timeout; ++asking) {
      const uint32_t wait = Wait(pace, kAskOneRow, 1, kTimeoutMs, asking == 1);
      const uint32_t tries = SnmpResendTries(wait, kTimeoutMs);
      const double end = asking * timeout + timeout;
      double at = asking * timeout;
      double next = wait;
      for (uint32_t t = 0; t < tries && at < end && at < answered; ++t) {
        sent[asking].push_back(at);
        const bool lost = link.lossOneIn != 0 && draw() % link.lossOneIn == 0;
        const double took =
            link.fixedMs + (link.jitterMs == 0 ? 0.0 : double(draw() % (link.jitterMs + 1)));
        if (!lost) answered = std::min(answered, at + took);
        at += next;
        next *= 2;
      }
    }
    if (answered >= 2 * timeout) {
      ++asked.agentGone;
      continue;
    }
    // The retries of the asking that was answered; an answer in the second may be to the first.
    const int asking = answered >= timeout ? 1 : 0;
    uint32_t resends = asking;
    for (const double at : sent[asking]) resends += at < answered ? 1 : 0;
    --resends;
    // Its time, from the answered asking's first try.
    answered -= asking * timeout;
    SnmpResendAnswered(pace, kAskOneRow, static_cast<uint64_t>(answered * 1000), resends);
  }
  return asked;
}

uint32_t Percentile(std::vector<uint32_t> v, size_t percent) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * percent / 100)];
}

// An agent losing one answer in five, its answers steady or jittering between 10 and 150 ms (as a
// switch a few hops away, or a busy one, answers), keeps over thousands of requests the wait it
// has without loss: no answer to a resend raises it, a backed-off wait comes back at the next
// clean answer. Its poll never ends: no request goes unanswered through both askings.
TEST(SnmpResendTest, AnAgentLosingOneAnswerInFiveKeepsItsWaitAndIsNeverGivenUp) {
  struct Case {
    const char* name;
    Link link;
  };
  const Case cases[] = {
      {"20 ms an answer", {.fixedMs = 20}},
      {"10 to 150 ms an answer", {.fixedMs = 10, .jitterMs = 140}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnmpPace clean;
    AskOver(c.link, clean, 200);
    const Asked steady = AskOver(c.link, clean, 3000);
    const uint32_t steadyWait = Percentile(steady.waits, 50);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      Link lossy = c.link;
      lossy.lossOneIn = 5;
      lossy.seed = seed;
      SnmpPace pace;
      AskOver(c.link, pace, 200);
      const Asked asked = AskOver(lossy, pace, 3000);
      // A wait backed off comes back at the next request answered at its first try: four in
      // five are, so a run of requests backed off is short.
      size_t run = 0;
      size_t longestRun = 0;
      for (const uint32_t wait : asked.waits) {
        run = wait > 2 * steadyWait ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
      }
      EXPECT_EQ(asked.agentGone, 0u);
      EXPECT_LE(Percentile(asked.waits, 50), steadyWait * 5 / 4) << steadyWait << " ms steady";
      EXPECT_LE(Percentile(asked.waits, 90), steadyWait * 3) << steadyWait << " ms steady";
      EXPECT_LE(longestRun, 6u);
    }
  }
}

}  // namespace
}  // namespace kestrin::testing
