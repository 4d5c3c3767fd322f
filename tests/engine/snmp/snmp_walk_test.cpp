// Walks and versions of the request layer against the in-process agent: GETBULK to a v2c agent
// and GETNEXT to a v1 one, the wait that limits silence rather than the whole walk, lost and late
// answers and what a loss costs, an agent slower than its resends would be, an agent that falls
// silent, answers that do not move on, an agent that cannot fit its rows, a column without end,
// and the v1 question after a v2c silence.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/snmp/snmp_codec.h"
#include "platform/win_error.h"
#include "tests/engine/snmp/snmp_poll_fixture.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {
namespace {

using namespace std::chrono_literals;
using platform::SnmpMessage;
using platform::SnmpPduType;
using platform::SnmpSyntax;
using platform::SnmpVersion;

constexpr char kSysDescr[] = "1.3.6.1.2.1.1.1.0";
constexpr char kColumn[] = "1.3.6.1.2.1.17.4.3.1.2";
constexpr char kAfter[] = "1.3.6.1.2.1.17.4.3.1.3.1";

std::string Row(int i) {
  return std::string(kColumn) + ".0.27.33.0." + std::to_string(i / 256) + "." +
         std::to_string(i % 256);
}

class SnmpWalkTest : public SnmpLayerFixture {
 protected:
  void SetUp() override {
    SnmpLayerFixture::SetUp();
    agent_.SetObject(kSysDescr, platform::SnmpBytesValue(SnmpSyntax::kOctetString, "fake hub"));
    agent_.SetObject(kAfter, platform::SnmpIntegerValue(3));
    UseAgent(agent_.Port(), 10);  // GET wait 600 ms, request time-out 500 ms, walk 1.8 s
  }

  void Rows(int count) {
    for (int i = 1; i <= count; ++i) agent_.SetObject(Row(i), platform::SnmpIntegerValue(i % 48));
  }

  // The requests the agent received, decoded.
  std::vector<SnmpMessage> Requests() {
    std::vector<SnmpMessage> requests;
    for (const auto& datagram : agent_.Received()) {
      SnmpMessage m;
      if (platform::SnmpDecodeMessage(datagram, m)) requests.push_back(m);
    }
    return requests;
  }

  // Asks the column on the shared session as `pduType` (a walk, or one GETNEXT) and waits for the
  // exchange's end. `getNextOnly`: the record's agent is known not to answer GETBULK.
  PolledRecord& Walk(uint32_t pduType, SnmpExchangeResult* ended = nullptr,
                     bool getNextOnly = false) {
    EXPECT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
    PolledRecord& hub = Record(kColumn);
    if (getNextOnly) hub.request.profile.bulk = kBulkRefused;
    const SnmpExchangeResult result = Exchange(hub, "public", kColumn, pduType);
    if (ended) *ended = result;
    return hub;
  }

  // The walk of the column for the record, as a poll asks it.
  static SnmpExchange ColumnWalk(PolledRecord& record) {
    SnmpExchange walk;
    walk.target = record.Target();
    walk.community = "public";
    walk.oidText = kColumn;
    walk.pduType = kSnmpPduWalk;
    walk.waitMs = kSnmpWalkWaitMs;
    return walk;
  }

  // Walks the column again for the same record (what its agent's profile learnt stays).
  void WalkAgain(PolledRecord& hub) {
    ASSERT_EQ(Exchange(hub, "public", kColumn, kSnmpPduWalk).end, SnmpExchangeEnd::kDone);
  }

  // Every answer 100 ms late.
  void Slow() {
    agent_.SetResponder(
        [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
          std::this_thread::sleep_for(100ms);
          agent.Reply(agent.Answer(request), from);
        });
  }

  // Asks for the description as a sweep does, with the v1 question after a v2c silence, and waits
  // for the sweep's end.
  PolledRecord& Sweep() {
    EXPECT_EQ(SnmpSessionOpen(SnmpApiCallback3), 0);
    SnmpSharedSession.responseHandler = TestDispatch;
    PolledRecord& hub = Record();
    SnmpSharedSession.completionEvent.Reset();
    SnmpSharedSession.outstandingCount = 2;
    EXPECT_EQ(SnmpSweepRequest(hub.Target(), "public", kSysDescr, 20, 0, kSnmpSwitchSweepWaitMs),
              kSnmpSent);
    if (--SnmpSharedSession.outstandingCount == 0) SnmpSharedSession.completionEvent.Set();
    EXPECT_EQ(SnmpWaitShared(kSnmpSwitchSweepWaitMs), kSnmpWaitSignalled);
    return hub;
  }

  FakeSnmpAgent agent_;
};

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

// An answer to an earlier try of a request counts, whenever it comes: after a resend went out
// within the request's time-out, or after the time-out, while the same request is asked once more
// with the same id. The agent answers one request only late and leaves every later copy of it
// unanswered; the walk reads every row once and asks that request no third time.
TEST_F(SnmpWalkTest, ALateAnswerToAnEarlierTryIsTaken) {
  Rows(30);
  struct Case {
    const char* name;
    uint32_t divisor;  // the request's time-out is 2 s divided by it
    int holdMs;        // how late the held answer comes
    size_t logged;     // requests left unanswered through their time-out
  };
  const Case cases[] = {
      {"after a resend, within the time-out", 1, 400, 0},
      {"after the time-out", 10, 300, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseAgent(agent_.Port(), c.divisor);
    std::mutex mutex;
    std::map<uint32_t, int> copies;  // by request id
    uint32_t held = 0;
    const ScopedResponder answering(
        agent_, [&](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
          {
            std::lock_guard lock(mutex);
            if (++copies[static_cast<uint32_t>(request.pdu.requestId)] > 1) return;
            if (copies.size() == 10) held = static_cast<uint32_t>(request.pdu.requestId);
          }
          if (held == static_cast<uint32_t>(request.pdu.requestId)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
          }
          agent.Reply(agent.Answer(request), from);
        });
    const size_t loggedBefore = Logged().size();
    ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
    PolledRecord& hub = Record(kColumn);
    hub.request.profile.bulk = kBulkRefused;
    SnmpExchange walk = ColumnWalk(hub);
    walk.timeoutCs = 200;
    walk.retries = 1;
    const SnmpExchangeResult ended = SnmpSharedExchange(walk, KeepRows(hub));
    SnmpSessionClose();
    EXPECT_EQ(ended.end, SnmpExchangeEnd::kDone);
    ASSERT_EQ(hub.rows.size(), 30u);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(platform::SnmpOidToText(hub.rows[i].name), Row(i + 1));
    std::lock_guard lock(mutex);
    EXPECT_EQ(copies.size(), 31u) << "a request asked anew";
    ASSERT_NE(held, 0u);
    EXPECT_GE(copies[held], 2) << "the held request was sent again";
    EXPECT_LE(copies[held], 6) << "more tries than the request's time-out and retries give";
    EXPECT_EQ(Logged().size() - loggedBefore, c.logged);
  }
}

// With one answer in ten lost (by a fixed seed, with two and three losses in a row among them),
// each loss costs less than three answer times of the agent, not the request's time-out: the lost
// answer's request goes again after about half its answer time more, and a second try lost waits
// twice that. Times are the agent's, at each request's arrival: an answered request is followed by
// the next after an answer's time and the walk's turn, a lost one by its resend.
TEST_F(SnmpWalkTest, ALostAnswerCostsLessThanThreeAnswerTimes) {
  using Clock = std::chrono::steady_clock;
  UseAgent(agent_.Port(), 1);
  Rows(60);
  struct Heard {
    Clock::time_point at;
    bool lost;
  };
  std::mutex mutex;
  std::vector<Heard> heard;
  const ScopedResponder answering(
      agent_, [&](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        const Clock::time_point at = Clock::now();
        const uint32_t lostBefore = agent.Lost();
        agent.Reply(agent.Answer(request), from);
        std::lock_guard lock(mutex);
        heard.push_back({at, agent.Lost() != lostBefore});
      });
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  PolledRecord& hub = Record(kColumn);
  hub.request.profile.bulk = kBulkRefused;
  SnmpExchange walk = ColumnWalk(hub);
  walk.timeoutCs = 200;  // 2 s, as a search gives a hub at least
  walk.retries = 1;
  // 100 ms an answer, long against a loaded machine's delays; the agent's time is learnt over
  // answers without loss first.
  agent_.SetFaults({.delayMs = 100});
  SnmpExchange get = walk;
  get.oidText = kSysDescr;
  get.pduType = kSnmpPduGet;
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(SnmpSharedExchange(get, [](const platform::SnmpVarBind&) { return false; }).end,
              SnmpExchangeEnd::kDone);
  }
  agent_.SetFaults({.lossOneIn = 10, .lossSeed = 3, .delayMs = 100});
  {
    std::lock_guard lock(mutex);
    heard.clear();
  }
  hub.rows.clear();
  ASSERT_EQ(SnmpSharedExchange(walk, KeepRows(hub)).end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.rows.size(), 60u);
  std::lock_guard lock(mutex);
  std::vector<Clock::duration> answered, lost;
  for (size_t i = 0; i + 1 < heard.size(); ++i) {
    (heard[i].lost ? lost : answered).push_back(heard[i + 1].at - heard[i].at);
  }
  ASSERT_GE(lost.size(), 3u);
  std::sort(answered.begin(), answered.end());
  const Clock::duration answerTime = answered[answered.size() / 2];
  Clock::duration lossCost{};
  for (const Clock::duration d : lost) lossCost += d;
  lossCost /= static_cast<int>(lost.size());
  // A loaded machine may have made one answer far slower than the rest: the first resend then
  // waits that answer's time, as the agent's longest.
  const Clock::duration longest = std::chrono::microseconds(hub.request.profile.pace.longestUs);
  EXPECT_LE(lossCost, std::max<Clock::duration>(3 * answerTime, longest + answerTime))
      << std::chrono::duration_cast<std::chrono::milliseconds>(lossCost).count() << " ms a loss, "
      << std::chrono::duration_cast<std::chrono::milliseconds>(answerTime).count()
      << " ms an answer, the longest "
      << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
}

// An agent that answers every request after 1.5 s, under a 2 s time-out, is sent no request twice:
// nothing is resent before the time-out while its time is not known, nor sooner than its answers
// come once it is.
TEST_F(SnmpWalkTest, AnAgentSlowerThanItsResendsWouldBeIsSentNoRequestTwice) {
  UseAgent(agent_.Port(), 1);
  Rows(2);
  agent_.SetFaults({.delayMs = 1500});
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  PolledRecord& hub = Record(kColumn);
  hub.request.profile.bulk = kBulkRefused;
  SnmpExchange get = ColumnWalk(hub);
  get.oidText = kSysDescr;
  get.pduType = kSnmpPduGet;
  get.timeoutCs = 200;
  get.retries = 1;
  ASSERT_EQ(SnmpSharedExchange(get, KeepRows(hub)).end, SnmpExchangeEnd::kDone);
  SnmpExchange walk = ColumnWalk(hub);
  walk.timeoutCs = 200;
  walk.retries = 1;
  ASSERT_EQ(SnmpSharedExchange(walk, KeepRows(hub)).end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.rows.size(), 2u);
  std::set<int32_t> ids;
  for (const SnmpMessage& m : Requests()) ids.insert(m.pdu.requestId);
  EXPECT_EQ(Requests().size(), 4u) << "the description, two rows and the one past them";
  EXPECT_EQ(ids.size(), Requests().size()) << "a request sent twice";
}

// A request whose every try goes unanswered through its time-out is asked once more, its tries
// shared between the two askings (two, then one, for a record without retries); a second in a row
// unanswered means the agent is gone: the walk ends there with the rows it read, and so does the
// poll whose budget it counts against (every later exchange of the record ends at once).
TEST_F(SnmpWalkTest, TwoUnansweredRequestsInARowEndThePoll) {
  Rows(40);
  agent_.SetFaults({.silentAfter = 3});
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  PolledRecord& hub = Record(kColumn);
  hub.request.profile.bulk = kBulkRefused;
  SnmpPollBudget budget;
  budget.requestsLeft = 1000;
  budget.deadline = std::chrono::steady_clock::now() + 1h;
  hub.request.budget = &budget;
  SnmpExchangeResult ended = Exchange(hub, "public", kColumn, kSnmpPduWalk);
  EXPECT_EQ(ended.end, SnmpExchangeEnd::kNoAnswer);
  EXPECT_EQ(ended.rows, 3u);
  EXPECT_EQ(budget.spent.load(), kBudgetSilent);
  EXPECT_EQ(agent_.Received().size(), 6u) << "three rows, two tries and one";
  ended = Exchange(hub, "public", kSysDescr, kSnmpPduGet);
  hub.request.budget = nullptr;
  EXPECT_EQ(ended.end, SnmpExchangeEnd::kBudgetSpent);
  EXPECT_EQ(agent_.Received().size(), 6u) << "asked after the agent was gone";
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
  agent_.SetResponder(
      [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        if (request.pdu.type == SnmpPduType::kGetBulk && request.pdu.errorIndex > 10) {
          SnmpMessage answer = request;
          answer.pdu.type = SnmpPduType::kResponse;
          answer.pdu.errorStatus = platform::kSnmpTooBig;
          answer.pdu.errorIndex = 0;
          agent.Reply(answer, from);
          return;
        }
        agent.Reply(agent.Answer(request), from);
      });
  PolledRecord& hub = Walk(kSnmpPduWalk);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  EXPECT_EQ(hub.rows.size(), 100u);
}

// An agent that does not do GETBULK (old firmware, small embedded agents) is walked with GETNEXT:
// whether it leaves GETBULK unanswered or refuses it with an error status, every row is found, and
// the record's later walks go by GETNEXT from the start.
TEST_F(SnmpWalkTest, AnAgentWithoutGetBulkIsWalkedWithGetNext) {
  Rows(30);
  struct Case {
    const char* name;
    bool answersWithError;
    size_t mostBulkRequests;  // GETBULKs sent over both walks
  };
  const Case cases[] = {
      {"leaves GETBULK unanswered", false, 2},
      {"answers GETBULK with genErr", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedResponder answering(
        agent_, [&c](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
          if (request.pdu.type != SnmpPduType::kGetBulk) {
            agent.Reply(agent.Answer(request), from);
          } else if (c.answersWithError) {
            SnmpMessage answer = request;
            answer.pdu.type = SnmpPduType::kResponse;
            answer.pdu.errorStatus = platform::kSnmpGenErr;
            answer.pdu.errorIndex = 1;
            agent.Reply(answer, from);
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
        SnmpMessage answer = request;
        answer.pdu.type = SnmpPduType::kResponse;
        answer.pdu.errorStatus = platform::kSnmpNoSuchName;
        answer.pdu.errorIndex = 1;
        agent.Reply(answer, from);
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
