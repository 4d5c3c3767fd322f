// Walks and versions of the request layer against the in-process agent: GETBULK to a v2c agent
// and GETNEXT to a v1 one, the wait that limits silence rather than the whole walk, answers that
// do not move on, an agent that cannot fit its rows or does not do GETBULK, a slow agent, a lost
// answer's rows, a column without end, and the v1 question after a v2c silence.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/snmp/snmp_resend.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/snmp/snmp_codec.h"
#include "platform/win_error.h"
#include "tests/engine/snmp/snmp_poll_fixture.h"
#include "tests/engine/snmp/snmp_walk_fixture.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {
namespace {

using namespace std::chrono_literals;
using platform::SnmpMessage;
using platform::SnmpPduType;
using platform::SnmpSyntax;
using platform::SnmpVersion;

class SnmpWalkTest : public SnmpWalkFixture {};

TEST_F(SnmpWalkTest, AWalkOfAV2cAgentTakesManyRowsPerRequest) {
  Rows(500);
  PolledRecord& hub = Walk(kSnmpPduWalk);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  ASSERT_EQ(hub.rows.size(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(hub.rows[i].value.integer, (i + 1) % 48) << i;
  const auto requests = Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_LE(requests.size(), 20u) << "rows asked one by one";
  for (const SnmpMessage& m : requests) {
    EXPECT_EQ(m.community, "public");
    EXPECT_EQ(m.pdu.type, SnmpPduType::kGetBulk);
    EXPECT_EQ(m.pdu.errorStatus, 0) << "non-repeaters";
    EXPECT_GE(m.pdu.errorIndex, 25) << "max-repetitions";
    EXPECT_LE(m.pdu.errorIndex, kSnmpBulkMaxRepetitions);
  }
  // Each request goes on from the last row of the answer before.
  EXPECT_EQ(platform::SnmpOidToText(requests[1].pdu.varbinds[0].name),
            Row(requests[0].pdu.errorIndex));
}

// A column whose rows the caller counted (a hub's per-port columns, one row per interface) is
// asked for no more rows than are still to come and the one past them that shows its end; where
// the agent holds more rows than were counted, the rest is asked as in any walk.
TEST_F(SnmpWalkTest, ACountedColumnIsAskedForTheRowsLeftAndOneMore) {
  Rows(25);
  struct Case {
    const char* name;
    uint32_t counted;
    int32_t firstAsked;  // the rows counted and the one past them
    size_t requests;
  };
  const Case cases[] = {
      {"as many rows as counted", 25, 26, 1},
      {"more rows than counted", 10, 11, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = Requests().size();
    ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
    PolledRecord& hub = Record(kColumn);
    SnmpExchange walk = ColumnWalk(hub);
    walk.rowsExpected = c.counted;
    const SnmpExchangeResult ended = SnmpSharedExchange(walk, KeepRows(hub));
    SnmpSessionClose();
    EXPECT_EQ(ended.end, SnmpExchangeEnd::kDone);
    EXPECT_EQ(hub.rows.size(), 25u);
    const auto requests = Requests();
    ASSERT_EQ(requests.size() - before, c.requests);
    EXPECT_EQ(requests[before].pdu.errorIndex, c.firstAsked) << "max-repetitions";
    for (size_t i = before + 1; i < requests.size(); ++i) {
      EXPECT_GE(requests[i].pdu.errorIndex, 25) << "the rows past those counted";
    }
  }
}

TEST_F(SnmpWalkTest, AWalkOfAV1AgentAsksRowByRow) {
  Rows(30);
  UseAgent(agent_.Port(), 10, SnmpVersion::kV1);
  PolledRecord& hub = Walk(kSnmpPduWalk);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  EXPECT_EQ(hub.rows.size(), 30u);
  const auto requests = Requests();
  EXPECT_EQ(requests.size(), 31u);  // one past the column
  for (const SnmpMessage& m : requests) EXPECT_EQ(m.pdu.type, SnmpPduType::kGetNext);
}

// The wait limits the agent's silence: a walk slower than the wait, whose every answer comes well
// within it, is read to its end.
TEST_F(SnmpWalkTest, ASlowWalkGoesOnToItsEnd) {
  Rows(40);
  Slow();
  SnmpExchangeResult ended;
  // 41 answers of 100 ms, row by row, against 1.8 s.
  PolledRecord& hub = Walk(kSnmpPduWalk, &ended, true);
  EXPECT_EQ(ended.end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(ended.rows, 40u);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  EXPECT_EQ(hub.rows.size(), 40u);
}

// An agent that answers with the OID it was asked for, or an earlier one, would be asked without
// end: the walk ends at that answer as the agent's error, with the rows before it kept.
TEST_F(SnmpWalkTest, AnAnswerThatDoesNotMoveOnEndsTheWalk) {
  Rows(10);
  struct Case {
    const char* name;
    bool getNext;
    int back;  // how far before the asked OID the bad row lies: 0 the same OID
  };
  const Case cases[] = {
      {"GETNEXT, the same OID", true, 0},
      {"GETNEXT, an earlier OID", true, 2},
      {"GETBULK, the same OID", false, 0},
      {"GETBULK, an earlier OID", false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedResponder answering(
        agent_, [&c](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
          SnmpMessage answer = agent.Answer(request);
          // Past the fifth row the agent starts over from the row `back` before the one asked.
          auto& rows = answer.pdu.varbinds;
          for (size_t i = 0; i < rows.size(); ++i) {
            const uint32_t last = rows[i].name.back();
            if (last > 5) {
              rows.resize(i + 1);
              rows[i].name.back() = 5 - static_cast<uint32_t>(c.back);
              break;
            }
          }
          agent.Reply(answer, from);
        });
    const size_t before = agent_.Received().size();
    SnmpExchangeResult ended;
    PolledRecord& hub = Walk(kSnmpPduWalk, &ended, c.getNext);
    EXPECT_EQ(ended.end, SnmpExchangeEnd::kNotMovingOn);
    EXPECT_EQ(hub.request.state, kSnmpErrorStatus);
    EXPECT_EQ(hub.rows.size(), 5u);
    EXPECT_LE(agent_.Received().size() - before, 6u);
    SnmpSessionClose();
  }
}

// A poll's budget bounds its requests; the answer to the last request it allows is still read.
TEST_F(SnmpWalkTest, TheLastRequestABudgetAllowsIsStillAnswered) {
  Rows(10);
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  PolledRecord& hub = Record(kColumn);
  hub.request.profile.bulk = kBulkRefused;  // one row a request
  SnmpPollBudget budget;
  budget.requestsLeft = 3;
  budget.deadline = std::chrono::steady_clock::now() + 1h;
  hub.request.budget = &budget;
  const SnmpExchangeResult ended = Exchange(hub, "public", kColumn, kSnmpPduWalk);
  hub.request.budget = nullptr;
  EXPECT_EQ(ended.end, SnmpExchangeEnd::kBudgetSpent);
  EXPECT_EQ(budget.spent.load(), kBudgetRequests);
  EXPECT_EQ(agent_.Received().size(), 3u);
  EXPECT_EQ(ended.rows, 3u);
  EXPECT_EQ(hub.rows.size(), 3u);
}

// A column that never ends is read as far as the largest table of the engine holds.
TEST_F(SnmpWalkTest, AColumnWithoutEndIsCutAtTheRowLimit) {
  UseAgent(agent_.Port(), 1);
  agent_.SetResponder(
      [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        SnmpMessage answer = request;
        answer.pdu.type = SnmpPduType::kResponse;
        answer.pdu.errorStatus = answer.pdu.errorIndex = 0;
        answer.pdu.varbinds.clear();
        platform::SnmpOid next = request.pdu.varbinds[0].name;
        if (next.size() == 11) next.push_back(0);
        for (int32_t i = 0; i < std::max(request.pdu.errorIndex, 1); ++i) {
          ++next.back();
          answer.pdu.varbinds.push_back({next, platform::SnmpIntegerValue(1)});
        }
        agent.Reply(answer, from);
      });
  SnmpExchangeResult ended;
  PolledRecord& hub = Walk(kSnmpPduWalk, &ended);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  EXPECT_EQ(ended.end, SnmpExchangeEnd::kRowLimit);
  EXPECT_EQ(hub.rows.size(), kSnmpWalkRowLimit);
}

// An agent that answers tooBig to the rows asked is asked again for fewer, until they fit.
TEST_F(SnmpWalkTest, AnAgentThatCannotFitTheRowsIsAskedForFewer) {
  Rows(100);
  agent_.SetResponder([](FakeSnmpAgent& agent, const SnmpMessage& request,
                         const sockaddr_in& from) {
    const bool tooBig = request.pdu.type == SnmpPduType::kGetBulk && request.pdu.errorIndex > 10;
    agent.Reply(tooBig ? ErrorAnswer(request, platform::kSnmpTooBig, 0) : agent.Answer(request),
                from);
  });
  PolledRecord& hub = Walk(kSnmpPduWalk);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  EXPECT_EQ(hub.rows.size(), 100u);
}

// An agent that does not do GETBULK (old firmware, small embedded agents) is walked with GETNEXT:
// whether it leaves GETBULK unanswered or refuses it with an error status, every row is found, and
// once a second GETBULK went unanswered or was refused, the record's later walks go by GETNEXT
// from the start.
TEST_F(SnmpWalkTest, AnAgentWithoutGetBulkIsWalkedWithGetNext) {
  Rows(30);
  struct Case {
    const char* name;
    bool answersWithError;
    size_t mostBulkRequests;  // GETBULKs sent over both walks
  };
  const Case cases[] = {
      {"leaves GETBULK unanswered", false, 2},
      {"answers GETBULK with genErr", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedResponder answering(
        agent_, [&c](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
          if (request.pdu.type != SnmpPduType::kGetBulk) {
            agent.Reply(agent.Answer(request), from);
          } else if (c.answersWithError) {
            agent.Reply(ErrorAnswer(request, platform::kSnmpGenErr), from);
          }
        });
    const size_t before = Requests().size();
    PolledRecord& hub = Walk(kSnmpPduWalk);
    EXPECT_EQ(hub.request.state, kSnmpAnswered);
    EXPECT_EQ(hub.rows.size(), 30u);
    EXPECT_EQ(hub.request.profile.bulk, kBulkRefused);
    WalkAgain(hub);
    EXPECT_EQ(hub.request.state, kSnmpAnswered);
    EXPECT_EQ(hub.rows.size(), 60u);
    const auto requests = Requests();
    std::set<int32_t> bulk;  // by id: a request's tries count once
    for (size_t i = before; i < requests.size(); ++i) {
      if (requests[i].pdu.type == SnmpPduType::kGetBulk) bulk.insert(requests[i].pdu.requestId);
    }
    EXPECT_LE(bulk.size(), c.mostBulkRequests);
    SnmpSessionClose();
  }
}

// An agent that takes its time over its answers cannot answer many rows in one request: the first
// GETBULK asks more than it answers within the time-out, and from then on the record's walks ask
// as many rows as it answers in time, column after column: one time-out in all, not one per walk.
// Its time may lie in the rows (a slow MIB handler) or in every answer whatever its rows (a busy
// CPU): the rows that fit are learnt either way, not one row a request.
TEST_F(SnmpWalkTest, ASlowAgentCostsOneTimeOutNotOnePerWalk) {
  struct Case {
    const char* name;
    uint32_t divisor;              // the request time-out is 5 s divided by it
    FakeSnmpAgent::Faults faults;  // long against the machine's own delays
    int rows;
    int walks;
    int32_t tooSlow;  // the rows whose answer comes after the time-out
    size_t most;      // requests of all the walks
  };
  const Case cases[] = {
      {"50 ms a row", 4, {.delayPerRowMs = 50}, 40, 2, 25, 20},
      {"300 ms an answer and 8 ms a row", 10, {.delayMs = 300, .delayPerRowMs = 8}, 60, 1, 26, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseAgent(agent_.Port(), c.divisor);
    Rows(c.rows);
    agent_.SetFaults(c.faults);
    const size_t before = Requests().size();
    PolledRecord& hub = Walk(kSnmpPduWalk);
    EXPECT_EQ(hub.request.state, kSnmpAnswered);
    EXPECT_EQ(hub.rows.size(), size_t(c.rows));
    for (int walk = 2; walk <= c.walks; ++walk) {
      WalkAgain(hub);
      EXPECT_EQ(hub.request.state, kSnmpAnswered);
      EXPECT_EQ(hub.rows.size(), size_t(c.rows) * static_cast<size_t>(walk));
    }
    const auto requests = Requests();
    size_t tooSlow = 0;
    for (size_t i = before; i < requests.size(); ++i) {
      const SnmpMessage& m = requests[i];
      tooSlow += m.pdu.type == SnmpPduType::kGetBulk && m.pdu.errorIndex >= c.tooSlow ? 1 : 0;
    }
    // The measured times carry the machine's load: one more time-out may come of it.
    EXPECT_GE(tooSlow, 1u);
    EXPECT_LE(tooSlow, 2u) << "a time-out per walk";
    EXPECT_LE(requests.size() - before, c.most) << "one row a request takes a walk's rows";
    EXPECT_EQ(hub.request.profile.bulk, kBulkUsable);
    EXPECT_GT(hub.request.profile.pace.rowsInTime, 1);
    SnmpSessionClose();
  }
}

// One lost answer of a quick agent costs one request: the rows asked grow back, and the rest of a
// long walk is not read a few rows at a time.
TEST_F(SnmpWalkTest, ALostAnswerDoesNotCutTheRestOfTheWalk) {
  Rows(1000);
  std::atomic<int> seen{0};
  const ScopedResponder answering(
      agent_, [&seen](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        if (++seen == 2) return;  // the second request's answer is lost
        agent.Reply(agent.Answer(request), from);
      });
  PolledRecord& hub = Walk(kSnmpPduWalk);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  EXPECT_EQ(hub.rows.size(), 1000u);
  const auto requests = Requests();
  EXPECT_LE(requests.size(), 60u) << "the walk went on a few rows at a time";
  EXPECT_GE(requests.back().pdu.errorIndex, 25);
}

// A v1 agent may answer the first GETNEXT of an empty column with noSuchName: the column is
// empty, not in error.
TEST_F(SnmpWalkTest, AV1AgentsNoSuchNameOnAWalksFirstRequestIsAnEmptyColumn) {
  UseAgent(agent_.Port(), 10, SnmpVersion::kV1);
  agent_.SetResponder(
      [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        agent.Reply(ErrorAnswer(request, platform::kSnmpNoSuchName), from);
      });
  SnmpExchangeResult ended;
  PolledRecord& hub = Walk(kSnmpPduWalk, &ended);
  EXPECT_EQ(ended.end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  EXPECT_TRUE(hub.rows.empty());
  SnmpSessionClose();

  // A lone GETNEXT answered so is still the agent's error.
  PolledRecord& single = Walk(kSnmpPduGetNext, &ended);
  EXPECT_EQ(ended.end, SnmpExchangeEnd::kErrorStatus);
  EXPECT_EQ(single.request.state, kSnmpErrorStatus);
}

// A sweep's request that a v2c agent leaves unanswered is asked once more in v1. Two lost
// datagrams look the same, so the record is not yet taken for a v1 agent: its first exchange in
// v2c that goes unanswered is asked in v1 too, and once that is answered the record speaks v1, and
// a walk of it goes row by row. Neither silence is logged as a failure.
TEST_F(SnmpWalkTest, AnAgentSilentInV2cIsAskedInV1AndKeptThere) {
  Rows(3);
  agent_.SetResponder(
      [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        if (request.version == SnmpVersion::kV1) agent.Reply(agent.Answer(request), from);
      });
  PolledRecord& hub = Sweep();
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  EXPECT_TRUE(hub.request.profile.v1Answers);
  EXPECT_FALSE(hub.request.profile.v1Only);
  ASSERT_EQ(hub.rows.size(), 1u);
  EXPECT_EQ(hub.rows[0].value.bytes, "fake hub");
  SnmpSessionClose();

  // The next session keeps what the record learnt: the walk asks in v2c, then in v1, and from
  // then on GETNEXT in v1.
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  hub.column = platform::SnmpOid{};
  ASSERT_TRUE(platform::SnmpOidFromText(kColumn, hub.column));
  ASSERT_EQ(Exchange(hub, "public", kColumn, kSnmpPduWalk).end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.rows.size(), 4u);
  EXPECT_TRUE(hub.request.profile.v1Only);
  ASSERT_EQ(Exchange(hub, "public", kColumn, kSnmpPduWalk).end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.rows.size(), 7u);
  // The requests, each once whatever its tries.
  std::vector<SnmpMessage> requests;
  for (const SnmpMessage& m : Requests()) {
    if (requests.empty() || requests.back().pdu.requestId != m.pdu.requestId ||
        requests.back().version != m.version) {
      requests.push_back(m);
    }
  }
  // v2c and v1 of the sweep; v2c, then three rows and one past them in v1; the same in v1 alone.
  ASSERT_EQ(requests.size(), 11u);
  const SnmpVersion versions[] = {SnmpVersion::kV2c, SnmpVersion::kV1, SnmpVersion::kV2c};
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].version, i < 3 ? versions[i] : SnmpVersion::kV1) << i;
    if (i >= 3) {
      EXPECT_EQ(requests[i].pdu.type, SnmpPduType::kGetNext) << i;
    }
  }
  EXPECT_TRUE(Logged().empty()) << Logged()[0].text;
}

// An agent that answers a sweep in v2c is not asked in v1 when a later request of it goes
// unanswered: it is asked again in v2c.
TEST_F(SnmpWalkTest, ALostAnswerOfAV2cAgentIsAskedAgainInV2c) {
  Rows(3);
  agent_.SetResponder(
      [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        if (request.pdu.type == SnmpPduType::kGetBulk && agent.Received().size() == 2) return;
        agent.Reply(agent.Answer(request), from);
      });
  PolledRecord& hub = Sweep();
  EXPECT_FALSE(hub.request.profile.v1Answers);
  SnmpSessionClose();
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  ASSERT_TRUE(platform::SnmpOidFromText(kColumn, hub.column));
  ASSERT_EQ(Exchange(hub, "public", kColumn, kSnmpPduWalk).end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.rows.size(), 4u);
  EXPECT_FALSE(hub.request.profile.v1Only);
  for (const SnmpMessage& m : Requests()) EXPECT_EQ(m.version, SnmpVersion::kV2c);
}

// An agent that answers neither version fails once, after both questions.
TEST_F(SnmpWalkTest, AnAgentSilentInBothVersionsFailsOnce) {
  agent_.SetResponder([](FakeSnmpAgent&, const SnmpMessage&, const sockaddr_in&) {});
  PolledRecord& hub = Sweep();
  EXPECT_EQ(hub.request.state, kSnmpTransportError);
  EXPECT_FALSE(hub.request.profile.v1Only);
  EXPECT_EQ(agent_.Received().size(), 2u);
  EXPECT_EQ(Logged().size(), 1u);
}

}  // namespace
}  // namespace kestrin::testing
