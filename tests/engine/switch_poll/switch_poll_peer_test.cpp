// Hub discovery and the hub poll against snmpsim: one agent per hub, each on its own loopback
// address, with data written by the test. What the engine keeps is checked in its tables and in
// the files the manager reads.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "common/engine_files.h"
#include "common/stamp.h"
#include "engine/core/folders.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/switch_poll/switch_discovery.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "engine/switch_poll/switch_vendor.h"
#include "platform/codepage.h"
#include "tests/engine/switch_poll/switch_agents.h"
#include "tests/engine/switch_poll/switch_hubs.h"
#include "tests/engine/switch_poll/switch_peer_fixture.h"
#include "tests/support/snmp_agents.h"

namespace kestrin::testing {
namespace {

constexpr char kJapanese[] =
    "本社三階サーバー室のスイッチングハブ二十四ポート、管理者は情報システム部ネットワーク"
    "担当です。障害時は内線までご連絡ください。";

// Where each hub's agent answers.
constexpr const char* kCisco = "127.0.0.11";
constexpr const char* kCentreCom = "127.0.0.12";
constexpr const char* kYamaha = "127.0.0.13";
constexpr const char* kYamahaRouter = "127.0.0.14";
constexpr const char* kJapaneseHub = "127.0.0.15";
constexpr const char* kEmptyHub = "127.0.0.16";
constexpr const char* kIntegerHub = "127.0.0.17";
constexpr const char* kHubA = "127.0.0.21";       // ifIndex 1, 2, 3, 1001 with 64-bit counters
constexpr const char* kHubB = "127.0.0.22";       // 32-bit counters only
constexpr const char* kHubC = "127.0.0.23";       // no ifType for its fifth interface, of six
constexpr const char* kVlanHub = "127.0.0.24";    // Cisco, two VLANs
constexpr const char* kYamahaHub = "127.0.0.25";  // YAMAHA with CPU and temperature only
constexpr const char* kRouter = "127.0.0.26";     // no bridge: an ARP table in its atTable
constexpr const char* kSilent = "127.0.0.99";     // nothing answers there

std::map<std::string, std::string> Public(const std::string& text) { return {{"public", text}}; }

std::string DescriptionOnly(const std::string& line) { return SortedSnmprec({line}); }

SimHub YamahaHub() {
  SimHub hub;
  hub.sysDescr = "YAMAHA";
  hub.ports = {{1, 1, 6, "lan1", 0, 0, 0}};
  hub.extra = {"1.3.6.1.4.1.1182.2.1.7.0|2|12", "1.3.6.1.4.1.1182.2.1.15.0|2|45"};
  return hub;
}

// A router registered as a hub: no bridge, its ARP table (in the old address-translation table)
// holding the address of a host of hub A that hub A's own table lacks.
SimHub Router() {
  SimHub hub;
  hub.sysDescr = "Linux router 6.1.0";
  hub.ports = {{1, 0, 24, "lo", 0, 0, 0}, {2, 0, 6, "eth0", 0, 0, 0}};
  hub.bridgeMac.clear();
  hub.extra = {std::string(oid::kAtPhysAddress) + ".2.1.198.18.5.12|4x|001b21000002"};
  return hub;
}

// A Cisco hub whose two VLANs each have a bridge of their own, read in communities public@10 and
// public@20; the default bridge knows none of their hosts.
std::map<std::string, std::string> VlanHub() {
  SimHub hub;
  hub.sysDescr = "Cisco IOS Software, C3750 Software (C3750-IPSERVICESK9-M)";
  hub.ports = {{10101, 1, 6, "Gi1/0/1", 0, 0, 0}, {10105, 5, 6, "Gi1/0/5", 0, 0, 0}};
  hub.extra = {
      "1.3.6.1.2.1.47.1.2.1.1.4.1|4|public@10",
      "1.3.6.1.2.1.47.1.2.1.1.4.2|4|public@20",
      "1.3.6.1.4.1.9.9.109.1.1.1.1.8.1|66|12",
      "1.3.6.1.4.1.9.9.109.1.1.1.1.8.2|66|30",
      "1.3.6.1.4.1.9.9.109.1.1.1.1.12.1|66|300000000",
      "1.3.6.1.4.1.9.9.109.1.1.1.1.13.1|66|200000000",
      "1.3.6.1.4.1.9.9.13.1.3.1.3.1005|2|38",
  };
  auto vlan = [](uint32_t bridgePort, uint32_t ifIndex, const std::string& mac) {
    return SortedSnmprec({std::string(oid::kBasePortIfIndex) + "." + std::to_string(bridgePort) +
                              "|2|" + std::to_string(ifIndex),
                          oid::kFdbPort + MacArcs(mac) + "|2|" + std::to_string(bridgePort)});
  };
  return {{"public", HubSnmprec(hub)},
          {"public@10", vlan(1, 10101, "00:1b:21:00:10:01")},
          {"public@20", vlan(5, 10105, "00:1b:21:00:20:05")}};
}

class SwitchPollPeerTest : public SwitchPeerFixture {
 protected:
  static void SetUpTestSuite() {
    std::vector<SnmpsimSite> sites = {
        {kCisco,
         Public(DescriptionOnly(
             "1.3.6.1.2.1.1.1.0|4|cisco IOS Software, C2960 Software (C2960-LANBASEK9-M)"))},
        {kCentreCom, Public(DescriptionOnly("1.3.6.1.2.1.1.1.0|4|CentreCOM 8724SL V2"))},
        {kYamaha, Public(DescriptionOnly("1.3.6.1.2.1.1.1.0|4|YAMAHA"))},
        {kYamahaRouter, Public(DescriptionOnly("1.3.6.1.2.1.1.1.0|4|YAMAHA RTX1210 Rev.14.01.38"))},
        {kJapaneseHub, Public(DescriptionOnly(std::string("1.3.6.1.2.1.1.1.0|4|") + kJapanese))},
        {kEmptyHub, Public(DescriptionOnly("1.3.6.1.2.1.1.1.0|4|"))},
        {kIntegerHub, Public(DescriptionOnly("1.3.6.1.2.1.1.1.0|2|5"))},
        {kHubA, Public(HubSnmprec(HubA()))},
        {kHubB, Public(HubSnmprec(HubB()))},
        {kHubC, Public(HubSnmprec(HubC()))},
        {kVlanHub, VlanHub()},
        {kYamahaHub, Public(HubSnmprec(YamahaHub()))},
        {kRouter, Public(HubSnmprec(Router()))},
    };
    agent_ = std::make_unique<SnmpsimAgent>(sites);
  }
  static void TearDownTestSuite() { agent_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(agent_->Running()) << agent_->Log();
    Begin(agent_->Port());
  }

  static std::unique_ptr<SnmpsimAgent> agent_;
};

std::unique_ptr<SnmpsimAgent> SwitchPollPeerTest::agent_;

TEST_F(SwitchPollPeerTest, DiscoveryNamesMakersAndKeepsDescriptions) {
  struct Case {
    const char* address;
    uint8_t vendor;
    uint8_t capability;
    std::string model;
  };
  const Case cases[] = {
      {kCisco, kVendorCisco, kCapabilityKnown,
       "cisco IOS Software, C2960 Software (C2960-LANBASEK9-M)"},
      {kCentreCom, kVendorAllied, kCapabilityKnown, "CentreCOM 8724SL V2"},
      {kYamaha, kVendorYamaha, kCapabilityKnown, "YAMAHA"},
      {kYamahaRouter, kVendorOther, kCapabilityUnsupported, "YAMAHA RTX1210 Rev.14.01.38"},
      {kJapaneseHub, kVendorOther, kCapabilityUnsupported, platform::Utf8ToCp932(kJapanese)},
      {kEmptyHub, kVendorOther, kCapabilityUnsupported, "Name ????"},
      {kIntegerHub, kVendorOther, kCapabilityUnsupported, "Syntax ????"},
  };
  for (const Case& c : cases) Hub(c.address, 1);
  SwitchTable[static_cast<size_t>(SwitchCount)].isVirtual = 1;  // a virtual hub counts too
  ++SwitchCount;

  EXPECT_EQ(SwitchAgentScan(), 8);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(cases[i].address);
    EXPECT_EQ(+Entry(i).recognised, 1);
    EXPECT_EQ(+Entry(i).answeredDescription, 1);
    EXPECT_EQ(+Entry(i).vendorCode, cases[i].vendor);
    EXPECT_EQ(+Entry(i).cpuCapability, cases[i].capability);
    EXPECT_EQ(+Entry(i).memoryCapability, cases[i].capability);
    EXPECT_EQ(+Entry(i).temperatureCapability, cases[i].capability);
    EXPECT_EQ(Model(i), cases[i].model);
    EXPECT_STREQ(SwitchTextTable[static_cast<size_t>(i)].communityInUse, "public");
  }
  EXPECT_EQ(+Entry(7).recognised, 1);
  EXPECT_TRUE(logged_.empty()) << logged_.front();
}

TEST_F(SwitchPollPeerTest, ASilentHubEndsTheSweepAtItsOwnTimeOut) {
  // Half the design's time: the sweep would give up after 30 s; the silent hub's own time-out of
  // 2 s (1 s here), once in v2c and once more in v1, ends its request long before, while the
  // others answer well within theirs.
  SnmpSetLayerSettings({agent_->Port(), platform::SnmpVersion::kV2c, 2});
  Hub(kCisco, 1);
  Hub(kSilent, 2);
  Hub(kCentreCom, 3);
  EXPECT_EQ(SwitchAgentScan(), 2);
  EXPECT_EQ(+Entry(0).recognised, 1);
  EXPECT_EQ(+Entry(1).recognised, 0);
  EXPECT_EQ(+Entry(1).answeredDescription, 0);
  EXPECT_EQ(SwitchRequests[1].state, kSnmpTransportError);
  EXPECT_EQ(+Entry(2).recognised, 1);
  // The silent hub's failure is logged; the sweep's own time-out is not.
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_EQ(
      logged_[0].rfind("SnmpApiCallback3:0001:0001: SNMP Callback Error : (108)[127.0.0.99", 0), 0u)
      << logged_[0];
  EXPECT_NE(logged_[0].find("[******]"), std::string::npos) << logged_[0];
}

TEST_F(SwitchPollPeerTest, APollTiesEachHostToItsPortAndCountsTraffic) {
  const int a = Hub(kHubA, 21);
  SwitchTable[static_cast<size_t>(a)].groupId = 4;
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);

  // The traffic records ascend by ifIndex and pair with the interface list line by line.
  const auto traffic = Traffic(Devs(kHubA, kSwitchTrafficSuffix));
  ASSERT_EQ(traffic.size(), 300u);
  const uint16_t order[] = {1, 2, 3, 1001};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(+traffic[i].ifIndex, order[i]);
    EXPECT_EQ(+traffic[i].seen, kPortNew);
  }
  EXPECT_EQ(+traffic[0].bridgePort, 1);
  EXPECT_EQ(+traffic[3].bridgePort, kNoBridgePort);
  EXPECT_EQ(+traffic[3].ifType, 53);
  EXPECT_EQ(+traffic[4].ifIndex, kFreePort);
  // 64-bit counters: the first poll's deltas are the counters themselves.
  EXPECT_EQ(+traffic[0].previous.inOctets, 5000000000ull);
  EXPECT_EQ(+traffic[0].delta.inOctets, 5000000000ull);
  EXPECT_EQ(+traffic[1].previous.outOctets, 200u);

  const auto lines = Lines(Devs(kHubA, kSwitchInterfaceSuffix));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 39), "00001,00001,1,1,0006,01500,001000000000");
  EXPECT_EQ(Fields(lines[0])[7], "port 1");  // ifDescr says more than "Kestrin sim hub"
  EXPECT_EQ(lines[3].substr(0, 12), "65535,01001,");
  EXPECT_EQ(Fields(lines[3])[8], "0");

  // Every host on its own bridge port and ifIndex, the one without an address first.
  const auto rows = Forwarding(Devs(kHubA, kSwitchForwardingSuffix));
  ASSERT_EQ(rows.size(), 3u);
  const uint8_t lastByte[] = {2, 1, 3};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(+rows[i].mac[5], lastByte[i]);
    EXPECT_EQ(+rows[i].portIfIndex[0], lastByte[i]);
    EXPECT_EQ(+rows[i].portBridge[0], lastByte[i]);
    EXPECT_EQ(+rows[i].portCount, 1);
    EXPECT_EQ(+rows[i].accessPort, 1);
    EXPECT_EQ(+rows[i].switchNumber, 21);
  }
  EXPECT_EQ(+rows[0].addressNet, 0u);
  EXPECT_EQ(+rows[1].addressNet, NetOf("198.18.5.11"));
  EXPECT_EQ(+rows[1].arpIfIndex, 1);

  EXPECT_EQ(Devs(kHubA, kSwitchLinkSuffix).size(), 3u * sizeof(LinkRecord));
  EXPECT_EQ(Devs(kHubA, kSwitchLayoutSuffix), "1L1\r\n");
  EXPECT_EQ(+Entry(a).forwardingEntries, 3);
  EXPECT_EQ(+Entry(a).macPortPairs, 3);
  EXPECT_EQ(+Entry(a).newDevices, 3);
  EXPECT_EQ(+Entry(a).accessPorts, 3);
  EXPECT_EQ(+Entry(a).interfaces, 4);
  EXPECT_EQ(+Entry(a).bridgeMac[0], 0x02);
  EXPECT_EQ(+Entry(a).bridgeMac[5], 0x01);
  EXPECT_EQ(+Entry(a).busiestPort[kBusiestInOctets], 1);
  ASSERT_EQ(DeviceCount, 3);
  EXPECT_STREQ(DeviceTable[0].addressText, "198.18.5.11");
  EXPECT_EQ(DeviceTable[0].groupId, 4);
  EXPECT_NE(DeviceTable[1].foundBy & kFoundWithoutAddress, 0);

  // The month's history holds the same lines behind the scan time.
  StampRecordA stamp{};
  ASSERT_EQ(SecondsToStampA(&stamp, 1000, 2000), 0);
  const std::string history = ReadWholeFile(
      log_.File(SwitchMonthFileName(ntohl(NetOf(kHubA)), kSwitchInterfaceSuffix, stamp.month)));
  EXPECT_EQ(history.substr(0, 9), "000003E8,");

  // A second poll finds the same ports known and nothing grown.
  DeviceCount = 0;
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(SwitchPollScan(2000, 0), 0);
  const auto again = Traffic(Devs(kHubA, kSwitchTrafficSuffix));
  EXPECT_EQ(+again[0].seen, kPortKnown);
  EXPECT_EQ(+again[0].delta.inOctets, 0u);
  EXPECT_EQ(+again[0].previous.inOctets, 5000000000ull);
}

TEST_F(SwitchPollPeerTest, AnAgentWithoutHighCapacityCountersIsReadWith32BitColumns) {
  Hub(kHubB, 22);
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  const auto traffic = Traffic(Devs(kHubB, kSwitchTrafficSuffix));
  EXPECT_EQ(+traffic[0].previous.inOctets, 5000000000ull & 0xFFFFFFFF);
  EXPECT_EQ(+traffic[0].previous.outOctets, 7u);
}

// The agent has no ifType for the fifth interface: that one value is missing, every other
// interface and column is read, and the forwarding steps run.
TEST_F(SwitchPollPeerTest, AMissingValueOfOneInterfaceLeavesTheOtherValuesAndSteps) {
  const int hub = Hub(kHubC, 23);
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  const auto lines = Lines(Devs(kHubC, kSwitchInterfaceSuffix));
  ASSERT_EQ(lines.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Fields(lines[i])[4], i == 4 ? "0000" : "0006");
    EXPECT_EQ(Fields(lines[i])[5], "01500");
    EXPECT_EQ(Fields(lines[i])[7], "port " + std::to_string(i + 1));
  }
  EXPECT_EQ(+Entry(hub).accessPorts, 5);
  const auto rows = Forwarding(Devs(kHubC, kSwitchForwardingSuffix));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(+rows[0].portIfIndex[0], 6);  // no address: first
  EXPECT_EQ(+rows[0].accessPort, 1);
  EXPECT_EQ(+rows[1].portIfIndex[0], 2);
  EXPECT_EQ(+rows[1].addressNet, NetOf("198.18.7.12"));
  // The device on the sixth port, past the missing value, is found there.
  EXPECT_EQ(DeviceCount, 2);
}

TEST_F(SwitchPollPeerTest, CiscoVlansAreReadInTheirOwnCommunities) {
  const int hub = Hub(kVlanHub, 24);
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(+Entry(hub).vendorCode, kVendorCisco);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  const auto rows = Forwarding(Devs(kVlanHub, kSwitchForwardingSuffix));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(+rows[0].source, kLearnedFromVlanPortWalk);
  EXPECT_EQ(+rows[0].mac[4], 0x10);
  EXPECT_EQ(+rows[0].portIfIndex[0], 10101);
  EXPECT_EQ(+rows[0].portBridge[0], 1);
  EXPECT_EQ(+rows[1].mac[4], 0x20);
  EXPECT_EQ(+rows[1].portIfIndex[0], 10105);
  EXPECT_EQ(+rows[1].portBridge[0], 5);
  // Its health values by Cisco's objects: two processors averaged, memory from used and free,
  // the temperature from the first row of its column.
  EXPECT_EQ(+Entry(hub).cpuPercent, 21);
  EXPECT_EQ(+Entry(hub).processorRows, 2);
  EXPECT_EQ(+Entry(hub).memoryPercent, 60);
  EXPECT_EQ(+Entry(hub).processorPoolMb, 476);
  EXPECT_EQ(+Entry(hub).temperature, 38);
  EXPECT_EQ(+Entry(hub).temperatureCapability, kCapabilityKnown);
}

TEST_F(SwitchPollPeerTest, AHealthValueTheAgentLacksIsNotAskedAgain) {
  const int hub = Hub(kYamahaHub, 25);
  SwitchTable[static_cast<size_t>(hub)].monitoringOn = kMonitorHealth;
  SwitchTable[static_cast<size_t>(hub)].healthItems = kHealthCpu | kHealthTemperature;
  SwitchTable[static_cast<size_t>(hub)].cpuThreshold = 11;
  SwitchTable[static_cast<size_t>(hub)].temperatureThreshold = 45;
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  EXPECT_EQ(+Entry(hub).cpuPercent, 12);
  EXPECT_EQ(+Entry(hub).temperature, 45);
  EXPECT_EQ(+Entry(hub).memoryPercent, kNoValue);
  EXPECT_EQ(+Entry(hub).cpuCapability, kCapabilityKnown);
  EXPECT_EQ(+Entry(hub).memoryCapability, kCapabilityKnown | kCapabilityFailed);
  EXPECT_EQ(+Entry(hub).healthAlerts, kHealthCpu);  // 12 > 11; 45 is not above 45

  // The next poll asks for CPU and temperature only: the memory value stays as the sweep left it.
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(SwitchPollScan(2000, 0), 0);
  EXPECT_EQ(+Entry(hub).cpuPercent, 12);
  EXPECT_EQ(+Entry(hub).memoryPercent, 0);
}

// The port map's poll of one hub after a port switch runs no search phase: its linked-device file
// keeps the names (and the new-device mark) that the search gave each MAC, and lists every MAC it
// found, where it was left as the last search wrote it, without the devices that search did not
// meet, until the next search.
TEST_F(SwitchPollPeerTest, TheManagersPollKeepsTheNamesOfTheLinkedDevices) {
  Hub(kHubA, 21);
  ASSERT_EQ(SwitchAgentScan(), 1);
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  const std::string path = devs_.File(SwitchFileName(ntohl(NetOf(kHubA)), kSwitchLinkSuffix));
  const std::string written = ReadWholeFile(path);
  ASSERT_EQ(written.size(), 3u * sizeof(LinkRecord));
  // The search's names of the second device (its DNS name at 8, its vendor at 120, new at 240);
  // the third device it did not meet.
  std::string named = written.substr(0, 2 * sizeof(LinkRecord));
  std::memcpy(named.data() + 256 + 8, "host.lab.example", 16);
  std::memcpy(named.data() + 256 + 120, "Lab Maker", 9);
  named[256 + 240] = 1;
  WriteWholeFile(path, named);

  ASSERT_EQ(SwitchPollScan(2000, 1), 0);
  const std::string polled = ReadWholeFile(path);
  ASSERT_EQ(polled.size(), 3u * sizeof(LinkRecord));
  EXPECT_EQ(polled.substr(0, 2 * sizeof(LinkRecord)), named);
  // No name file holds the third device's names: it is new to the stored list.
  EXPECT_EQ(polled.substr(512, 8), written.substr(512, 8));
  EXPECT_EQ(polled.substr(520, 232), std::string(232, '\0'));
  EXPECT_EQ(polled[512 + 240], 1);
}

// The port map's poll of one hub after a port switch reads no router's table: a host whose address
// only the router gave keeps it in the hub's file, where it read 0.0.0.0 until the next search.
TEST_F(SwitchPollPeerTest, TheManagersPollKeepsTheAddressesARouterGave) {
  Hub(kHubA, 21);
  Hub(kRouter, 26);
  ASSERT_EQ(SwitchAgentScan(), 2);
  auto addressOf = [this](const char* mac) {
    uint8_t bytes[6];
    for (int i = 0; i < 6; ++i)
      bytes[i] = static_cast<uint8_t>(std::stoi(std::string(mac + 3 * i, 2), nullptr, 16));
    for (const ForwardingEntry& row : Forwarding(Devs(kHubA, kSwitchForwardingSuffix))) {
      if (std::memcmp(row.mac, bytes, 6) == 0) return row.addressNet;
    }
    return ~0u;
  };
  ASSERT_EQ(SwitchPollScan(1000, 0), 0);
  EXPECT_EQ(addressOf("00:1b:21:00:00:02"), NetOf("198.18.5.12"));
  EXPECT_EQ(addressOf("00:1b:21:00:00:01"), NetOf("198.18.5.11"));

  SwitchPollOneMark(21);
  ASSERT_EQ(SwitchPollScan(2000, 1), 0);
  EXPECT_EQ(addressOf("00:1b:21:00:00:02"), NetOf("198.18.5.12"));
  EXPECT_EQ(addressOf("00:1b:21:00:00:01"), NetOf("198.18.5.11"));
}

}  // namespace
}  // namespace kestrin::testing
