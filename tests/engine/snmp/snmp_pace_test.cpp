// The pace of a walk, without sockets or clocks: agents modelled as the time their answers take
// (a fixed part and a part per row) and the size above which they answer tooBig, walked by the
// same rules the request layer follows at each answer, silence and tooBig.

#include "engine/snmp/snmp_pace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/snmp/snmp_request.h"

namespace kestrin::testing {
namespace {

// An agent as the pace meets it.
struct ModelAgent {
  uint32_t fixedMs = 0;      // every answer
  uint32_t perRowMs = 0;     // each row of it
  size_t largestAnswer = 0;  // bytes; 0: any
  // Answers lost, by their number (from 1); none when empty.
  std::vector<int> lost;
  // Each answer takes up to so many ms more or less, by a generator of a fixed seed.
  uint32_t jitterMs = 0;
  uint32_t seed = 1;
};

struct Walked {
  int requests = 0;
  int silences = 0;
  int tooBig = 0;
  uint32_t rows = 0;
  uint64_t ms = 0;             // the walk's time, waits included
  std::vector<int32_t> asked;  // the rows of each request, in order
};

constexpr size_t kRowBytes = 40;
constexpr uint32_t kTimeoutMs = 5000;

// Walks `rows` rows (or until `limitMs` passed) as the exchange does with retries 0: a request
// whose answer would come after the time-out, or is lost, is a silence; one larger than the
// agent sends is tooBig.
Walked Walk(SnmpPace& pace, const ModelAgent& agent, uint32_t rows, uint64_t limitMs = UINT64_MAX,
            int* answerNumber = nullptr) {
  Walked w;
  int local = 0;
  int& answered = answerNumber != nullptr ? *answerNumber : local;
  std::mt19937 jitter(agent.seed);
  int32_t asked = SnmpPaceRows(pace, kRowBytes);
  while (w.rows < rows && w.ms < limitMs) {
    ++w.requests;
    w.asked.push_back(asked);
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(asked), rows - w.rows);
    const int64_t jitterMs =
        agent.jitterMs == 0
            ? 0
            : static_cast<int64_t>(jitter() % (2 * agent.jitterMs + 1)) - agent.jitterMs;
    const uint32_t took =
        static_cast<uint32_t>(std::max<int64_t>(agent.fixedMs + agent.perRowMs * n + jitterMs, 0));
    const bool lost =
        std::find(agent.lost.begin(), agent.lost.end(), ++answered) != agent.lost.end();
    if (agent.largestAnswer != 0 && n * kRowBytes > agent.largestAnswer && !lost) {
      ++w.tooBig;
      w.ms += 1;
      asked = SnmpPaceTooBig(pace, asked, kRowBytes);
      EXPECT_GT(asked, 0);
      continue;
    }
    if (took > kTimeoutMs || lost) {
      ++w.silences;
      w.ms += kTimeoutMs;
      asked = SnmpPaceSilent(pace, asked, kTimeoutMs);
      continue;
    }
    w.ms += took;
    w.rows += n;
    SnmpPaceAnswered(pace, n, took, kTimeoutMs, false);
    asked = SnmpPaceRows(pace, kRowBytes);
  }
  return w;
}

// An agent that takes 3 s for any answer and 80 ms a row answers 25 rows within a 5 s time-out:
// once it was found slow, requests ask close to that, not one row each.
TEST(SnmpPaceTest, AFixedDelayAndATimePerRowAreBothLearnt) {
  SnmpPace pace;
  const ModelAgent agent{3000, 80, 0, {}};
  const Walked sixty = Walk(pace, agent, 60);
  EXPECT_EQ(sixty.rows, 60u);
  EXPECT_LE(sixty.requests, 12) << "one row a request takes 62";
  EXPECT_GE(pace.rowsInTime, 12);
  EXPECT_LE(pace.rowsInTime, 25) << "more than answer within the time-out";
  // Within a hub poll's 300 s, the forwarding table of such an agent is read in the thousands of
  // rows, not the hundred that one row a request gives.
  SnmpPace fresh;
  const Walked bound = Walk(fresh, agent, 100000, 300000);
  EXPECT_GE(bound.rows, 1000u);
  EXPECT_LE(bound.silences, 2);
}

// An agent whose time is all per row (a slow MIB handler) is asked what fits in the time-out less
// an eighth; one whose time is all fixed, as many rows as fit in an answer.
TEST(SnmpPaceTest, AgentsSlowByTheRowOrByTheAnswerAreEachAskedWhatFits) {
  struct Case {
    const char* name;
    ModelAgent agent;
    int32_t least;
    int32_t most;
  };
  const Case cases[] = {
      {"100 ms a row", {0, 100, 0, {}}, 30, 50},
      {"4 s an answer", {4000, 0, 0, {}}, 34, kSnmpBulkMaxRepetitions},
      {"quick", {2, 0, 0, {}}, 35, kSnmpBulkMaxRepetitions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnmpPace pace;
    const Walked w = Walk(pace, c.agent, 2000);
    EXPECT_EQ(w.rows, 2000u);
    EXPECT_LE(w.silences, 1);
    const int32_t asked = SnmpPaceRows(pace, kRowBytes);
    EXPECT_GE(asked, c.least);
    EXPECT_LE(asked, c.most);
  }
}

// A lost answer of a quick agent is a silence the line says should not have happened: the rows
// are halved, not cut to an eighth, and grow back within a few answers.
TEST(SnmpPaceTest, ALostAnswerOfAQuickAgentCostsLittle) {
  SnmpPace pace;
  const ModelAgent agent{2, 1, 0, {3, 9}};
  const Walked w = Walk(pace, agent, 2000);
  EXPECT_EQ(w.rows, 2000u);
  EXPECT_EQ(w.silences, 2);
  EXPECT_EQ(SnmpPaceRows(pace, kRowBytes), 35) << "back to what fits in an answer";
  EXPECT_LE(w.requests, 2000 / 35 + 10);
}

// A slow agent answers with a few milliseconds of jitter: two answers a row or two apart may then
// show a time per row of zero or less, or ten times the real one, which says nothing of the agent.
// Once it was found slow, the rows asked stay near what fits in the time-out, never down to a row
// a request.
TEST(SnmpPaceTest, AJitterySlowAgentKeepsASensibleRowCount) {
  struct Case {
    const char* name;
    ModelAgent agent;
    int32_t fit;  // the rows that fit in the time-out less an eighth
  };
  const Case cases[] = {
      {"4.3 s an answer and 3 ms a row", {4300, 3, 0, {}, 10}, 25},
      {"4.32 s an answer and 2 ms a row", {4320, 2, 0, {}, 10}, 27},
      {"3 s an answer and 50 ms a row", {3000, 50, 0, {}, 10}, 27},
  };
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      SnmpPace pace;
      ModelAgent agent = c.agent;
      agent.seed = seed;
      const Walked w = Walk(pace, agent, 3000);
      EXPECT_EQ(w.rows, 3000u);
      ASSERT_GT(w.asked.size(), 10u);
      const int32_t least = *std::min_element(w.asked.begin() + 10, w.asked.end() - 1);
      EXPECT_GE(least, c.fit / 2) << "the rows fell on jitter";
      EXPECT_LE(w.requests, 3000 / (c.fit / 2) + 10);
      EXPECT_LE(w.silences, 3);
    }
  }
}

// An agent whose time is nearly all fixed, asked few rows after a silence, and whose answer of
// one row came late (it was still busy with the request before): the two answers draw a falling
// line, which tells nothing. Well within time, it is asked a third more rows at each answer, until
// two answers lie far enough apart to tell its time per row: it grows to what fits, not stays at
// the few rows it was cut to.
TEST(SnmpPaceTest, AnAgentCutToFewRowsGrowsBackToWhatFits) {
  SnmpPace pace;
  pace.seenRows[0] = 2;
  pace.seenMs[0] = 3032;
  pace.seenRows[1] = 1;
  pace.seenMs[1] = 3300;
  pace.rowsInTime = 2;
  const ModelAgent agent{3000, 16, 0, {}};
  const Walked w = Walk(pace, agent, 500);
  EXPECT_EQ(w.rows, 500u);
  EXPECT_EQ(w.silences, 0);
  EXPECT_LE(w.requests, 500 / 35 + 10) << "stayed at a few rows";
  EXPECT_GE(SnmpPaceRows(pace, kRowBytes), 30);
}

// An answer that came only after a retry went out tells nothing sure of the agent's time: the
// rows are halved and nothing is learnt of the line.
TEST(SnmpPaceTest, AnAnswerToARetryHalvesTheRows) {
  SnmpPace pace;
  SnmpPaceAnswered(pace, 40, 5010, kTimeoutMs, true);
  EXPECT_EQ(pace.rowsInTime, 20);
  EXPECT_EQ(pace.seenRows[0], 0);
}

// What tooBig taught stays with the agent: once its size is found, the first GETBULK of every
// later column fits.
TEST(SnmpPaceTest, TooBigIsLearntOnceForEveryColumn) {
  SnmpPace pace;
  const ModelAgent agent{2, 0, 484, {}};
  int tooBig = 0;
  for (int column = 0; column < 18; ++column) {
    const Walked w = Walk(pace, agent, 48);
    EXPECT_EQ(w.rows, 48u);
    tooBig += w.tooBig;
  }
  EXPECT_LE(tooBig, 2);
  EXPECT_LE(SnmpPaceRows(pace, kRowBytes) * kRowBytes, 484u);
  // A single row that does not fit leaves the walk to GETNEXT.
  EXPECT_EQ(SnmpPaceTooBig(pace, 1, kRowBytes), 0);
}

}  // namespace
}  // namespace kestrin::testing
