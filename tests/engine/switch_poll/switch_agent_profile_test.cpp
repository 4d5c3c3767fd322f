// What the request layer learns of a hub's agent lives as long as the hub's registration: the
// searches after the first ask a v1-only agent in v1 and an agent without GETBULK by GETNEXT from
// their first request, so that no request of theirs goes unanswered, and an agent taken for
// v1-only that answers only v2c since is learnt anew. The hub's data is the small hub's, loaded
// into the agent double.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "engine/search/search_steps.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "tests/engine/switch_poll/small_hub_fixture.h"

namespace kestrin::testing {
namespace {

using platform::SnmpMessage;
using platform::SnmpPduType;
using platform::SnmpVersion;

constexpr char kAgent[] = "127.0.0.1";

class SwitchAgentProfileTest : public SmallHubFixture {
 protected:
  // The agent answers what `answers` lets through and counts the requests it leaves unanswered.
  void Answering(bool (*answers)(const SnmpMessage&)) {
    agent_.SetResponder(
        [this, answers](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
          if (!answers(request)) {
            ++unanswered_;
            return;
          }
          agent.Reply(agent.Answer(request), from);
        });
  }

  // One search's part of the hub: its reset, the description sweep and the poll.
  void Search() {
    SearchHubsReset();
    EXPECT_EQ(SwitchAgentScan(), 1);
    EXPECT_EQ(SwitchPollScan(1000, 0), 0);
    EXPECT_EQ(PortsByMac(kAgent), kSmallHubPorts);
  }

  std::atomic<int> unanswered_{0};
};

TEST_F(SwitchAgentProfileTest, ASecondSearchSendsNoRequestThatGoesUnanswered) {
  struct Case {
    const char* name;
    bool (*answers)(const SnmpMessage&);
  };
  const Case cases[] = {
      {"v1 only", [](const SnmpMessage& m) { return m.version == SnmpVersion::kV1; }},
      {"no GETBULK", [](const SnmpMessage& m) { return m.pdu.type != SnmpPduType::kGetBulk; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(agent_.Port(), 10);
    Answering(c.answers);
    Hub(kAgent, 1);
    unanswered_ = 0;
    Search();
    EXPECT_GT(unanswered_.load(), 0) << "the first search learns the agent";
    unanswered_ = 0;
    Search();
    EXPECT_EQ(unanswered_.load(), 0);
  }
}

// An agent that refuses GETBULK with genErr is walked by GETNEXT once a second refusal confirmed
// it, and each later search asks it GETBULK once more, one request: refused again, the rest of the
// poll goes by GETNEXT at once; answered (its firmware changed since), the poll goes by GETBULK.
TEST_F(SwitchAgentProfileTest, ARefusedGetBulkIsTriedOnceAtEachLaterSearch) {
  static std::atomic<bool> refuses{true};
  agent_.SetResponder(
      [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        const bool refused = refuses && request.pdu.type == SnmpPduType::kGetBulk;
        agent.Reply(refused ? ErrorAnswer(request, platform::kSnmpGenErr) : agent.Answer(request),
                    from);
      });
  const int hub = Hub(kAgent, 1);
  const SnmpAgentProfile& profile = SwitchRequests[static_cast<size_t>(hub)].profile;
  size_t asked = 0;
  // The GETBULKs and the GETNEXTs of the search since the last.
  const auto bulkAndNext = [&] {
    const std::vector<SnmpMessage> requests = DecodedRequests(agent_);
    size_t bulk = 0;
    size_t next = 0;
    for (size_t i = asked; i < requests.size(); ++i) {
      bulk += requests[i].pdu.type == SnmpPduType::kGetBulk ? 1 : 0;
      next += requests[i].pdu.type == SnmpPduType::kGetNext ? 1 : 0;
    }
    asked = requests.size();
    return std::pair{bulk, next};
  };
  Search();
  EXPECT_EQ(bulkAndNext().first, 2u) << "a refusal, and the second that confirms it";
  EXPECT_EQ(profile.bulk, kBulkRefused);
  for (int search = 2; search <= 3; ++search) {
    SCOPED_TRACE("search " + std::to_string(search));
    Search();
    const auto [bulk, next] = bulkAndNext();
    EXPECT_EQ(bulk, 1u);
    EXPECT_GT(next, 0u);
    EXPECT_EQ(profile.bulk, kBulkRefused);
  }
  refuses = false;
  Search();
  EXPECT_GT(bulkAndNext().first, 1u);
  EXPECT_EQ(profile.bulk, kBulkUsable);
  refuses = true;
}

// An agent taken for v1-only that has been set to speak v2c alone since leaves the sweep's v1
// question unanswered: it is asked in v2c, and the poll goes on in v2c with GETBULK.
TEST_F(SwitchAgentProfileTest, AV2cAnswerUndoesWhatWasLearntOfV1) {
  Answering([](const SnmpMessage& m) { return m.version == SnmpVersion::kV2c; });
  const int hub = Hub(kAgent, 1);
  SwitchRequests[static_cast<size_t>(hub)].profile.v1Only = true;
  Search();
  EXPECT_FALSE(SwitchRequests[static_cast<size_t>(hub)].profile.v1Only);
  EXPECT_EQ(unanswered_.load(), 2) << "the sweep's question in v1 and its retry";
  size_t bulk = 0;
  for (const SnmpMessage& m : DecodedRequests(agent_)) {
    bulk += m.pdu.type == SnmpPduType::kGetBulk ? 1 : 0;
  }
  EXPECT_GT(bulk, 0u);
}

}  // namespace
}  // namespace kestrin::testing
