// What a walk's resends cost on the wire, against the in-process agent: late answers to an earlier
// try, a lost answer, an agent slower than its resends would be, an agent that answers one request
// at a time, an outage of a second, an agent that falls silent, a GETBULK refused once, and the
// description sweep's lost answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/snmp/snmp_resend.h"
#include "tests/engine/snmp/snmp_poll_fixture.h"
#include "tests/engine/snmp/snmp_walk_fixture.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using platform::SnmpMessage;
using platform::SnmpPduType;

class SnmpResendWalkTest : public SnmpWalkFixture {
 protected:
  // A GET of the description for the record, with a time-out of timeoutCs.
  static SnmpExchange DescriptionGet(PolledRecord& record, uint16_t timeoutCs) {
    SnmpExchange get = ColumnWalk(record);
    get.oidText = kSysDescr;
    get.pduType = kSnmpPduGet;
    get.timeoutCs = timeoutCs;
    return get;
  }
  static void Ask(const SnmpExchange& get, int times) {
    for (int i = 0; i < times; ++i) {
      ASSERT_EQ(SnmpSharedExchange(get, [](const platform::SnmpVarBind&) { return false; }).end,
                SnmpExchangeEnd::kDone);
    }
  }
};

// An answer to an earlier try of a request counts, whenever it comes: after a resend went out
// within the request's time-out, or after the time-out, while the same request is asked once more
// with the same id. The agent answers one request only late and leaves every later copy of it
// unanswered; the walk reads every row once and asks that request no third time.
TEST_F(SnmpResendWalkTest, ALateAnswerToAnEarlierTryIsTaken) {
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
    const SnmpExchangeResult ended = SnmpSharedExchange(walk, KeepRows(hub));
    SnmpSessionClose();
    EXPECT_EQ(ended.end, SnmpExchangeEnd::kDone);
    ASSERT_EQ(hub.rows.size(), 30u);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(platform::SnmpOidToText(hub.rows[i].name), Row(i + 1));
    std::lock_guard lock(mutex);
    EXPECT_EQ(copies.size(), 31u) << "a request asked anew";
    ASSERT_NE(held, 0u);
    EXPECT_GE(copies[held], 2) << "the held request was sent again";
    EXPECT_LE(copies[held], int(2 * kSnmpMostTries)) << "more tries than two askings give";
    EXPECT_EQ(Logged().size() - loggedBefore, c.logged);
  }
}

// With one answer in ten lost (by a fixed seed, with two and three losses in a row among them),
// each loss costs less than three answer times of the agent, not the request's time-out: the lost
// answer's request goes again after about half its answer time more, and a second try lost waits
// twice that. Times are the agent's, at each request's arrival: an answered request is followed by
// the next after an answer's time and the walk's turn, a lost one by its resend.
TEST_F(SnmpResendWalkTest, ALostAnswerCostsLessThanThreeAnswerTimes) {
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
  // The longest first wait of a request of the walk: a resend backs the next requests' off.
  uint32_t longestWaitMs = 0;
  const SnmpRowHandler keep = KeepRows(hub);
  const auto keepAndLook = [&](const platform::SnmpVarBind& row) {
    longestWaitMs = std::max(longestWaitMs, SnmpResendMs(hub.request.profile.pace, kAskOneRow, 1,
                                                         false, 2000, kSnmpUntimedResendMs));
    return keep(row);
  };
  ASSERT_EQ(SnmpSharedExchange(walk, keepAndLook).end, SnmpExchangeEnd::kDone);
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
  // A loaded machine may have made one answer far slower than the rest, and a loss right after
  // another waits twice as long: the first resend then waits longer.
  const Clock::duration longest = std::chrono::milliseconds(longestWaitMs);
  EXPECT_LE(lossCost, std::max<Clock::duration>(3 * answerTime, longest + answerTime))
      << std::chrono::duration_cast<std::chrono::milliseconds>(lossCost).count() << " ms a loss, "
      << std::chrono::duration_cast<std::chrono::milliseconds>(answerTime).count()
      << " ms an answer, the longest first wait " << longestWaitMs << " ms";
}

// An agent that answers every request after 1.5 s, under a 2 s time-out, is sent no request twice:
// nothing is resent before the time-out while none of its times is known, nor sooner than its
// answers come once it is.
TEST_F(SnmpResendWalkTest, AnAgentSlowerThanItsResendsWouldBeIsSentNoRequestTwice) {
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
  ASSERT_EQ(SnmpSharedExchange(get, KeepRows(hub)).end, SnmpExchangeEnd::kDone);
  SnmpExchange walk = ColumnWalk(hub);
  walk.timeoutCs = 200;
  ASSERT_EQ(SnmpSharedExchange(walk, KeepRows(hub)).end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.rows.size(), 2u);
  std::set<int32_t> ids;
  for (const SnmpMessage& m : Requests()) ids.insert(m.pdu.requestId);
  EXPECT_EQ(Requests().size(), 4u) << "the description, two rows and the one past them";
  EXPECT_EQ(ids.size(), Requests().size()) << "a request sent twice";
}

// A request whose every try goes unanswered through its time-out is asked once more, each asking
// with the tries its time-out holds; a second in a row unanswered means the agent is gone: the
// walk ends there with the rows it read, and so does the poll whose budget it counts against
// (every later exchange of the record ends at once).
TEST_F(SnmpResendWalkTest, TwoUnansweredRequestsInARowEndThePoll) {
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
  const size_t asked = agent_.Received().size();
  EXPECT_GE(asked, 3u + 2u) << "three rows, then two askings";
  EXPECT_LE(asked, 3u + 2 * kSnmpMostTries) << "three rows, then two askings";
  ended = Exchange(hub, "public", kSysDescr, kSnmpPduGet);
  hub.request.budget = nullptr;
  EXPECT_EQ(ended.end, SnmpExchangeEnd::kBudgetSpent);
  EXPECT_EQ(agent_.Received().size(), asked) << "asked after the agent was gone";
}

// An agent that answers one request at a time, and takes far longer over a GETBULK of many rows
// than over a GET, is asked nothing twice on a walk without loss: its first GETBULK is not sent
// again at a GET's time (the agent would answer the copy before the next request, and every
// answer after would come late and be sent again too).
TEST_F(SnmpResendWalkTest, AnAgentThatAnswersOneRequestAtATimeIsAskedNothingTwice) {
  UseAgent(agent_.Port(), 1);
  Rows(200);
  // 120 ms a GET, 700 ms and more a GETBULK: long against a loaded machine's delays.
  agent_.SetFaults({.delayMs = 100, .delayPerRowMs = 20});
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  PolledRecord& hub = Record(kColumn);
  Ask(DescriptionGet(hub, 200), 3);
  SnmpExchange walk = ColumnWalk(hub);
  walk.timeoutCs = 200;
  ASSERT_EQ(SnmpSharedExchange(walk, KeepRows(hub)).end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.rows.size(), 200u);
  EXPECT_EQ(hub.request.profile.bulk, kBulkUsable);
  std::map<int32_t, int> copies;  // by request id
  size_t bulk = 0;
  for (const SnmpMessage& m : Requests()) {
    ++copies[m.pdu.requestId];
    bulk += m.pdu.type == SnmpPduType::kGetBulk ? 1 : 0;
  }
  EXPECT_GE(bulk, 3u);
  for (const auto& [id, sent] : copies) EXPECT_EQ(sent, 1) << "request " << id;
}

// An outage of a second, every answer lost, costs about the outage, not the request's time-out:
// the tries of the request it meets go on, each after twice the wait before, until the time-out,
// and the first after the outage is answered.
TEST_F(SnmpResendWalkTest, AnOutageOfASecondCostsAboutASecond) {
  constexpr auto kOutage = 1s;
  UseAgent(agent_.Port(), 1);
  Rows(30);
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  PolledRecord& hub = Record(kColumn);
  hub.request.profile.bulk = kBulkRefused;  // a request a row
  Ask(DescriptionGet(hub, 500), 10);        // the agent's time, learnt first
  std::mutex mutex;
  int heard = 0;
  Clock::time_point began{};
  Clock::time_point answeredAfter{};
  const ScopedResponder answering(
      agent_, [&](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        const Clock::time_point now = Clock::now();
        {
          std::lock_guard lock(mutex);
          if (++heard == 10) began = now;
          const bool out = began != Clock::time_point{} && now < began + kOutage;
          if (out) return;
          if (began != Clock::time_point{} && answeredAfter == Clock::time_point{}) {
            answeredAfter = now;
          }
        }
        agent.Reply(agent.Answer(request), from);
      });
  SnmpExchange walk = ColumnWalk(hub);
  walk.timeoutCs = 500;
  ASSERT_EQ(SnmpSharedExchange(walk, KeepRows(hub)).end, SnmpExchangeEnd::kDone);
  EXPECT_EQ(hub.rows.size(), 30u);
  std::lock_guard lock(mutex);
  ASSERT_NE(answeredAfter, Clock::time_point{});
  const auto cost = std::chrono::duration_cast<std::chrono::milliseconds>(answeredAfter - began);
  EXPECT_LT(cost, 2500ms) << "the request's time-out is 5 s";
}

// A GETBULK answered genErr once (an agent busy for a moment) is asked by GETNEXT for its rows,
// and the walk goes on by GETBULK: one refusal makes no agent one that does not do GETBULK.
TEST_F(SnmpResendWalkTest, OneGenErrThenNormalAnswersKeepsGetBulk) {
  Rows(100);
  std::atomic<int> bulks{0};
  const ScopedResponder answering(
      agent_, [&](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        const bool refused = request.pdu.type == SnmpPduType::kGetBulk && bulks++ == 0;
        agent.Reply(refused ? ErrorAnswer(request, platform::kSnmpGenErr) : agent.Answer(request),
                    from);
      });
  PolledRecord& hub = Walk(kSnmpPduWalk);
  EXPECT_EQ(hub.rows.size(), 100u);
  EXPECT_EQ(hub.request.profile.bulk, kBulkUsable);
  WalkAgain(hub);
  EXPECT_EQ(hub.rows.size(), 200u);
  size_t getNext = 0;
  for (const SnmpMessage& m : Requests()) getNext += m.pdu.type == SnmpPduType::kGetNext ? 1 : 0;
  EXPECT_EQ(getNext, 1u);
}

// The description sweep's request of an agent whose answers were timed before (a hub at its
// second search) goes again after about an answer's time when its answer is lost, not after the
// hub's time-out.
TEST_F(SnmpResendWalkTest, ASweepsLostAnswerIsAskedAgainAfterAnAnswersTime) {
  UseAgent(agent_.Port(), 1);
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback4), 0);
  PolledRecord& hub = Record();
  Ask(DescriptionGet(hub, 200), 10);
  SnmpSessionClose();

  std::mutex mutex;
  std::vector<Clock::time_point> tries;
  const ScopedResponder answering(
      agent_, [&](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        {
          std::lock_guard lock(mutex);
          tries.push_back(Clock::now());
          if (tries.size() == 1) return;  // the first answer is lost
        }
        agent.Reply(agent.Answer(request), from);
      });
  ASSERT_EQ(SnmpSessionOpen(SnmpApiCallback3), 0);
  SnmpSharedSession.responseHandler = TestDispatch;
  SnmpSharedSession.completionEvent.Reset();
  SnmpSharedSession.outstandingCount = 2;
  hub.rows.clear();
  // A search's hub: 2 s and one retry.
  ASSERT_EQ(SnmpSweepRequest(hub.Target(), "public", kSysDescr, 200, 1, kSnmpSwitchSweepWaitMs),
            kSnmpSent);
  if (--SnmpSharedSession.outstandingCount == 0) SnmpSharedSession.completionEvent.Set();
  ASSERT_EQ(SnmpWaitShared(kSnmpSwitchSweepWaitMs), kSnmpWaitSignalled);
  EXPECT_EQ(hub.request.state, kSnmpAnswered);
  ASSERT_EQ(hub.rows.size(), 1u);
  std::lock_guard lock(mutex);
  ASSERT_EQ(tries.size(), 2u);
  EXPECT_LT(tries[1] - tries[0], 1s) << "the hub's time-out is 2 s";
}

}  // namespace
}  // namespace kestrin::testing
