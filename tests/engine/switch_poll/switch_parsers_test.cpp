// The hub poll's parsers fed with answers made by hand: what each stores, the counter deltas and
// alerts, the health values, and indexes an agent should never send.

#include <gtest/gtest.h>

#include "engine/switch_poll/switch_health.h"
#include "engine/switch_poll/switch_poll_results.h"
#include "tests/engine/switch_poll/switch_poll_fixture.h"

namespace kestrin::testing {
namespace {

using platform::SnmpSyntax;

constexpr uint8_t kMacA[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};

class SwitchParsersTest : public SwitchPollFixture {
 protected:
  void SetUp() override {
    SwitchPollFixture::SetUp();
    BeginHub(AddHub("198.18.1.2", 7));
  }
};

TEST_F(SwitchParsersTest, AForwardingPortOfAnUnseenMacMakesItsRow) {
  Interfaces({1, 2, 3});
  Learned(kMacA, 2);
  ASSERT_EQ(HubForwarding().size(), 1u);
  const ForwardingEntry& e = HubForwarding()[0].entry;
  EXPECT_EQ(+e.source, kLearnedFromPortWalk);
  EXPECT_EQ(+e.portIfIndex[0], 2);
  EXPECT_EQ(+e.portBridge[0], 2);
  EXPECT_EQ(+e.portIfIndex[1], kFreePort);
  EXPECT_EQ(+e.portCount, 1);
  EXPECT_EQ(+e.ifType, 6);
  EXPECT_EQ(+e.accessPort, 1);
  EXPECT_EQ(+e.accessPortCopy, 1);
  EXPECT_EQ(+e.hubCount, 1);
  EXPECT_EQ(+e.switchNumbers[0], 7);
  EXPECT_EQ(+e.switchNumbers[1], 0);
  EXPECT_EQ(+e.hubAddressNet, NetOf("198.18.1.2"));
  EXPECT_EQ(+e.addressNet, 0u);
  EXPECT_EQ(std::memcmp(e.mac, kMacA, 6), 0);
}

TEST_F(SwitchParsersTest, AMacOnBridgePorts7And3HoldsBothAscendingAfterTheSort) {
  Interfaces({10, 20, 30, 40, 50, 60, 70});
  Learned(kMacA, 7);
  Learned(kMacA, 3);
  ASSERT_EQ(HubForwarding().size(), 1u);
  HubPortsSort();
  const ForwardingEntry& e = HubForwarding()[0].entry;
  EXPECT_EQ(+e.portCount, 2);
  EXPECT_EQ(+e.portIfIndex[0], 30);
  EXPECT_EQ(+e.portBridge[0], 3);
  EXPECT_EQ(+e.portIfIndex[1], 70);
  EXPECT_EQ(+e.portBridge[1], 7);
  EXPECT_EQ(+e.portIfIndex[2], kFreePort);
}

TEST_F(SwitchParsersTest, ASixthPortReplacesTheFifthButAVlanWalkDropsIt) {
  Interfaces({1, 2, 3, 4, 5, 6, 7});
  for (uint32_t port = 1; port <= 6; ++port) Learned(kMacA, port);
  const ForwardingRow& row = HubForwarding()[0];
  EXPECT_EQ(+row.entry.portCount, 5);
  EXPECT_EQ(+row.portIfIndex[4], 6u);

  PollTables.vlanPortMap[7] = 7;
  Feed(kQueryVlanFdbPort, oid::kFdbPort + MacArcs(kMacA), Integer(7));
  EXPECT_EQ(+row.portIfIndex[4], 6u);
  EXPECT_EQ(+row.entry.portCount, 5);
}

TEST_F(SwitchParsersTest, AVlanWalkTakesTheIfIndexOfItsOwnPortMapAndSkipsPortsHeld) {
  Interfaces({1, 2, 3});
  PollTables.vlanPortMap[2] = 1002;
  Feed(kQueryVlanFdbPort, oid::kFdbPort + MacArcs(kMacA), Integer(2));
  Feed(kQueryVlanFdbPort, oid::kFdbPort + MacArcs(kMacA), Integer(2));
  ASSERT_EQ(HubForwarding().size(), 1u);
  const ForwardingRow& row = HubForwarding()[0];
  EXPECT_EQ(+row.entry.source, kLearnedFromVlanPortWalk);
  EXPECT_EQ(+row.portIfIndex[0], 1002u);
  EXPECT_EQ(+row.entry.portCount, 1);
}

TEST_F(SwitchParsersTest, AnIfDescrRepeatingTheModelLeavesTheIfNameAsPortName) {
  const std::string model = "Kestrin Switch 24 ver 1.0";
  std::memcpy(SwitchTextTable[static_cast<size_t>(hub_)].model, model.data(), model.size());
  Feed(kQueryIfNumber, oid::kIfNumber, Integer(3));
  for (uint32_t i = 1; i <= 3; ++i) {
    const std::string row = std::string(oid::kIfIndex) + "." + std::to_string(i);
    Feed(kQueryIfIndexRows, row, Integer(int32_t(i)), oid::kIfIndex);
  }
  Feed(kQueryIfName, std::string(oid::kIfName) + ".1", Octets("ge-0/1"));
  Feed(kQueryIfName, std::string(oid::kIfName) + ".2", Octets("ge-0/2"));
  SwitchInterfacesMerge();
  const std::string descr = oid::kIfDescr;
  Feed(kQueryIfDescr, descr + ".1", Octets("Kestrin Switch 24"));  // the model: ifName stays
  Feed(kQueryIfDescr, descr + ".2", Octets("Port 2"));             // a real description
  Feed(kQueryIfDescr, descr + ".3", Octets("Kestrin Switch"));     // no ifName to keep
  const auto records = HubInterfaces();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].portName, "ge-0/1");
  EXPECT_EQ(records[1].portName, "Port 2");
  EXPECT_EQ(records[2].portName, "Kestrin Switch");
}

TEST_F(SwitchParsersTest, CounterDeltasFollowTheCounterAndCountFromZeroWhenItWentBack) {
  Interfaces({1});
  const std::string column = std::string(oid::kIfHCInOctets) + ".1";
  struct Case {
    uint64_t previous;
    uint64_t now;
    uint64_t delta;
  };
  const Case cases[] = {
      {4000000000ull, 5000000000ull, 1000000000ull},
      {4000000000ull, 10, 10},
      {4000000000ull, 0, 0},
      {7, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    PollTables.traffic[0].previous.inOctets = c.previous;
    Feed(kQueryInOctets, column, Counter64(c.now), oid::kIfHCInOctets);
    EXPECT_EQ(+PollTables.traffic[0].delta.inOctets, c.delta);
    EXPECT_EQ(+PollTables.traffic[0].previous.inOctets, c.now);
    EXPECT_EQ(HubInterfaces()[0].counters.inOctets, c.now);
  }
}

TEST_F(SwitchParsersTest, ThirtyTwoBitCountersKeepTheirWidth) {
  Interfaces({1});
  PollTables.traffic[0].previous.inDiscards = 0xFFFFFFF0u;
  Feed(kQueryInDiscards, std::string(oid::kIfInDiscards) + ".1", Counter64(0x100000005ull));
  EXPECT_EQ(+PollTables.traffic[0].previous.inDiscards, 5u);
  EXPECT_EQ(+PollTables.traffic[0].delta.inDiscards, 5u);
}

TEST_F(SwitchParsersTest, AnErrorDeltaAboveItsThresholdSetsThePortAndHubBits) {
  Interfaces({1, 2});
  Hub().trafficItems = kTrafficOutErrors;
  Hub().outErrorsThreshold = 2;
  Hub().inOctetsThresholdBytes = 1;  // item off: no alert however large the delta
  PollTables.traffic[1].excluded = 1;
  const std::string errors = oid::kIfOutErrors;
  Feed(kQueryOutErrors, errors + ".1", Counter32(3));
  Feed(kQueryOutErrors, errors + ".2", Counter32(9));  // excluded by the manager
  Feed(kQueryInOctets, std::string(oid::kIfInOctets) + ".1", Counter32(1u << 30), oid::kIfInOctets);
  EXPECT_EQ(+PollTables.traffic[0].sendAlerts, kPortAlertErrors);
  EXPECT_EQ(+PollTables.traffic[0].receiveAlerts, 0);
  EXPECT_EQ(+PollTables.traffic[1].sendAlerts, 0);
  EXPECT_EQ(+Hub().trafficAlerts, kTrafficOutErrors);
  // The busiest port counts every port, excluded or not.
  EXPECT_EQ(+Hub().busiestPort[kBusiestOutErrors], 2);
  EXPECT_EQ(+Hub().outErrorsCurrent, 9u);

  Hub().trafficAlerts = 0;
  PollTables.traffic[0] = {};
  Hub().outErrorsThreshold = 3;  // a delta equal to the threshold is no alert
  Feed(kQueryOutErrors, errors + ".1", Counter32(3));
  EXPECT_EQ(+PollTables.traffic[0].sendAlerts, 0);
  EXPECT_EQ(+Hub().trafficAlerts, 0);
}

TEST_F(SwitchParsersTest, TemperatureAnswers) {
  struct Case {
    const char* name;
    const char* oid;
    platform::SnmpValue value;
    uint8_t temperature;
  };
  const Case cases[] = {
      {"text", oid::kYamahaTemperature, Octets("45"), 45},
      {"text with unit", oid::kYamahaTemperature, Octets("45 C"), kTemperatureLongText},
      {"integer", oid::kYamahaTemperature, Integer(45), 45},
      {"gauge", oid::kYamahaTemperature, Gauge32(45), kTemperatureBadSyntax},
      {"another object", "1.3.6.1.4.1.1182.2.1.16.0", Integer(45), kNoValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Feed(kQueryTemperature, c.oid, c.value, oid::kYamahaTemperature));
    EXPECT_EQ(+Hub().temperature, c.temperature);
  }
}

TEST_F(SwitchParsersTest, CiscoMemoryUsedAndFreeGivePercentAndPoolSize) {
  Feed(kQueryCiscoMemoryUsed, oid::kCiscoMemoryUsed, Gauge32(300000000));
  EXPECT_EQ(+Hub().memoryPercent, kNoValue);
  Feed(kQueryCiscoMemoryFree, oid::kCiscoMemoryFree, Gauge32(200000000));
  EXPECT_EQ(+Hub().memoryPercent, 60);
  EXPECT_EQ(+Hub().processorPoolMb, 476);
  EXPECT_EQ(+Hub().memoryUsedBytes, 300000000u);
  EXPECT_EQ(+Hub().memoryFreeBytes, 200000000u);
}

TEST_F(SwitchParsersTest, CiscoMemoryPercentDoesNotOverflowWithLargePools) {
  Feed(kQueryCiscoMemoryUsed, oid::kCiscoMemoryUsed, Gauge32(4000000000u));
  Feed(kQueryCiscoMemoryFree, oid::kCiscoMemoryFree, Gauge32(0));
  EXPECT_EQ(+Hub().memoryPercent, 100);
  EXPECT_EQ(+Hub().processorPoolMb, 3814);
}

TEST_F(SwitchParsersTest, CiscoCpuRowsAverageAsTheWalkGoes) {
  Hub().cpuPercent = kNoValue;
  const std::string column = oid::kCiscoCpu;
  EXPECT_TRUE(Feed(kQueryCiscoCpu, column + ".1", Gauge32(10)));
  EXPECT_TRUE(Feed(kQueryCiscoCpu, column + ".2", Gauge32(20)));
  EXPECT_TRUE(Feed(kQueryCiscoCpu, column + ".3", Gauge32(40)));
  EXPECT_FALSE(Feed(kQueryCiscoCpu, "1.3.6.1.4.1.9.9.109.1.1.1.1.9.1", Gauge32(99)));
  EXPECT_EQ(+Hub().cpuPercent, 27);  // (10 + 20) / 2 = 15, (15 + 40) / 2 = 27
  EXPECT_EQ(+Hub().processorRows, 3);
  EXPECT_EQ(+Hub().processorRowMax, 40);
}

TEST_F(SwitchParsersTest, AlliedMemoryTellsWhatIsFree) {
  Hub().vendorCode = 0x2A;
  Feed(kQueryMemory, oid::kAlliedMemory, Integer(30), oid::kAlliedMemory);
  EXPECT_EQ(+Hub().memoryPercent, 70);
  Feed(kQueryMemory, oid::kAlliedMemory, Integer(130), oid::kAlliedMemory);
  EXPECT_EQ(+Hub().memoryPercent, kNoValue);
}

TEST_F(SwitchParsersTest, ColumnsAreComparedArcByArc) {
  // ifIndex is ...2.2.1.1; ...2.2.1.10 (ifInOctets) merely starts with the same text.
  Feed(kQueryIfNumber, oid::kIfNumber, Integer(4));
  EXPECT_TRUE(
      Feed(kQueryIfIndexRows, std::string(oid::kIfIndex) + ".1", Integer(1), oid::kIfIndex));
  EXPECT_FALSE(
      Feed(kQueryIfIndexRows, std::string(oid::kIfInOctets) + ".1", Integer(77), oid::kIfIndex));
  EXPECT_EQ(HubInterfaces().size(), 1u);
}

TEST_F(SwitchParsersTest, HostileIndexesAreNotStoredAndTheWalkGoesOn) {
  Interfaces({1, 2});
  const std::string fdb = oid::kFdbPort;
  const std::string arp = oid::kIpNetToMediaPhysAddress;
  struct Case {
    const char* name;
    uint32_t code;
    std::string oid;
    platform::SnmpValue value;
  };
  const Case cases[] = {
      {"MAC arc above 255", kQueryFdbPort, fdb + ".0.27.33.10.11.256", Integer(1)},
      {"MAC of five arcs", kQueryFdbPort, fdb + ".0.27.33.10.11", Integer(1)},
      {"MAC of seven arcs", kQueryFdbPort, fdb + ".0.27.33.10.11.12.13", Integer(1)},
      {"bridge port past 16 bits", kQueryFdbPort, fdb + MacArcs(kMacA), Integer(65536)},
      {"address table row of three arcs", kQueryAtPhysAddress,
       std::string(oid::kAtPhysAddress) + ".198.18.1", Mac(0, 0x1B, 0x21, 1, 2, 3)},
      {"address table arc above 255", kQueryAtPhysAddress,
       std::string(oid::kAtPhysAddress) + ".1.1.198.18.1.300", Mac(0, 0x1B, 0x21, 1, 2, 3)},
      {"bridge address as an integer", kQueryFdbAddress, std::string(oid::kFdbAddress) + ".1",
       Integer(5)},
      {"bridge address of zeros", kQueryFdbAddress, std::string(oid::kFdbAddress) + ".1",
       Mac(0, 0, 0, 0, 1, 2)},
      {"bridge address of ones", kQueryFdbAddress, std::string(oid::kFdbAddress) + ".1",
       Mac(0xFF, 0xFF, 0xFF, 0xFF, 1, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Feed(c.code, c.oid, c.value));
    EXPECT_EQ(HubForwarding().size(), 0u);
  }

  // A row to give addresses to, then ARP rows that must not give one.
  Learned(kMacA, 1);
  const platform::SnmpValue mac = Mac(0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C);
  EXPECT_TRUE(Feed(kQueryNetToMedia, arp + ".3.198.18.1.300", mac));
  EXPECT_TRUE(Feed(kQueryNetToMedia, arp + ".198.18.1.30", mac));
  EXPECT_TRUE(Feed(kQueryNetToMedia, arp + ".3.224.0.0.1", mac));
  EXPECT_EQ(+HubForwarding()[0].entry.addressNet, 0u);
  EXPECT_TRUE(Feed(kQueryNetToMedia, arp + ".3.198.18.1.30", mac));
  EXPECT_EQ(+HubForwarding()[0].entry.addressNet, NetOf("198.18.1.30"));
  EXPECT_EQ(+HubForwarding()[0].entry.addressHost, 0xC612011Eu);
  EXPECT_EQ(+HubForwarding()[0].entry.arpIfIndex, 3);

  // A bridge port named 65,536 is no bridge port 0.
  Feed(kQueryBasePort, std::string(oid::kBasePort) + ".9", Integer(65536));
  ASSERT_EQ(HubBridgeRows().back().bridgePort, 0);
  EXPECT_TRUE(
      Feed(kQueryBasePortIfIndex, std::string(oid::kBasePortIfIndex) + ".65536", Integer(44)));
  EXPECT_EQ(HubBridgeRows().back().ifIndex, 0u);

  // The per-VLAN port map has 65,536 places.
  EXPECT_TRUE(
      Feed(kQueryVlanBasePortIfIndex, std::string(oid::kBasePortIfIndex) + ".65536", Integer(5)));
  EXPECT_TRUE(
      Feed(kQueryVlanBasePortIfIndex, std::string(oid::kBasePortIfIndex) + ".65535", Integer(5)));
  EXPECT_EQ(PollTables.vlanPortMap[65535], 5u);
  EXPECT_EQ(PollTables.vlanPortMap[0], 0u);

  // The default route's index is an address of four arcs.
  EXPECT_TRUE(Feed(kQueryRouteNextHop, std::string(oid::kIpRouteNextHop) + ".0.0.0.0.0",
                   platform::SnmpBytesValue(SnmpSyntax::kIpAddress, "\xC6\x12\x01\x01")));
  EXPECT_EQ(+Hub().nextHopNet, 0u);
  EXPECT_TRUE(Feed(kQueryRouteNextHop, std::string(oid::kIpRouteNextHop) + ".0.0.0.0",
                   platform::SnmpBytesValue(SnmpSyntax::kIpAddress, "\xC6\x12\x01\x01")));
  EXPECT_EQ(+Hub().nextHopNet, NetOf("198.18.1.1"));
}

TEST_F(SwitchParsersTest, InterfaceRecordsStopAtIfNumberAndAtThreeHundred) {
  Feed(kQueryIfNumber, oid::kIfNumber, Integer(2));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(Feed(kQueryIfIndexRows, std::string(oid::kIfIndex) + "." + std::to_string(i),
                     Integer(i), oid::kIfIndex));
  }
  EXPECT_EQ(HubInterfaces().size(), 2u);

  BeginHub(AddHub("198.18.1.3", 8));
  Feed(kQueryIfNumber, oid::kIfNumber, Integer(100000));
  EXPECT_EQ(+Hub().interfaces, 0xFFFF);
  for (int i = 1; i <= 310; ++i) {
    Feed(kQueryIfIndexRows, std::string(oid::kIfIndex) + "." + std::to_string(i), Integer(i),
         oid::kIfIndex);
  }
  EXPECT_EQ(HubInterfaces().size(), 300u);
  // The second hub's records follow the first's.
  EXPECT_EQ(PollTables.polledHubs[1].firstRecord, 2);
}

TEST_F(SwitchParsersTest, AnInterfaceIndexGivenTwiceIsStoredOnce) {
  Feed(kQueryIfNumber, oid::kIfNumber, Integer(4));
  Feed(kQueryIfIndexRows, std::string(oid::kIfIndex) + ".1", Integer(1), oid::kIfIndex);
  Feed(kQueryIfIndexRows, std::string(oid::kIfIndex) + ".2", Integer(1), oid::kIfIndex);
  Feed(kQueryIfIndexRows, std::string(oid::kIfIndex) + ".3", Integer(0), oid::kIfIndex);
  EXPECT_EQ(HubInterfaces().size(), 1u);
}

TEST_F(SwitchParsersTest, TheForwardingTableStopsAtItsCapacity) {
  Interfaces({1});
  uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0};
  for (int i = 0; i < kForwardingCapacity; ++i) {
    mac[3] = static_cast<uint8_t>(i >> 16);
    mac[4] = static_cast<uint8_t>(i >> 8);
    mac[5] = static_cast<uint8_t>(i);
    Learned(mac, 1);
  }
  ASSERT_EQ(PollTables.forwarding.size(), static_cast<size_t>(kForwardingCapacity));
  mac[2] = 1;
  EXPECT_TRUE(Feed(kQueryFdbPort, oid::kFdbPort + MacArcs(mac), Integer(1)));
  EXPECT_EQ(PollTables.forwarding.size(), static_cast<size_t>(kForwardingCapacity));
}

TEST_F(SwitchParsersTest, TheAddressWalkAddsEachMacOnce) {
  const std::string column = oid::kFdbAddress;
  EXPECT_TRUE(Feed(kQueryFdbAddress, column + MacArcs(kMacA), Mac(0, 0x1B, 0x21, 0xA, 0xB, 0xC)));
  EXPECT_TRUE(Feed(kQueryFdbAddress, column + MacArcs(kMacA), Mac(0, 0x1B, 0x21, 0xA, 0xB, 0xC)));
  ASSERT_EQ(HubForwarding().size(), 1u);
  EXPECT_EQ(+HubForwarding()[0].entry.source, kLearnedFromAddressWalk);
  EXPECT_EQ(+HubForwarding()[0].entry.portCount, 0);
  EXPECT_EQ(+HubForwarding()[0].entry.portIfIndex[0], kFreePort);
}

TEST_F(SwitchParsersTest, TheHighCapacityProbeNeedsOneOfTheHubsInterfaces) {
  Interfaces({5});
  PollHub.wideCounters = false;
  Feed(kQueryWideCounters, std::string(oid::kIfHCInOctets) + ".6", Counter64(1));
  EXPECT_FALSE(PollHub.wideCounters);
  Feed(kQueryWideCounters, std::string(oid::kIfHCInOctets) + ".5", Counter64(1));
  EXPECT_TRUE(PollHub.wideCounters);
}

TEST_F(SwitchParsersTest, BridgeAddressAndGatewayNeedTheirLengths) {
  Feed(kQueryBridgeAddress, std::string(oid::kBridgeAddress) + ".0", Octets("short"));
  EXPECT_EQ(+Hub().bridgeMac[0], 0);
  Feed(kQueryBridgeAddress, std::string(oid::kBridgeAddress) + ".0", Mac(2, 0x4B, 0, 0, 0, 9));
  EXPECT_EQ(+Hub().bridgeMac[1], 0x4B);
  EXPECT_EQ(+Hub().bridgeMac[5], 9);
  Feed(kQueryRmonGateway, oid::kRmonDefaultGateway, Octets("\xC6\x12\x01"));
  EXPECT_EQ(+Hub().hubGatewayNet, 0u);
  Feed(kQueryRmonGateway, oid::kRmonDefaultGateway,
       platform::SnmpBytesValue(SnmpSyntax::kIpAddress, "\xC6\x12\x01\xFE"));
  EXPECT_EQ(+Hub().hubGatewayNet, NetOf("198.18.1.254"));
}

TEST_F(SwitchParsersTest, HealthAlertsNeedAUsableValueAboveItsThreshold) {
  Hub().monitoringOn = kMonitorHealth;
  Hub().healthItems = kHealthCpu | kHealthMemory | kHealthTemperature;
  Hub().cpuThreshold = 80;
  Hub().memoryThreshold = 50;
  Hub().temperatureThreshold = 40;
  struct Case {
    uint8_t cpu, memory, temperature;
    bool asked;
    uint8_t alerts;
  };
  const Case cases[] = {
      {80, 50, 40, true, 0},
      {81, 51, 41, true, kHealthCpu | kHealthMemory | kHealthTemperature},
      {kNoValue, kNoValue, kNoValue, true, 0},
      {81, 0, 100, true, kHealthCpu},  // a temperature of 100 never alerts
      {81, 51, 41, false, 0},          // values not asked in this poll
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.cpu));
    Hub().cpuPercent = c.cpu;
    Hub().memoryPercent = c.memory;
    Hub().temperature = c.temperature;
    EXPECT_EQ(HealthAlerts(Hub(), c.asked, c.asked, c.asked), c.alerts);
  }
  Hub().cpuPercent = 90;
  Hub().memoryPercent = 10;
  Hub().healthItems = kHealthMemory;  // the CPU item off
  EXPECT_EQ(HealthAlerts(Hub(), true, true, true), 0);
  Hub().healthItems = kHealthCpu;
  Hub().monitoringOn = 0;  // health monitoring off
  EXPECT_EQ(HealthAlerts(Hub(), true, true, true), 0);
}

}  // namespace
}  // namespace kestrin::testing
