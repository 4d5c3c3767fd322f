// Which port every device hangs on, against switches as real ones keep their tables: the
// forwarding database in Q-BRIDGE's table only or in both MIBs, an agent without ifNumber, the
// ifIndex column and dot1dBasePort, bridge ports numbered apart from the interfaces, an agent
// without a bridge-port map, MACs whose port BRIDGE-MIB has not learnt, 4,000 MACs
// whose rows answer slowly, and an agent that speaks SNMPv1 only. snmpsim plays the switches
// from data the tests write; net-snmp's snmpd, with a v1-only community, stands in front of one
// of them. A hub that ties no device to a port says why in the engine log.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/search/search_steps.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/snmp/snmp_oid.h"
#include "tests/engine/switch_poll/switch_agents.h"
#include "tests/engine/switch_poll/switch_hubs.h"
#include "tests/engine/switch_poll/switch_peer_fixture.h"
#include "tests/support/fake_snmp_agent.h"
#include "tests/support/snmp_agents.h"

namespace kestrin::testing {
namespace {

constexpr const char* kQOnly = "127.0.0.31";          // Q-BRIDGE's table only, two VLANs
constexpr const char* kBothTables = "127.0.0.32";     // both tables, which differ
constexpr const char* kBareAgent = "127.0.0.33";      // no ifNumber, ifIndex column, dot1dBasePort
constexpr const char* kCrossed = "127.0.0.34";        // bridge port != ifIndex on every port
constexpr const char* kNoTable = "127.0.0.35";        // no forwarding table in either MIB
constexpr const char* kNoMap = "127.0.0.36";          // MACs on bridge ports, no bridge-port map
constexpr const char* kSlow = "127.0.0.37";           // 4,000 MACs, every port row answers late
constexpr const char* kNoDescription = "127.0.0.39";  // answers, but has no sysDescr.0
constexpr const char* kStack = "127.0.0.42";          // more interfaces than a hub keeps
constexpr const char* kNumberedPorts = "127.0.0.50";  // dot1dBasePort, no bridge-port map
constexpr const char* kNumberedBare = "127.0.0.51";   // neither dot1dBasePort nor a map
constexpr const char* kUnknownPort = "127.0.0.52";    // BRIDGE-MIB rows on port 0

constexpr int kSlowPorts = 48;
constexpr int kSlowMacs = 4000;

std::string SlowMac(int i) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "02:4b:cc:00:%02x:%02x", (i >> 8) & 0xFF, i & 0xFF);
  return mac;
}

SimHub SlowHub() {
  SimHub hub;
  hub.ports = Ports(kSlowPorts);
  for (int i = 0; i < kSlowMacs; ++i)
    hub.hosts.push_back({SlowMac(i), uint32_t(1 + i % kSlowPorts), "", 1});
  hub.fdbPortDelay = "wait=2,deviation=1";
  return hub;
}

std::map<std::string, std::string> Public(const SimHub& hub) {
  return {{"public", HubSnmprec(hub)}};
}

class SwitchForwardingPeerTest : public SwitchPeerFixture {
 protected:
  static void SetUpTestSuite() {
    agent_ = std::make_unique<SnmpsimAgent>(std::vector<SnmpsimSite>{
        {kQOnly, Public(QOnlyHub())},
        {kBothTables, Public(BothTablesHub())},
        {kBareAgent, Public(BareHub())},
        {kCrossed, Public(CrossedHub())},
        // In community "ports" the same agent ties its MACs to ports.
        {kNoTable, {{"public", HubSnmprec(NoTableHub())}, {"ports", HubSnmprec(CrossedHub())}}},
        {kNoMap, Public(NoMapHub())},
        {kSlow, Public(SlowHub())},
        {kStack, Public(StackHub())},
        {kNumberedPorts, Public(NumberedPortsHub(true))},
        {kNumberedBare, Public(NumberedPortsHub(false))},
        {kUnknownPort, Public(UnknownPortHub())},
        {kNoDescription, {{"public", SortedSnmprec({"1.3.6.1.2.1.1.3.0|67|100"})}}},
    });
  }
  static void TearDownTestSuite() { agent_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(agent_->Running()) << agent_->Log();
    Begin(agent_->Port());
  }

  // Discovers and polls the hub at `address`; its forwarding file's records.
  std::vector<ForwardingEntry> Poll(const char* address, uint16_t number) {
    hub_ = Hub(address, number);
    EXPECT_EQ(SwitchAgentScan(), 1);
    EXPECT_EQ(SwitchPollScan(1000, 0), 0);
    return Forwarding(Devs(address, kSwitchForwardingSuffix));
  }

  // The forwarding records by their MAC as OID arcs (".0.27.33.10.0.1").
  static std::map<std::string, const ForwardingEntry*> ByMac(
      const std::vector<ForwardingEntry>& rows) {
    std::map<std::string, const ForwardingEntry*> byMac;
    for (const ForwardingEntry& row : rows) {
      std::string arcs;
      for (int i = 0; i < 6; ++i) arcs += "." + std::to_string(row.mac[i]);
      byMac[arcs] = &row;
    }
    return byMac;
  }
  static const ForwardingEntry* RowOf(const std::vector<ForwardingEntry>& rows, const char* mac) {
    const auto byMac = ByMac(rows);
    const auto it = byMac.find(MacArcs(mac));
    return it == byMac.end() ? nullptr : it->second;
  }

  // The (ifIndex, bridge port) pairs of a row, in their order.
  static std::vector<std::pair<int, int>> PortsOf(const ForwardingEntry* row) {
    std::vector<std::pair<int, int>> ports;
    if (row == nullptr) return ports;
    for (int i = 0; i < row->portCount && i < kForwardingPorts; ++i) {
      ports.emplace_back(row->portIfIndex[i], row->portBridge[i]);
    }
    return ports;
  }
  static std::vector<std::pair<int, int>> PortsOf(const std::vector<ForwardingEntry>& rows,
                                                  const char* mac) {
    return PortsOf(RowOf(rows, mac));
  }

  using Pairs = std::vector<std::pair<int, int>>;
  static std::unique_ptr<SnmpsimAgent> agent_;
  int hub_ = -1;
};

std::unique_ptr<SnmpsimAgent> SwitchForwardingPeerTest::agent_;

TEST_F(SwitchForwardingPeerTest, AQBridgeOnlySwitchTiesEachMacToItsPortsOnce) {
  const auto rows = Poll(kQOnly, 31);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(PortsOf(rows, kMacA), (Pairs{{10102, 2}}));  // two VLANs, one port: once
  EXPECT_EQ(PortsOf(rows, kMacB), (Pairs{{10103, 3}, {10104, 4}}));
  EXPECT_EQ(PortsOf(rows, kMacC), (Pairs{{10101, 1}}));
  for (const ForwardingEntry& row : rows) {
    EXPECT_EQ(+row.source, kLearnedFromPortWalk);
    EXPECT_EQ(+row.accessPort, 1);
  }
  EXPECT_EQ(RowOf(rows, kMacA)->addressNet, NetOf("198.18.31.1"));
  EXPECT_EQ(DeviceCount, 3);
  EXPECT_EQ(+Entry(hub_).macPortPairs, 4);
  EXPECT_TRUE(LoggedWith("no port").empty()) << logged_.front();
}

TEST_F(SwitchForwardingPeerTest, QBridgeAddsTheMacsThatBridgeMibLacks) {
  const auto rows = Poll(kBothTables, 32);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(PortsOf(rows, kMacA), (Pairs{{10101, 1}}));  // BRIDGE-MIB's port, not Q-BRIDGE's
  EXPECT_EQ(PortsOf(rows, kMacB), (Pairs{{10102, 2}}));
  EXPECT_EQ(PortsOf(rows, kMacD), (Pairs{{10104, 4}}));
  EXPECT_EQ(+RowOf(rows, kMacA)->source, kLearnedFromAddressWalk);
  EXPECT_EQ(+RowOf(rows, kMacD)->source, kLearnedFromPortWalk);
}

TEST_F(SwitchForwardingPeerTest, AnAgentWithoutCountIndexColumnAndBasePortIsPolledWhole) {
  const auto rows = Poll(kBareAgent, 33);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(PortsOf(rows, kMacA), (Pairs{{5, 1}}));
  EXPECT_EQ(PortsOf(rows, kMacB), (Pairs{{7, 3}}));
  EXPECT_EQ(+RowOf(rows, kMacA)->ifType, 71);
  EXPECT_EQ(+Entry(hub_).interfaces, 3);
  EXPECT_EQ(DeviceCount, 2);
  // The interface list holds its three interfaces with their bridge ports and descriptions.
  const auto lines = Lines(Devs(kBareAgent, kSwitchInterfaceSuffix));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 12), "00001,00005,");
  EXPECT_EQ(lines[2].substr(0, 12), "00003,00007,");
  EXPECT_EQ(Fields(lines[1])[7], "port 6");
}

TEST_F(SwitchForwardingPeerTest, BridgePortsAndInterfacesAreNeverTakenForEachOther) {
  const auto rows = Poll(kCrossed, 34);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(PortsOf(rows, kMacA), (Pairs{{10104, 1}}));
  EXPECT_EQ(PortsOf(rows, kMacB), (Pairs{{10101, 4}}));
  EXPECT_EQ(PortsOf(rows, kMacC), (Pairs{{10103, 2}}));
  const auto traffic = Traffic(Devs(kCrossed, kSwitchTrafficSuffix));
  EXPECT_EQ(+traffic[0].ifIndex, 10101);
  EXPECT_EQ(+traffic[0].bridgePort, 4);
  EXPECT_EQ(+traffic[3].ifIndex, 10104);
  EXPECT_EQ(+traffic[3].bridgePort, 1);
  // The manager's port map reads the bridge port of each interface from this file.
  const auto lines = Lines(Devs(kCrossed, kSwitchInterfaceSuffix));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 12), "00004,10101,");
  EXPECT_EQ(lines[3].substr(0, 12), "00001,10104,");
}

TEST_F(SwitchForwardingPeerTest, AHubThatTiesNoMacToAPortSaysWhy) {
  struct Case {
    const char* address;
    const char* reason;
  };
  const Case cases[] = {
      {kNoTable, "no forwarding table in either MIB"},
      {kNoMap, "no bridge-port map"},
  };
  uint16_t number = 35;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Begin(agent_->Port());
    Poll(c.address, number++);
    const auto lines = LoggedWith("Hub gives no port for any MAC");
    ASSERT_EQ(lines.size(), 1u);
    char expected[96];
    std::snprintf(expected, sizeof expected, "[%-15s] %s", c.address, c.reason);
    EXPECT_NE(lines[0].find(expected), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].rfind("SwitchPollScan:0000:0001:", 0), 0u) << lines[0];
  }
  // A hub that ties its MACs says nothing.
  Begin(agent_->Port());
  Poll(kCrossed, 34);
  EXPECT_TRUE(LoggedWith("no port").empty());
}

// A hub that ties no MAC to a port at every search (a router registered as a hub) says so once, and
// again only once its reason changes: after a search in which it tied its MACs, the next one that
// ties none says so anew.
TEST_F(SwitchForwardingPeerTest, AHubThatKeepsTyingNoMacToAPortSaysSoWhenItStarts) {
  hub_ = Hub(kNoTable, 35);
  const struct {
    const char* community;
    size_t lines;  // lines said so far
  } searches[] = {{"public", 1}, {"public", 1}, {"ports", 1}, {"public", 2}, {"public", 2}};
  int n = 0;
  for (const auto& search : searches) {
    SCOPED_TRACE("search " + std::to_string(++n) + " in " + search.community);
    std::strcpy(SwitchTable[static_cast<size_t>(hub_)].readCommunity, search.community);
    SearchHubsReset();
    ASSERT_EQ(SwitchAgentScan(), 1);
    ASSERT_EQ(SwitchPollScan(1000 * n, 0), 0);
    const auto lines = LoggedWith("Hub gives no port for any MAC");
    ASSERT_EQ(lines.size(), search.lines);
    EXPECT_NE(lines.back().find("no forwarding table in either MIB"), std::string::npos);
  }
}

// Without a bridge-port map, a bridge port that is an interface's ifIndex is that interface, as
// such agents number them; any other bridge port stays without an interface (0).
TEST_F(SwitchForwardingPeerTest, WithoutABridgePortMapABridgePortNumberedAsAnInterfaceIsIt) {
  for (const char* address : {kNumberedPorts, kNumberedBare}) {
    SCOPED_TRACE(address);
    Begin(agent_->Port());
    const auto rows = Poll(address, address == kNumberedPorts ? 50 : 51);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(PortsOf(rows, kMacA), (Pairs{{1, 1}}));
    EXPECT_EQ(PortsOf(rows, kMacB), (Pairs{{3, 3}}));
    EXPECT_EQ(PortsOf(rows, kMacC), (Pairs{{0, 7}}));
    EXPECT_EQ(PortsOf(rows, kMacD), (Pairs{{50, 50}}));
    EXPECT_EQ(+RowOf(rows, kMacB)->ifType, 6);
    EXPECT_EQ(+RowOf(rows, kMacB)->accessPort, 1);
    EXPECT_EQ(DeviceCount, 3);  // A, B and D; C is on no interface
    EXPECT_TRUE(LoggedWith("no port").empty()) << logged_.front();
  }
  // Where the agent lists its bridge ports, the interface list shows those that are interfaces.
  const auto lines = Lines(Devs(kNumberedPorts, kSwitchInterfaceSuffix));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 12), "00001,00001,");
  EXPECT_EQ(lines[2].substr(0, 12), "00003,00003,");
  EXPECT_EQ(lines[3].substr(0, 12), "65535,00050,");
  const auto traffic = Traffic(Devs(kNumberedPorts, kSwitchTrafficSuffix));
  EXPECT_EQ(+traffic[1].ifIndex, 2);
  EXPECT_EQ(+traffic[1].bridgePort, 2);
}

// A MAC whose port BRIDGE-MIB's table has not learnt (port 0) takes its port from Q-BRIDGE's; one
// that only BRIDGE-MIB knows keeps its row, on no interface.
TEST_F(SwitchForwardingPeerTest, AMacOnPortZeroTakesItsPortFromQBridge) {
  const auto rows = Poll(kUnknownPort, 52);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(PortsOf(rows, kMacA), (Pairs{{10103, 3}}));
  EXPECT_EQ(PortsOf(rows, kMacB), (Pairs{{0, 0}}));
  EXPECT_EQ(PortsOf(rows, kMacC), (Pairs{{10102, 2}}));  // BRIDGE-MIB's port, not Q-BRIDGE's
  EXPECT_EQ(PortsOf(rows, kMacD), (Pairs{{10104, 4}}));
  EXPECT_EQ(+RowOf(rows, kMacA)->accessPort, 1);
  EXPECT_EQ(+RowOf(rows, kMacA)->ifType, 6);
  EXPECT_EQ(+RowOf(rows, kMacB)->accessPort, 0);
  EXPECT_EQ(DeviceCount, 3);
}

// The ports of a hub with more interfaces than it keeps are kept ahead of its other interfaces,
// so that the MACs on its last ports still become devices on those ports.
TEST_F(SwitchForwardingPeerTest, AHubWithMoreInterfacesThanItKeepsKeepsItsPortsFirst) {
  const auto rows = Poll(kStack, 42);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(PortsOf(rows, kMacA), (Pairs{{1001, 101}}));
  EXPECT_EQ(PortsOf(rows, kMacB), (Pairs{{2024, 224}}));
  EXPECT_EQ(PortsOf(rows, kMacC), (Pairs{{5001, 300}}));
  EXPECT_EQ(+RowOf(rows, kMacB)->ifType, 6);
  EXPECT_EQ(+RowOf(rows, kMacB)->accessPort, 1);
  // The aggregate is no access port: the MAC behind it is no device of this hub.
  EXPECT_EQ(+RowOf(rows, kMacC)->ifType, 161);
  EXPECT_EQ(+RowOf(rows, kMacC)->accessPort, 0);
  EXPECT_EQ(DeviceCount, 2);
  EXPECT_EQ(+Entry(hub_).accessPorts, 48);
  EXPECT_EQ(+Entry(hub_).interfaces, 329);
  // The interface list: 251 VLAN interfaces, then every port and the aggregate.
  const auto lines = Lines(Devs(kStack, kSwitchInterfaceSuffix));
  ASSERT_EQ(lines.size(), 300u);
  EXPECT_EQ(lines[0].substr(0, 12), "65535,00001,");
  EXPECT_EQ(lines[250].substr(0, 12), "65535,00251,");
  EXPECT_EQ(lines[251].substr(0, 12), "00101,01001,");
  EXPECT_EQ(lines[298].substr(0, 12), "00224,02024,");
  EXPECT_EQ(lines[299].substr(0, 12), "00300,05001,");
  EXPECT_EQ(Fields(lines[298])[7], "port 2024");
  const auto traffic = Traffic(Devs(kStack, kSwitchTrafficSuffix));
  EXPECT_EQ(+traffic[298].ifIndex, 2024);
  EXPECT_EQ(+traffic[298].bridgePort, 224);
}

// An answer with an error status is logged with the error (2) and the result of reading its PDU
// (1, read), and the hub is not recognised.
TEST_F(SwitchForwardingPeerTest, AnAnswerWithAnErrorStatusIsLoggedWithTheReadResult) {
  Hub(kNoDescription, 39);
  EXPECT_EQ(SwitchAgentScan(), 0);
  ASSERT_EQ(logged_.size(), 1u);
  char expected[96];
  std::snprintf(expected, sizeof expected, "SwhReceived_Func:0002:0001:%s:[%-15s]",
                platform::Utf8ToCp932(" SNMPデバイス・レスポンスエラー").c_str(), kNoDescription);
  EXPECT_EQ(logged_[0], expected);
}

// A request that cannot be sent fails at once, with the number a wait that ran out would have
// given (step 1: 100 + 1), and the log says so, and that it ended the poll. The kernel refuses the broadcast address to a
// socket not made for it: nothing leaves the machine. The hub has the longest time-out a hub can
// be given, so that waiting for the unsent request even once would take 10 s, far more than a
// loaded machine adds to a failed send.
TEST_F(SwitchForwardingPeerTest, ARequestThatCannotBeSentFailsAtOnceAndIsLogged) {
  const int hub = Hub("255.255.255.255", 40);
  SwitchTable[static_cast<size_t>(hub)].recognised = 1;
  SwitchTable[static_cast<size_t>(hub)].snmpTimeout = kSwitchMaxTimeout;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(kSwitchMaxTimeout * 10));
  ASSERT_EQ(logged_.size(), 2u);
  EXPECT_EQ(logged_[0].rfind("SwitchPollSequence:0101:", 0), 0u) << logged_[0];
  EXPECT_NE(logged_[0].find(" SNMP request not sent:[255.255.255.255]"), std::string::npos);
  EXPECT_EQ(logged_[1].rfind("SwitchPollScan:0101:0001: Hub gives no port for any MAC:", 0), 0u)
      << logged_[1];
  EXPECT_NE(logged_[1].find("a request could not be sent"), std::string::npos) << logged_[1];
}

// An agent whose forwarding columns answer a continuation with the OID it was asked for: each of
// those walks ends at once with the rows before, the log says so once for the hub, and the poll
// goes on to the ARP table.
TEST_F(SwitchForwardingPeerTest, WalksWhoseAnswersDoNotMoveOnEndAtOnceAndAreLoggedOnce) {
  FakeSnmpAgent agent;
  LoadSnmprec(agent, HubSnmprec(CrossedHub()));
  agent.SetResponder(
      [](FakeSnmpAgent& self, const platform::SnmpMessage& request, const sockaddr_in& from) {
        platform::SnmpMessage answer = self.Answer(request);
        platform::SnmpOid address, port;
        platform::SnmpOidFromText(oid::kFdbAddress, address);
        platform::SnmpOidFromText(oid::kFdbPort, port);
        const platform::SnmpOid& asked = request.pdu.varbinds[0].name;
        for (const platform::SnmpOid* column : {&address, &port}) {
          if (asked == *column) {
            answer.pdu.varbinds.resize(1);  // the first row only
          } else if (platform::SnmpOidStartsWith(asked, *column)) {
            answer.pdu.varbinds.resize(1);
            answer.pdu.varbinds[0].name = asked;  // the same OID again
          }
        }
        self.Reply(answer, from);
      });
  Begin(agent.Port());
  hub_ = Hub("127.0.0.1", 41);
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  // Each of the two walks asked for its first row and once past it, no more.
  for (const char* text : {oid::kFdbAddress, oid::kFdbPort}) {
    SCOPED_TRACE(text);
    platform::SnmpOid column;
    platform::SnmpOidFromText(text, column);
    size_t asked = 0;
    for (const platform::SnmpMessage& request : DecodedRequests(agent)) {
      if (!request.pdu.varbinds.empty() &&
          platform::SnmpOidStartsWith(request.pdu.varbinds[0].name, column)) {
        ++asked;
      }
    }
    EXPECT_EQ(asked, 2u);
  }
  const auto rows = Forwarding(Devs("127.0.0.1", kSwitchForwardingSuffix));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(PortsOf(rows, kMacA), (Pairs{{10104, 1}}));
  EXPECT_EQ(RowOf(rows, kMacA)->addressNet, NetOf("198.18.34.1"));
  const auto lines = LoggedWith("SNMP walk ended, the answers did not move on");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[127.0.0.1      ] [1.3.6.1.2.1.17.4.3.1.1]"), std::string::npos)
      << lines[0];
  EXPECT_EQ(logged_.size(), 1u) << logged_.back();
}

// Every dot1dTpFdbPort row costs the agent 1 to 2 ms: a walk of 4,000 of them takes seconds, and
// still every MAC is found on its port. The hub has the longest time-out a hub can be given, on
// the design's clock: the agent shares the machine with the test, and a loaded machine slows its
// answers down further, which must cost the poll time, not rows.
TEST_F(SwitchForwardingPeerTest, SlowForwardingRowsAreAllRead) {
  hub_ = Hub(kSlow, 37);
  SwitchTable[static_cast<size_t>(hub_)].snmpTimeout = kSwitchMaxTimeout;
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  const auto rows = Forwarding(Devs(kSlow, kSwitchForwardingSuffix));
  ASSERT_EQ(rows.size(), size_t(kSlowMacs));
  const auto byMac = ByMac(rows);
  for (int i = 0; i < kSlowMacs; ++i) {
    const std::string mac = SlowMac(i);
    SCOPED_TRACE(mac);
    const auto it = byMac.find(MacArcs(mac));
    ASSERT_NE(it, byMac.end());
    const int port = 1 + i % kSlowPorts;
    ASSERT_EQ(PortsOf(it->second), (Pairs{{10100 + port, port}}));
  }
  EXPECT_EQ(+Entry(hub_).forwardingEntries, kSlowMacs);
  EXPECT_TRUE(LoggedWith("no port").empty());
}

// net-snmp's snmpd with a community that answers only SNMPv1, in front of the crossed hub's data:
// the sweep finds it in v1, and the poll, whose first question in v2c goes unanswered too, reads
// it in v1, without 64-bit counters and without a failure in the log.
TEST_F(SwitchForwardingPeerTest, AV1OnlyAgentIsFoundAndPolledInV1) {
  const std::string proxied = std::string(kCrossed) + ":" + std::to_string(agent_->Port());
  SnmpdAgent v1Only(
      "com2sec v1only default kestrin-v1\n"
      "group v1group v1 v1only\n"
      "view everything included .1\n"
      "access v1group \"\" v1 noauth exact everything none none\n"
      "rocommunity kestrin-probe 127.0.0.1\n"
      "proxy -v 2c -c public " +
          proxied + " .1.3.6.1.2.1\n",
      "kestrin-probe", {"-I", "proxy,vacm_conf,vacm_vars"});
  ASSERT_TRUE(v1Only.Running()) << v1Only.Log();
  Begin(v1Only.Port(), 2);
  hub_ = Hub("127.0.0.1", 38);
  std::snprintf(SwitchTable[static_cast<size_t>(hub_)].readCommunity,
                sizeof SwitchTable[0].readCommunity, "kestrin-v1");
  ASSERT_EQ(SwitchAgentScan(), 1);
  EXPECT_TRUE(SwitchRequests[static_cast<size_t>(hub_)].profile.v1Answers);
  EXPECT_FALSE(SwitchRequests[static_cast<size_t>(hub_)].profile.v1Only) << "taken from silence";
  EXPECT_EQ(Model(hub_), "Kestrin sim hub");
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  EXPECT_TRUE(SwitchRequests[static_cast<size_t>(hub_)].profile.v1Only);
  const auto rows = Forwarding(Devs("127.0.0.1", kSwitchForwardingSuffix));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(PortsOf(rows, kMacA), (Pairs{{10104, 1}}));
  EXPECT_EQ(PortsOf(rows, kMacB), (Pairs{{10101, 4}}));
  EXPECT_EQ(RowOf(rows, kMacA)->addressNet, NetOf("198.18.34.1"));
  EXPECT_TRUE(logged_.empty()) << logged_.front();

  // The poll the port map asks for after it switched a port ("A1"), marked the way the engine
  // marks it: still in v1, so the hub's files are written anew.
  std::remove(
      devs_.File(SwitchFileName(ntohl(NetOf("127.0.0.1")), kSwitchForwardingSuffix)).c_str());
  SwitchPollOneMark(38);
  ASSERT_EQ(SwitchPollScan(2000, 1), 0);
  EXPECT_EQ(Forwarding(Devs("127.0.0.1", kSwitchForwardingSuffix)).size(), 3u);
  EXPECT_TRUE(SwitchRequests[static_cast<size_t>(hub_)].profile.v1Only);
}

}  // namespace
}  // namespace kestrin::testing
