// The hub poll against agents that behave unlike the lab, played by the in-process agent double
// where no real agent can be made to: one that drops GETBULK, a v1 agent that answers an empty
// column's first GETNEXT with noSuchName, a column that never ends, an agent too slow to finish a
// poll before a stop, a silent or v1-only agent with the longest time-out in the sweep, and a hub
// that comes after the search's forwarding table is full. The hub's data is the one snmpsim
// plays in the peer tests, loaded into the double.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "engine/core/state.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "engine/switch_poll/switch_poll_step.h"
#include "platform/codepage.h"
#include "platform/snmp/snmp_codec.h"
#include "tests/engine/switch_poll/small_hub_fixture.h"
#include "tests/engine/switch_poll/switch_agents.h"
#include "tests/engine/switch_poll/switch_hubs.h"
#include "tests/engine/switch_poll/switch_peer_fixture.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {
namespace {

using namespace std::chrono_literals;
using platform::SnmpMessage;
using platform::SnmpPduType;
using platform::SnmpSyntax;
using platform::SnmpVersion;

constexpr char kAgent[] = "127.0.0.1";

bool Under(const SnmpMessage& request, const char* column) {
  platform::SnmpOid c;
  platform::SnmpOidFromText(column, c);
  return !request.pdu.varbinds.empty() &&
         platform::SnmpOidStartsWith(request.pdu.varbinds[0].name, c);
}

bool Exactly(const SnmpMessage& request, const char* oid) {
  return !request.pdu.varbinds.empty() &&
         platform::SnmpOidToText(request.pdu.varbinds[0].name) == oid;
}

// A v1 route column without end: each GETNEXT is answered with the row one past the one asked.
void AnswerPastTheRowAsked(FakeSnmpAgent& agent, const SnmpMessage& request,
                           const sockaddr_in& from) {
  SnmpMessage answer = agent.Answer(request);
  platform::SnmpOid next = request.pdu.varbinds[0].name;
  while (next.size() < 14) next.push_back(0);
  ++next.back();
  answer.pdu.errorStatus = 0;
  answer.pdu.varbinds.assign(1, {next, platform::SnmpIntegerValue(0)});
  agent.Reply(answer, from);
}

class SwitchPollAgentTest : public SmallHubFixture {
 protected:
  // A hub of the agent, recognised as the sweep would leave it.
  int PolledHub(uint16_t number, bool v1Only = false) {
    const int i = Hub(kAgent, number);
    SwitchTable[static_cast<size_t>(i)].recognised = 1;
    SwitchRequests[static_cast<size_t>(i)].profile.v1Only = v1Only;
    return i;
  }
};

// A v2c agent that does not do GETBULK is polled with GETNEXT: every MAC on its port.
TEST_F(SwitchPollAgentTest, AnAgentThatDropsGetBulkIsPolledWithGetNext) {
  agent_.SetResponder(
      [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        if (request.pdu.type != SnmpPduType::kGetBulk) agent.Reply(agent.Answer(request), from);
      });
  const int hub = PolledHub(1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  EXPECT_EQ(PortsByMac(kAgent), kSmallHubPorts);
  EXPECT_EQ(SwitchRequests[static_cast<size_t>(hub)].profile.bulk, kBulkRefused);
  std::set<int32_t> bulk;  // by id: a request's tries count once
  for (const SnmpMessage& m : DecodedRequests(agent_)) {
    if (m.pdu.type == SnmpPduType::kGetBulk) bulk.insert(m.pdu.requestId);
  }
  EXPECT_LE(bulk.size(), 2u);
  EXPECT_TRUE(LoggedWith("no port").empty());
}

// A v1-only agent that errs on a table before or after the forwarding table (an empty route or
// address-translation column answered with noSuchName, or genErr) still gives its forwarding
// table.
TEST_F(SwitchPollAgentTest, AV1AgentThatErrsOnARouteOrArpTableStillGivesItsForwardingTable) {
  struct Case {
    const char* name;
    const char* column;
    int32_t status;
  };
  const Case cases[] = {
      {"route column, noSuchName", oid::kIpRouteNextHop, platform::kSnmpNoSuchName},
      {"route column, genErr", oid::kIpRouteNextHop, platform::kSnmpGenErr},
      {"address translation, noSuchName", oid::kAtPhysAddress, platform::kSnmpNoSuchName},
      {"address translation, genErr", oid::kAtPhysAddress, platform::kSnmpGenErr},
      {"ARP table, genErr", oid::kIpNetToMediaPhysAddress, platform::kSnmpGenErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(agent_.Port(), 10);
    agent_.SetResponder(
        [&c](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
          if (request.version != SnmpVersion::kV1) return;
          if (request.pdu.type == SnmpPduType::kGetNext && Exactly(request, c.column)) {
            agent.Reply(ErrorAnswer(request, c.status), from);
            return;
          }
          agent.Reply(agent.Answer(request), from);
        });
    PolledHub(1, true);
    ASSERT_EQ(SwitchPollScan(1000, 0), 0);
    EXPECT_EQ(PortsByMac(kAgent), kSmallHubPorts);
    EXPECT_TRUE(LoggedWith("no port").empty()) << logged_.front();
  }
}

// A v1 column that never ends is read until the poll's requests are spent; the log names the hub
// and the limit, and a poll that did not end writes none of the hub's files.
TEST_F(SwitchPollAgentTest, AV1ColumnThatNeverEndsEndsThePollAtItsBudget) {
  agent_.SetResponder(
      [](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        if (request.version != SnmpVersion::kV1) return;
        if (request.pdu.type == SnmpPduType::kGetNext && Under(request, oid::kIpRouteNextHop)) {
          AnswerPastTheRowAsked(agent, request, from);
          return;
        }
        agent.Reply(agent.Answer(request), from);
      });
  PolledHub(1, true);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  const auto cut = LoggedWith("SNMP poll cut by its limit:[127.0.0.1      ] 50000 requests");
  EXPECT_EQ(cut.size(), 1u);
  // The budget counts requests, not datagrams: a loaded machine may send one again (same id).
  std::set<int32_t> requests;
  for (const SnmpMessage& m : DecodedRequests(agent_)) requests.insert(m.pdu.requestId);
  EXPECT_LE(requests.size(), kSwitchPollRequestBudget);
  EXPECT_TRUE(Devs(kAgent, kSwitchInterfaceSuffix).empty());
  EXPECT_TRUE(Devs(kAgent, kSwitchTrafficSuffix).empty());
  EXPECT_EQ(LoggedWith("the poll reached its limit").size(), 1u);
}

// A stop asked for while an agent takes its time over a long walk ends the poll at its next
// request: the search does not wait for the walk's end. The agent asks for the stop itself, with
// its twentieth answer.
TEST_F(SwitchPollAgentTest, AStopDuringALongPollEndsIt) {
  constexpr int kStopAt = 20;
  std::atomic<int> asked{0};
  agent_.SetResponder(
      [&asked](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        if (request.version != SnmpVersion::kV1) return;
        if (request.pdu.type == SnmpPduType::kGetNext && Under(request, oid::kIpRouteNextHop)) {
          if (++asked == kStopAt) SearchAbort = 1;
          AnswerPastTheRowAsked(agent, request, from);
          return;
        }
        agent.Reply(agent.Answer(request), from);
      });
  PolledHub(1, true);
  PolledHub(2, true);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  EXPECT_EQ(asked.load(), kStopAt) << "the walk went on after the stop";
  EXPECT_EQ(LoggedWith("the poll was stopped").size(), 1u) << "the second hub was polled";
}

// The longest time-out a hub can be given, with its retries, asked in v2c and then in v1, still
// ends within the sweep's wait: a silent hub fails on its own time-out, and a v1-only hub is
// found, without the sweep's time-out line.
TEST_F(SwitchPollAgentTest, TheLongestHubTimeOutFitsTheSweep) {
  struct Case {
    const char* name;
    bool answersV1;
  };
  const Case cases[] = {{"silent", false}, {"v1 only", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(agent_.Port(), 10);
    agent_.SetResponder(
        [&c](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
          if (c.answersV1 && request.version == SnmpVersion::kV1) {
            agent.Reply(agent.Answer(request), from);
          }
        });
    const int hub = Hub(kAgent, 1);
    SwitchTable[static_cast<size_t>(hub)].snmpTimeout = 1000;  // 10 s
    SwitchTable[static_cast<size_t>(hub)].snmpRetries = 3;
    EXPECT_EQ(SwitchAgentScan(), c.answersV1 ? 1 : 0);
    const std::string timeoutLine =
        platform::Utf8ToCp932("SNMP通信での応答パケットのタイムアウトイベントが発生");
    EXPECT_TRUE(LoggedWith(timeoutLine).empty());
    EXPECT_EQ(LoggedWith("SNMP Callback Error").size(), c.answersV1 ? 0u : 1u);
  }
  const SnmpSweepTries tries = SnmpSweepTriesFor(1000, 3, kSnmpSwitchSweepWaitMs);
  EXPECT_LE((tries.firstRetries + 1u + tries.otherRetries + 1u) * 10000u,
            kSnmpSwitchSweepWaitMs - 10000);
  const SnmpSweepTries usual = SnmpSweepTriesFor(200, 1, kSnmpSwitchSweepWaitMs);
  EXPECT_EQ(usual.firstRetries, 1);
  EXPECT_EQ(usual.otherRetries, 1);
}

// Once the search's forwarding table is full, a later hub's forwarding walks are not sent (they
// could store nothing), and its log line says why it gives no port.
TEST_F(SwitchPollAgentTest, AHubPastTheForwardingCapacityIsNotWalked) {
  SimHub big;
  big.ports = {{101, 1, 6, "", 0, 0, 0}};
  for (int i = 0; i < kForwardingCapacity; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "00:1b:21:%02x:%02x:%02x", (i >> 16) & 0xFF, (i >> 8) & 0xFF,
                  i & 0xFF);
    big.hosts.push_back({mac, 1, "", 101});
  }
  LoadSnmprec(agent_, HubSnmprec(big));
  PolledHub(1);
  PolledHub(2);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  size_t walks = 0;
  for (const SnmpMessage& m : DecodedRequests(agent_))
    walks += Exactly(m, oid::kFdbAddress) ? 1 : 0;
  EXPECT_EQ(walks, 1u);
  const auto lines = LoggedWith("no port");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the search's forwarding table is full"), std::string::npos) << lines[0];
}

// A hub whose forwarding walk fails says how, not that a limit cut it.
TEST_F(SwitchPollAgentTest, AHubWithoutPortsLogsTheRealCause) {
  struct Case {
    const char* name;
    bool silent;  // the forwarding walk goes unanswered, else it is answered with genErr
    const char* cause;
  };
  const Case cases[] = {
      {"error status", false, "the agent answered the forwarding walk with an error"},
      {"no answer", true, "the agent stopped answering"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(agent_.Port(), 10);
    agent_.SetResponder(
        [&c](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
          if (Under(request, oid::kFdbAddress) || Under(request, "1.3.6.1.2.1.17.4.3")) {
            if (!c.silent) agent.Reply(ErrorAnswer(request, platform::kSnmpGenErr), from);
            return;
          }
          agent.Reply(agent.Answer(request), from);
        });
    PolledHub(1, true);
    ASSERT_EQ(SwitchPollScan(1000, 0), 0);
    const auto lines = LoggedWith("no port");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
  }
}

// The per-port columns are walked: a hub of 48 ports with traffic collection is read in a few
// requests per column, not one GET per column and port.
TEST_F(SwitchPollAgentTest, PortColumnsAreWalkedNotAskedPortByPort) {
  FakeSnmpAgent agent;
  SimHub hub;
  for (uint32_t i = 1; i <= 48; ++i) hub.ports.push_back({i, i, 6, "", 1000 * i, 0, 0});
  hub.hosts = {{"00:1b:21:00:00:01", 1, "198.18.9.11", 1}};
  LoadSnmprec(agent, HubSnmprec(hub));
  Begin(agent.Port(), 10);
  PolledHub(1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  size_t gets = 0;
  size_t all = 0;
  for (const auto& datagram : agent.Received()) {
    SnmpMessage m;
    if (!platform::SnmpDecodeMessage(datagram, m)) continue;
    ++all;
    gets += m.pdu.type == SnmpPduType::kGet ? 1 : 0;
  }
  EXPECT_LE(gets, 3u) << "ifNumber, the 64-bit probe and the gateway";
  EXPECT_LT(all, 120u) << "18 columns of 48 ports asked one by one take 864";
  const auto lines = Lines(Devs(kAgent, kSwitchInterfaceSuffix));
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(Fields(lines[47])[8], "48000") << "in-octets of the last port";
}

// A port faster than ifSpeed can tell reads its speed from ifHighSpeed: 10 Gb/s is written as
// 10,000,000,000 bits a second in the line's twelve digits, not as 4,294,967,295; a port whose
// agent has no ifHighSpeed keeps what ifSpeed said.
TEST_F(SwitchPollAgentTest, ASaturatedIfSpeedTakesIfHighSpeed) {
  const auto gauge = [](uint64_t v) { return platform::SnmpNumberValue(SnmpSyntax::kGauge32, v); };
  agent_.SetObject(std::string(oid::kIfSpeed) + ".102", gauge(4294967295u));
  agent_.SetObject(std::string(oid::kIfHighSpeed) + ".102", gauge(10000));
  agent_.SetObject(std::string(oid::kIfSpeed) + ".103", gauge(4294967295u));
  agent_.SetObject(std::string(oid::kIfHighSpeed) + ".101", gauge(1000));
  PolledHub(1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  const auto lines = Lines(Devs(kAgent, kSwitchInterfaceSuffix));
  ASSERT_EQ(lines.size(), 4u);
  const char* speeds[] = {"001000000000", "010000000000", "004294967295", "001000000000"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Fields(lines[i])[6], speeds[i]) << lines[i];
}

}  // namespace
}  // namespace kestrin::testing
