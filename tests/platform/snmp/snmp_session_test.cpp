// The transport against an in-process agent that misbehaves on purpose.

#include "platform/snmp/snmp_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <optional>
#include <thread>

#include "platform/snmp/snmp_codec.h"
#include "platform/snmp/snmp_oid.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::platform {
namespace {

using namespace std::chrono_literals;
using testing::FakeSnmpAgent;

struct Delivered {
  SnmpOutcome outcome;
  uint32_t requestId;
  std::optional<SnmpMessage> answer;
  void* context;
};

// Collects every callback of a session.
struct Collector {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Delivered> replies;

  static void Callback(const SnmpReply& reply, void* context) {
    auto& c = *static_cast<Collector*>(context);
    std::lock_guard lock(c.mutex);
    Delivered d{reply.outcome, reply.requestId, std::nullopt, reply.context};
    if (reply.answer) d.answer = *reply.answer;
    c.replies.push_back(std::move(d));
    c.changed.notify_all();
  }

  bool WaitFor(size_t count, std::chrono::milliseconds limit = 3000ms) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return replies.size() >= count; });
  }

  size_t Count() {
    std::lock_guard lock(mutex);
    return replies.size();
  }
};

class SnmpSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agent_.SetObject("1.3.6.1.2.1.1.1.0", SnmpBytesValue(SnmpSyntax::kOctetString, "fake hub"));
    session_ = SnmpSession::Open(Collector::Callback, &collector_);
    ASSERT_NE(session_, nullptr);
    ASSERT_TRUE(SnmpOidFromText("1.3.6.1.2.1.1.1.0", varbind_.name));
  }

  SnmpRequest Get(uint32_t id, uint32_t timeoutMs = 2000, uint32_t retries = 0) {
    SnmpRequest r;
    r.destination = agent_.Endpoint();
    r.version = SnmpVersion::kV2c;
    r.community = "public";
    r.type = SnmpPduType::kGet;
    r.requestId = id;
    r.varbinds = {&varbind_, 1};
    r.timeoutMs = timeoutMs;
    r.retries = retries;
    return r;
  }

  FakeSnmpAgent agent_;
  Collector collector_;
  std::unique_ptr<SnmpSession> session_;
  SnmpVarBind varbind_;
};

TEST_F(SnmpSessionTest, AnAnswerReachesTheCallbackOnce) {
  SnmpRequest r = Get(17);
  int marker = 0;
  r.context = &marker;
  ASSERT_EQ(session_->Send(r), kSnmpSendOk);
  ASSERT_TRUE(collector_.WaitFor(1));
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(collector_.Count(), 1u);
  const Delivered& d = collector_.replies[0];
  EXPECT_EQ(d.outcome, SnmpOutcome::kAnswer);
  EXPECT_EQ(d.requestId, 17u);
  EXPECT_EQ(d.context, &marker);
  ASSERT_TRUE(d.answer);
  EXPECT_EQ(d.answer->pdu.varbinds.at(0).value.bytes, "fake hub");
}

TEST_F(SnmpSessionTest, RetriesResendTheSameBytesThenTimeOutOnce) {
  agent_.SetResponder([](FakeSnmpAgent&, const SnmpMessage&, const sockaddr_in&) {});
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(session_->Send(Get(5, 100, 2)), kSnmpSendOk);
  ASSERT_TRUE(collector_.WaitFor(1));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::this_thread::sleep_for(150ms);
  ASSERT_EQ(collector_.Count(), 1u);
  EXPECT_EQ(collector_.replies[0].outcome, SnmpOutcome::kTimeout);
  EXPECT_EQ(collector_.replies[0].requestId, 5u);
  EXPECT_GE(elapsed, 300ms);  // three tries of 100 ms

  const auto received = agent_.Received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[1], received[0]);
  EXPECT_EQ(received[2], received[0]);
}

// A request given a span is resent after its first wait, then after twice each wait before, and
// times out once when the span has passed, with tries still left; an answer to its first try that
// comes after a retry went out still answers it. Only lower bounds of the times are checked: a
// loaded machine may send each try later, never sooner.
TEST_F(SnmpSessionTest, ARequestWithASpanIsResentSoonerAndSoonerApartUntilItsSpanEnds) {
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> heard;
  agent_.SetResponder([&](FakeSnmpAgent&, const SnmpMessage&, const sockaddr_in&) {
    std::lock_guard lock(mutex);
    heard.push_back(std::chrono::steady_clock::now());
  });
  SnmpRequest r = Get(8, 40, 9);
  r.spanMs = 1000;
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(session_->Send(r), kSnmpSendOk);
  ASSERT_TRUE(collector_.WaitFor(1, 5000ms));
  const auto timedOut = std::chrono::steady_clock::now();
  EXPECT_EQ(collector_.replies[0].outcome, SnmpOutcome::kTimeout);
  {
    std::lock_guard lock(mutex);
    // Tries at 0, 40, 120, 280 and 600 ms; the next would leave after the span.
    ASSERT_EQ(heard.size(), 5u);
    auto waited = [&](size_t i) { return heard[i] - heard[i - 1]; };
    // At least half each wait (the agent may take up one try late and the next in time): the
    // waits double, where fixed ones would stay at 40 ms.
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_GE(waited(i), 20ms * (1 << (i - 1))) << i;
    EXPECT_GE(timedOut - sent, 1000ms);
  }
  for (const auto& datagram : agent_.Received()) EXPECT_EQ(datagram, agent_.Received()[0]);

  // The first try's answer, held until the second try has come, answers the request.
  std::optional<SnmpMessage> first;
  sockaddr_in firstFrom{};
  agent_.SetResponder(
      [&](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        if (!first) {
          first = agent.Answer(request);
          firstFrom = from;
          return;
        }
        agent.Reply(*first, firstFrom);
      });
  SnmpRequest again = Get(9, 40, 3);
  again.spanMs = 1000;
  ASSERT_EQ(session_->Send(again), kSnmpSendOk);
  ASSERT_TRUE(collector_.WaitFor(2, 5000ms));
  EXPECT_EQ(collector_.replies[1].outcome, SnmpOutcome::kAnswer);
  EXPECT_EQ(collector_.replies[1].requestId, 9u);
}

// Each responder sends something that must not count before the real answer (or instead of it).
TEST_F(SnmpSessionTest, OnlyTheAgentsOwnMatchingResponseCounts) {
  using Responder = FakeSnmpAgent::Responder;
  auto tampered = [](auto change) -> Responder {
    return [change](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
      SnmpMessage bad = agent.Answer(request);
      change(bad);
      agent.Reply(bad, from);
      agent.Reply(agent.Answer(request), from);
    };
  };
  const struct {
    const char* name;
    Responder responder;
    bool answered;
  } cases[] = {
      {"the answer twice",
       [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
         agent.Reply(agent.Answer(request), from);
         agent.Reply(agent.Answer(request), from);
       },
       true},
      {"first from another port",
       [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
         agent.ReplyFromOtherPort(agent.Answer(request), from);
         agent.Reply(agent.Answer(request), from);
       },
       true},
      {"only from another port",
       [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
         agent.ReplyFromOtherPort(agent.Answer(request), from);
       },
       false},
      {"first with another community", tampered([](SnmpMessage& m) { m.community = "private"; }),
       true},
      {"first in another version", tampered([](SnmpMessage& m) { m.version = SnmpVersion::kV1; }),
       true},
      {"first with another id", tampered([](SnmpMessage& m) { m.pdu.requestId += 1; }), true},
      {"first as a request PDU", tampered([](SnmpMessage& m) { m.pdu.type = SnmpPduType::kGet; }),
       true},
      {"first a datagram that does not decode",
       [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
         std::vector<uint8_t> bytes;
         SnmpEncodeMessage(agent.Answer(request), bytes);
         bytes.resize(bytes.size() - 3);
         agent.SendRaw(bytes, from);
         agent.SendRaw({0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, from);
         agent.Reply(agent.Answer(request), from);
       },
       true},
  };
  uint32_t id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    agent_.SetResponder(c.responder);
    const size_t before = collector_.Count();
    ASSERT_EQ(session_->Send(Get(++id, 300)), kSnmpSendOk);
    ASSERT_TRUE(collector_.WaitFor(before + 1));
    std::this_thread::sleep_for(c.answered ? 100ms : 0ms);
    ASSERT_EQ(collector_.Count(), before + 1);
    const Delivered& d = collector_.replies.back();
    EXPECT_EQ(d.requestId, id);
    if (c.answered) {
      ASSERT_EQ(d.outcome, SnmpOutcome::kAnswer);
      EXPECT_EQ(d.answer->community, "public");
      EXPECT_EQ(d.answer->pdu.varbinds.at(0).value.bytes, "fake hub");
    } else {
      EXPECT_EQ(d.outcome, SnmpOutcome::kTimeout);
    }
  }
}

TEST_F(SnmpSessionTest, ACancelledRequestGetsNoCallback) {
  agent_.SetResponder(
      [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        std::this_thread::sleep_for(100ms);
        agent.Reply(agent.Answer(request), from);
      });
  ASSERT_EQ(session_->Send(Get(1, 200)), kSnmpSendOk);
  EXPECT_TRUE(session_->Cancel(1));
  EXPECT_FALSE(session_->Cancel(1));
  std::this_thread::sleep_for(400ms);  // past both the answer and the time-out
  EXPECT_EQ(collector_.Count(), 0u);
}

TEST_F(SnmpSessionTest, AnIdStillPendingIsRefused) {
  agent_.SetResponder([](FakeSnmpAgent&, const SnmpMessage&, const sockaddr_in&) {});
  ASSERT_EQ(session_->Send(Get(9, 500)), kSnmpSendOk);
  EXPECT_EQ(session_->Send(Get(9, 500)), kSnmpSendDuplicateId);
  session_->Close();
  EXPECT_EQ(session_->Send(Get(10, 500)), kSnmpSendClosed);
}

TEST_F(SnmpSessionTest, CloseWaitsForTheRunningCallback) {
  struct Slow {
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
  } slow;
  auto session = SnmpSession::Open(
      [](const SnmpReply&, void* context) {
        auto& s = *static_cast<Slow*>(context);
        s.entered = true;
        std::this_thread::sleep_for(300ms);
        s.finished = true;
      },
      &slow);
  SnmpRequest r = Get(1);
  ASSERT_EQ(session->Send(r), kSnmpSendOk);
  while (!slow.entered) std::this_thread::sleep_for(1ms);
  session->Close();
  EXPECT_TRUE(slow.finished);
}

TEST_F(SnmpSessionTest, ACallbackMayCloseItsOwnSession) {
  struct Owner {
    std::unique_ptr<SnmpSession> session;
    std::atomic<bool> closed{false};
  } owner;
  owner.session = SnmpSession::Open(
      [](const SnmpReply&, void* context) {
        auto& o = *static_cast<Owner*>(context);
        o.session->Close();
        o.closed = true;
      },
      &owner);
  ASSERT_EQ(owner.session->Send(Get(1)), kSnmpSendOk);
  for (int i = 0; i < 300 && !owner.closed; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(owner.closed);
}

// A sweep: many requests of several sessions in flight at once, each answered exactly once.
TEST_F(SnmpSessionTest, ManyRequestsInFlightEachGetOneCallback) {
  constexpr uint32_t kRequests = 300;
  Collector second;
  auto other = SnmpSession::Open(Collector::Callback, &second);
  for (uint32_t id = 1; id <= kRequests; ++id) {
    ASSERT_EQ(session_->Send(Get(id, 3000)), kSnmpSendOk);
    ASSERT_EQ(other->Send(Get(id, 3000)), kSnmpSendOk);
  }
  ASSERT_TRUE(collector_.WaitFor(kRequests, 10000ms));
  ASSERT_TRUE(second.WaitFor(kRequests, 10000ms));
  std::this_thread::sleep_for(100ms);
  for (Collector* c : {&collector_, &second}) {
    ASSERT_EQ(c->Count(), kRequests);
    std::vector<bool> seen(kRequests + 1);
    for (const auto& d : c->replies) {
      EXPECT_EQ(d.outcome, SnmpOutcome::kAnswer);
      EXPECT_FALSE(seen.at(d.requestId));
      seen[d.requestId] = true;
    }
  }
}

TEST(SnmpEndpointTest, ParsesOnlyDottedQuads) {
  const struct {
    const char* text;
    bool ok;
    uint32_t address;
  } cases[] = {
      {"127.0.0.1", true, 0x7F000001}, {"198.18.0.255", true, 0xC61200FF},
      {"256.0.0.1", false, 0},         {"1.2.3", false, 0},
      {"1.2.3.4.5", false, 0},         {"1.2.3.4 ", false, 0},
      {"01.2.3.4", true, 0x01020304},  {"", false, 0},
      {"1.2.3.0004", false, 0},        {"a.b.c.d", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SnmpEndpoint e;
    EXPECT_EQ(SnmpEndpointFromText(c.text, 1161, e), c.ok);
    if (c.ok) {
      EXPECT_EQ(e.address, c.address);
      EXPECT_EQ(e.port, 1161);
    }
  }
  EXPECT_EQ(SnmpEndpointText({0xC6120001, 161}), "198.18.0.1");
}

}  // namespace
}  // namespace kestrin::platform
