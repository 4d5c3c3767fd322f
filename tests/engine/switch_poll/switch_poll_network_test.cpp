// The hub poll on a network as a site has it, against the in-process agent double: answers lost,
// a forwarding walk that fails partway, an agent that falls silent partway, a search whose poll
// is stopped or left by its agent at each of its steps or among its health values, an agent that
// answers tooBig above a size, and an agent with more interfaces than it counts. The hub asks with
// the time-out and retries a search gives every hub (2 s, one retry), the clock ten times faster.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/engine_files.h"
#include "common/link_record.h"
#include "common/stored_data.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/state.h"
#include "engine/search/search_steps.h"
#include "engine/search/switch_history.h"
#include "engine/store/switch_link_names.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_oids.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "engine/switch_poll/switch_vendor.h"
#include "platform/codepage.h"
#include "platform/snmp/snmp_codec.h"
#include "platform/snmp/snmp_oid.h"
#include "tests/engine/switch_poll/hub_search_fixture.h"
#include "tests/engine/switch_poll/switch_agents.h"
#include "tests/engine/switch_poll/switch_hubs.h"
#include "tests/engine/switch_poll/switch_peer_fixture.h"
#include "tests/support/fake_snmp_agent.h"

namespace kestrin::testing {
namespace {

using platform::SnmpMessage;
using platform::SnmpPduType;
using platform::SnmpVersion;

// A forwarding-port walk that fails partway: its first answer brings the column's first `rows`
// rows alone, and the request for the rows past the last of them, `lastMac`'s, draws genErr.
FakeSnmpAgent::Responder PortWalkFailingAfter(size_t rows, const std::string& lastMac) {
  const std::string past = std::string(oid::kFdbPort) + MacArcs(lastMac);
  return [rows, past](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
    const std::string asked = platform::SnmpOidToText(request.pdu.varbinds[0].name);
    SnmpMessage answer = agent.Answer(request);
    if (asked == oid::kFdbPort) answer.pdu.varbinds.resize(rows);
    if (asked == past) answer = ErrorAnswer(request, platform::kSnmpGenErr);
    agent.Reply(answer, from);
  };
}

class SwitchPollNetworkTest : public HubSearchFixture {};

// A lost datagram costs one wait, never the hub: the answer to the bridge address, to ifNumber,
// to a forwarding walk's request, lost once or on both tries and the first try of the request
// asked again, and the hub still ties every MAC to its port.
TEST_F(SwitchPollNetworkTest, ALostAnswerCostsOneWaitNeverTheHub) {
  struct Case {
    const char* name;
    std::string column;  // the answers lost are the first ones under it
    int lost;
  };
  const Case cases[] = {
      {"the bridge address", oid::kBridgeAddress, 1},
      {"ifNumber", oid::kIfNumber, 1},
      {"the forwarding-port walk", oid::kFdbPort, 1},
      {"three answers in a row of the forwarding-port walk", oid::kFdbPort, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(agent_.Port(), 10);
    std::atomic<int> dropped{0};
    agent_.SetResponder(
        [&c, &dropped](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
          if (Under(request, c.column) && dropped < c.lost) {
            ++dropped;
            return;
          }
          agent.Reply(agent.Answer(request), from);
        });
    PolledHub(1);
    ASSERT_EQ(SwitchPollScan(1000, 0), 0);
    EXPECT_EQ(dropped.load(), c.lost);
    EXPECT_EQ(PortsByMac(kAgent), kSmallHubPorts);
    EXPECT_TRUE(LoggedWith("no port").empty()) << LoggedWith("no port")[0];
  }
}

// A forwarding-port walk of BRIDGE-MIB that fails partway hands on to Q-BRIDGE's, which ties the
// rest of the MACs to their ports; where no other source has a MAC's port, the port the hub's
// last forwarding file gave it stays, never overwritten by a MAC without a port.
TEST_F(SwitchPollNetworkTest, AForwardingWalkThatFailsPartwayHandsOnAndKeepsWhatWasStored) {
  struct Case {
    const char* name;
    bool qBridge;  // the agent has Q-BRIDGE's table too
  };
  const Case cases[] = {{"Q-BRIDGE after BRIDGE-MIB", true}, {"the stored port", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(devs_.File(SwitchFileName(ntohl(NetOf(kAgent)), kSwitchForwardingSuffix)).c_str());
    SimHub hub = SmallHub();
    if (c.qBridge) {
      for (const SimHost& h : hub.hosts) hub.qRows.push_back({1, h.mac, h.bridgePort});
    }
    FakeSnmpAgent agent;
    LoadSnmprec(agent, HubSnmprec(hub));
    Begin(agent.Port(), 10);
    PolledHub(1);
    if (!c.qBridge) {
      // A first poll that went well: the hub's file knows every MAC's port.
      ASSERT_EQ(SwitchPollScan(1000, 0), 0);
      ASSERT_EQ(PortsByMac(kAgent), kSmallHubPorts);
    }
    // The walk's first answer brings the first MAC's row alone; the request for the rows past it
    // draws genErr.
    agent.SetResponder(PortWalkFailingAfter(1, hub.hosts[0].mac));
    ASSERT_EQ(SwitchPollScan(2000, 0), 0);
    EXPECT_EQ(PortsByMac(kAgent), kSmallHubPorts);
  }
}

// A MAC that a forwarding-port walk went past before it failed is gone from the hub's table: it
// takes no port from the hub's last file, even while the hub's ARP table still names it. A MAC
// past where the walk stopped, which it never reached, keeps its stored port.
TEST_F(SwitchPollNetworkTest, AMacAFailedWalkWentPastTakesNoStoredPort) {
  const std::string a = "00:1b:21:00:00:01", b = "00:1b:21:00:00:02", c = "00:1b:21:00:00:03",
                    d = "00:1b:21:00:00:04";
  SimHub hub = SmallHub();
  hub.hosts = {{a, 1, "", 101}, {b, 2, "198.18.9.12", 101}, {c, 3, "", 101}, {d, 4, "", 101}};
  FakeSnmpAgent agent;
  LoadSnmprec(agent, HubSnmprec(hub));
  Begin(agent.Port(), 10);
  PolledHub(1);
  // A first poll that went well: the hub's file knows every MAC's port.
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  const std::map<std::string, uint16_t> all = {{a, 1}, {b, 2}, {c, 3}, {d, 4}};
  ASSERT_EQ(PortsByMac(kAgent), all);

  // B leaves the hub's forwarding table and stays in its address-translation table. The port
  // walk's first answer brings A's and C's rows, and the request for the rows past C draws genErr.
  hub.hosts[1].bridgePort = 0;
  hub.extra = {std::string(oid::kAtPhysAddress) + ".101.198.18.9.12|4x|" + MacHex(b)};
  FakeSnmpAgent after;
  LoadSnmprec(after, HubSnmprec(hub));
  after.SetResponder(PortWalkFailingAfter(2, c));
  SnmpSetLayerSettings({after.Port(), platform::SnmpVersion::kV2c, 10});
  ASSERT_EQ(SwitchPollScan(2000, 0), 0);
  const std::map<std::string, uint16_t> kept = {{a, 1}, {b, 0}, {c, 3}, {d, 4}};
  EXPECT_EQ(PortsByMac(kAgent), kept);
}

// A health value whose asking a stop or the agent's silence cut short is asked again by the next
// search: only the agent's refusal (it has no such object) stops the polls asking for it.
TEST_F(SwitchPollNetworkTest, OnlyARefusedHealthValueIsNotAskedAgain) {
  agent_.SetObject(oid::kSysDescr,
                   platform::SnmpBytesValue(platform::SnmpSyntax::kOctetString, "YAMAHA"));
  agent_.SetObject(oid::kYamahaCpu, platform::SnmpIntegerValue(12));
  agent_.SetObject(oid::kYamahaMemory, platform::SnmpIntegerValue(34));
  agent_.SetObject(oid::kYamahaTemperature, platform::SnmpIntegerValue(45));
  enum class Cut { kStop, kSilence, kRefusal };
  struct Case {
    const char* name;
    const char* at;  // the value whose request the cut comes with (a stop: with its answer)
    Cut cut;
    uint8_t temperatureCapability;  // after the first search
    uint8_t temperature;            // after the next
  };
  const Case cases[] = {
      {"stopped after the CPU", oid::kYamahaCpu, Cut::kStop, kCapabilityKnown, 45},
      {"silent from the CPU", oid::kYamahaCpu, Cut::kSilence, kCapabilityKnown, 45},
      {"stopped after the memory", oid::kYamahaMemory, Cut::kStop, kCapabilityKnown, 45},
      {"silent from the temperature", oid::kYamahaTemperature, Cut::kSilence, kCapabilityKnown, 45},
      {"the temperature refused", oid::kYamahaTemperature, Cut::kRefusal,
       kCapabilityKnown | kCapabilityFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(agent_.Port(), 10);
    const int hub = PolledHub(1);
    std::atomic<bool> reached{false};
    agent_.SetResponder([&c, &reached](FakeSnmpAgent& agent, const SnmpMessage& request,
                                       const sockaddr_in& from) {
      if (Under(request, c.at)) reached = true;
      if (reached && c.cut == Cut::kSilence) return;
      if (reached && c.cut == Cut::kStop) SearchAbort = 1;
      const bool refused = Under(request, c.at) && c.cut == Cut::kRefusal;
      agent.Reply(refused ? ErrorAnswer(request, platform::kSnmpNoSuchName) : agent.Answer(request),
                  from);
    });
    ASSERT_EQ(SwitchAgentScan(), 1);
    ASSERT_EQ(+Entry(hub).vendorCode, kVendorYamaha);
    ASSERT_EQ(SwitchPollScan(1000, 0), 0);
    SearchAbort = 0;
    ASSERT_TRUE(reached.load());
    EXPECT_EQ(+Entry(hub).cpuCapability, kCapabilityKnown);
    EXPECT_EQ(+Entry(hub).memoryCapability, kCapabilityKnown);
    EXPECT_EQ(+Entry(hub).temperatureCapability, c.temperatureCapability);

    // The next search, with the agent answering again.
    agent_.SetResponder([&c](FakeSnmpAgent& agent, const SnmpMessage& request,
                             const sockaddr_in& from) {
      const bool refused = Under(request, c.at) && c.cut == Cut::kRefusal;
      agent.Reply(refused ? ErrorAnswer(request, platform::kSnmpNoSuchName) : agent.Answer(request),
                  from);
    });
    ASSERT_EQ(SwitchAgentScan(), 1);
    ASSERT_EQ(SwitchPollScan(2000, 0), 0);
    EXPECT_EQ(+Entry(hub).cpuPercent, 12);
    EXPECT_EQ(+Entry(hub).memoryPercent, 34);
    EXPECT_EQ(+Entry(hub).temperature, c.temperature);
  }
}

// A hub whose agent answered its sweep only in SNMPv1, after its answers in v2c were lost, is
// not taken for a v1 agent: the poll asks it in v2c, with GETBULK.
TEST_F(SwitchPollNetworkTest, AnAgentIsTakenForV1OnlyWhenItAnswersInV1NeverFromSilence) {
  std::atomic<int> lost{0};
  agent_.SetResponder(
      [&lost](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        // Both tries of the sweep's v2c question are lost.
        if (request.version == SnmpVersion::kV2c && Under(request, oid::kSysDescr) && lost < 2) {
          ++lost;
          return;
        }
        agent.Reply(agent.Answer(request), from);
      });
  const int hub = PolledHub(1);
  SwitchTable[static_cast<size_t>(hub)].recognised = 0;
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  EXPECT_FALSE(SwitchRequests[static_cast<size_t>(hub)].profile.v1Only);
  EXPECT_EQ(PortsByMac(kAgent), kSmallHubPorts);
  size_t bulk = 0;
  for (const SnmpMessage& m : DecodedRequests(agent_))
    bulk += m.pdu.type == SnmpPduType::kGetBulk ? 1 : 0;
  EXPECT_GT(bulk, 10u) << "walked row by row in v1";
}

// An agent that falls silent during the per-port columns ends its hub's poll once two requests in
// a row went unanswered: the search is not held a time-out per column, the log says why, and the
// hub's files are not written from the half-read tables.
TEST_F(SwitchPollNetworkTest, AHubThatFallsSilentEndsItsPollAtTheSecondUnansweredRequest) {
  std::atomic<bool> silent{false};
  std::atomic<int> heardAfter{0};
  agent_.SetResponder(
      [&](FakeSnmpAgent& agent, const SnmpMessage& request, const sockaddr_in& from) {
        if (Under(request, oid::kIfMtu)) silent = true;
        if (silent) {
          ++heardAfter;
          return;
        }
        agent.Reply(agent.Answer(request), from);
      });
  PolledHub(1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  EXPECT_LE(heardAfter.load(), 6) << "two requests: two tries, then four";
  EXPECT_EQ(LoggedWith("SNMP poll ended, the agent stopped answering:[127.0.0.1      ]").size(),
            1u);
  EXPECT_EQ(LoggedWith("no port").size(), 1u);
  EXPECT_NE(LoggedWith("no port")[0].find("the agent stopped answering"), std::string::npos);
  EXPECT_TRUE(Devs(kAgent, kSwitchInterfaceSuffix).empty());
}

// A search's poll of a hub cut at any of its steps, by a stop or by its agent falling silent,
// changes none of the hub's files: the interface list, the traffic, forwarding and linked-device
// files, the state file, the counter file and the month's interface and traffic histories stay as
// the last complete search left them, byte for byte. The next complete search then takes the last
// complete one's highest deltas as the previous ones.
TEST_F(SwitchPollNetworkTest, APollCutAtAnyStepLeavesEveryFileOfTheHubAndItsHistory) {
  PolledHub(1);
  for (uint32_t i = 101; i <= 104; ++i) {
    agent_.SetObject(std::string(oid::kIfHCInOctets) + "." + std::to_string(i),
                     platform::SnmpNumberValue(platform::SnmpSyntax::kCounter64, 5104 * i));
  }
  SearchOfTheHub(1000);
  const auto complete = SearchFiles();
  for (const auto& [name, bytes] : complete) ASSERT_FALSE(bytes.empty()) << name;
  // The counters and states a later poll would read differently.
  for (uint32_t i = 101; i <= 104; ++i) {
    agent_.SetObject(std::string(oid::kIfOperStatus) + "." + std::to_string(i),
                     platform::SnmpIntegerValue(2));
    agent_.SetObject(std::string(oid::kIfHCInOctets) + "." + std::to_string(i),
                     platform::SnmpNumberValue(platform::SnmpSyntax::kCounter64, 777));
  }
  // (A stop that comes with the last request's answer finds the poll done.)
  const char* steps[] = {oid::kBridgeAddress, oid::kBasePort,   oid::kIfIndex,
                         oid::kIfHCInOctets,  oid::kIfInErrors, oid::kFdbPort,
                         oid::kQBridgeFdbPort};
  for (const bool stop : {true, false}) {
    for (const char* step : steps) {
      SCOPED_TRACE(std::string(stop ? "stopped at " : "silent from ") + step);
      logged_.clear();
      std::atomic<bool> reached{false};
      agent_.SetResponder([step, stop, &reached](FakeSnmpAgent& agent, const SnmpMessage& request,
                                                 const sockaddr_in& from) {
        if (Under(request, step)) reached = true;
        if (!reached) {
          agent.Reply(agent.Answer(request), from);
        } else if (stop) {
          SearchAbort = 1;
          agent.Reply(agent.Answer(request), from);
        }
      });
      SearchOfTheHub(2000);
      SearchAbort = 0;
      EXPECT_TRUE(reached.load()) << "the step was not asked";
      EXPECT_EQ(SearchFiles(), complete);
    }
  }
  agent_.SetResponder([](FakeSnmpAgent& agent, const SnmpMessage& request,
                         const sockaddr_in& from) { agent.Reply(agent.Answer(request), from); });
  SearchOfTheHub(3000);
  const std::string first = complete.at(kSwitchOctetsSuffix);
  const std::string next = Devs(kAgent, kSwitchOctetsSuffix);
  ASSERT_EQ(next.size(), kSwitchCounterBytes);
  // In-octets: the previous highest delta at 16, the current one at 24 (the first search's
  // highest is port 104's whole count, 5,104 x 104).
  EXPECT_EQ(first.substr(24, 8), Le64(5104 * 104));
  EXPECT_EQ(next.substr(16, 8), first.substr(24, 8));
}

// What tooBig taught stays with the agent: an agent that answers nothing above 484 bytes draws
// tooBig a few times in a poll, not at the first request of every column.
TEST_F(SwitchPollNetworkTest, TooBigIsLearntOnceForThePoll) {
  FakeSnmpAgent agent;
  SimHub hub;
  for (uint32_t i = 1; i <= 48; ++i) hub.ports.push_back({i, i, 6, "", 1000 * i, 0, 0});
  hub.hosts = {{"00:1b:21:00:00:01", 1, "198.18.9.11", 1}};
  LoadSnmprec(agent, HubSnmprec(hub));
  agent.SetFaults({.tooBigAbove = 484});
  Begin(agent.Port(), 10);
  PolledHub(1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  size_t tooBig = 0;
  for (const auto& datagram : agent.Received()) {
    SnmpMessage m;
    if (!platform::SnmpDecodeMessage(datagram, m) || m.pdu.type != SnmpPduType::kGetBulk) continue;
    std::vector<uint8_t> answer;
    ASSERT_TRUE(platform::SnmpEncodeMessage(agent.Answer(m), answer));
    tooBig += answer.size() > 484 ? 1 : 0;
  }
  EXPECT_LE(tooBig, 3u) << "18 columns";
  const auto lines = Lines(Devs(kAgent, kSwitchInterfaceSuffix));
  ASSERT_EQ(lines.size(), 48u);
  EXPECT_EQ(Fields(lines[47])[8], "48000") << "in-octets of the last port";
}

// A hub that counts fewer interfaces than its columns have rows (35 counted, 42 rows): once the
// counted rows are read and a column goes on, one more full request reads it to its end.
TEST_F(SwitchPollNetworkTest, AColumnLongerThanCountedIsReadInOneMoreRequest) {
  FakeSnmpAgent agent;
  SimHub hub;
  for (uint32_t i = 1; i <= 42; ++i) hub.ports.push_back({i, i, 6, "", 0, 0, 0});
  hub.missing = {oid::kIfNumber};
  hub.extra = {std::string(oid::kIfNumber) + "|2|35"};
  hub.hosts = {{"00:1b:21:00:00:01", 1, "", 1}};
  LoadSnmprec(agent, HubSnmprec(hub));
  Begin(agent.Port(), 10);
  PolledHub(1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  std::map<std::string, int> perColumn;
  const char* columns[] = {oid::kIfDescr,      oid::kIfType,        oid::kIfMtu,
                           oid::kIfSpeed,      oid::kIfPhysAddress, oid::kIfAdminStatus,
                           oid::kIfOperStatus, oid::kIfInErrors,    oid::kIfOutErrors};
  for (const auto& datagram : agent.Received()) {
    SnmpMessage m;
    if (!platform::SnmpDecodeMessage(datagram, m)) continue;
    for (const char* column : columns) perColumn[column] += Under(m, column) ? 1 : 0;
  }
  for (const char* column : columns) EXPECT_LE(perColumn[column], 2) << column;
}

}  // namespace
}  // namespace kestrin::testing
