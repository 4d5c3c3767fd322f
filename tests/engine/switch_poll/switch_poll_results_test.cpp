// What the hub poll makes of its tables, with tables filled by hand and no network: the traffic
// records of the interfaces, MACs on several hubs, the bridge MAC, new devices and the trim.

#include "engine/switch_poll/switch_poll_results.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/switch_poll/switch_poll_fixture.h"

namespace kestrin::testing {
namespace {

constexpr uint8_t kMacA[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};
constexpr uint8_t kMacB[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0D};

class SwitchPollResultsTest : public SwitchPollFixture {
 protected:
  // The traffic table of the hub's file as a previous poll left it.
  static std::vector<TrafficPortRecord> FileOf(std::initializer_list<uint16_t> ifIndexes) {
    std::vector<TrafficPortRecord> file(kTrafficRecordCount);
    size_t i = 0;
    for (uint16_t ifIndex : ifIndexes) {
      file[i].ifIndex = ifIndex;
      file[i].bridgePort = static_cast<uint16_t>(i + 1);
      file[i].seen = kPortKnown;
      file[i].previous.inOctets = 1000 + ifIndex;
      ++i;
    }
    for (; i < file.size(); ++i) {
      file[i].ifIndex = kFreePort;
      file[i].bridgePort = kNoBridgePort;
    }
    return file;
  }

  MacIndex deviceMacs_{kDeviceTableSlots};
};

TEST_F(SwitchPollResultsTest, AFirstPollPutsTheInterfacesAtTheFrontMarkedNew) {
  BeginHub(AddHub("198.18.1.2", 1));
  Interfaces({1001, 2, 1, 3});
  const auto& t = PollTables.traffic;
  const uint16_t expected[] = {1, 2, 3, 1001};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(+t[i].ifIndex, expected[i]);
    EXPECT_EQ(+t[i].seen, kPortNew);
    EXPECT_EQ(HubInterfaces()[i].ifIndex, expected[i]);
    EXPECT_EQ(+t[i].bridgePort, HubInterfaces()[i].bridgePort);
  }
  // Bridge port 1 was given ifIndex 1001 by the fixture.
  EXPECT_EQ(+t[3].bridgePort, 1);
  for (int i = 4; i < kTrafficRecordCount; ++i) {
    ASSERT_EQ(+t[i].ifIndex, kFreePort) << i;
    ASSERT_EQ(+t[i].seen, kPortUnseen) << i;
  }
}

TEST_F(SwitchPollResultsTest, AVanishedInterfaceIsFreedAndANewOneStartsAfresh) {
  const int hub = AddHub("198.18.1.2", 1);
  SwitchPollHubBegin(hub);
  hub_ = hub;
  std::vector<TrafficPortRecord> file = FileOf({1, 2, 3});
  file[1].excluded = 1;  // the manager excluded port 2, which goes away
  file[0].excluded = 1;  // and port 1, which stays
  TrafficTableLoad(file);
  Interfaces({1, 3, 4});
  const auto& t = PollTables.traffic;
  EXPECT_EQ(+t[0].ifIndex, 1);
  EXPECT_EQ(+t[0].seen, kPortKnown);
  EXPECT_EQ(+t[0].excluded, 1);
  EXPECT_EQ(+t[0].previous.inOctets, 1001u);
  EXPECT_EQ(+t[1].ifIndex, 3);
  EXPECT_EQ(+t[1].seen, kPortKnown);
  EXPECT_EQ(+t[2].ifIndex, 4);
  EXPECT_EQ(+t[2].seen, kPortNew);
  EXPECT_EQ(+t[2].excluded, 0);
  EXPECT_EQ(+t[2].previous.inOctets, 0u);
  for (int i = 3; i < kTrafficRecordCount; ++i) ASSERT_EQ(+t[i].ifIndex, kFreePort) << i;
}

TEST_F(SwitchPollResultsTest, AFullTrafficFileStillMakesRoomForNewInterfaces) {
  const int hub = AddHub("198.18.1.2", 1);
  SwitchPollHubBegin(hub);
  hub_ = hub;
  std::vector<TrafficPortRecord> file(kTrafficRecordCount);
  for (int i = 0; i < kTrafficRecordCount; ++i) {
    file[i].ifIndex = static_cast<uint16_t>(i + 1);
    file[i].seen = kPortKnown;
  }
  TrafficTableLoad(file);
  Interfaces({1, 5000});
  EXPECT_EQ(+PollTables.traffic[0].ifIndex, 1);
  EXPECT_EQ(+PollTables.traffic[1].ifIndex, 5000);
  EXPECT_EQ(+PollTables.traffic[1].seen, kPortNew);
  EXPECT_EQ(+PollTables.traffic[2].ifIndex, kFreePort);
}

TEST_F(SwitchPollResultsTest, WideInterfaceIndexesKeepTheirCountersFromPollToPoll) {
  const int hub = AddHub("198.18.1.2", 1);
  SwitchPollHubBegin(hub);
  hub_ = hub;
  // The file wrote ports 436207616 and 436211712 as 65,535, marked seen.
  std::vector<TrafficPortRecord> file = FileOf({1, kFreePort, kFreePort});
  file[1].previous.inOctets = 111;
  file[2].previous.inOctets = 222;
  TrafficTableLoad(file);
  Interfaces({1, 436207616, 436211712});
  const auto& t = PollTables.traffic;
  EXPECT_EQ(+t[1].ifIndex, kFreePort);
  EXPECT_EQ(+t[1].seen, kPortKnown);
  EXPECT_EQ(+t[1].previous.inOctets, 111u);
  EXPECT_EQ(+t[2].seen, kPortKnown);
  EXPECT_EQ(+t[2].previous.inOctets, 222u);
  EXPECT_EQ(HubInterfaces()[2].ifIndex, 436211712u);
}

TEST_F(SwitchPollResultsTest, AMacOnTwoHubsListsBothHubsOnBothRows) {
  BeginHub(AddHub("198.18.1.2", 11));
  Interfaces({1, 2});
  Learned(kMacA, 1);
  Learned(kMacB, 2);
  HubCrossing();

  BeginHub(AddHub("198.18.2.2", 12));
  Interfaces({1, 2});
  Learned(kMacA, 2);
  HubCrossing();

  const auto& rows = PollTables.forwarding;
  ASSERT_EQ(rows.size(), 3u);
  const ForwardingEntry& first = rows[0].entry;
  const ForwardingEntry& second = rows[2].entry;
  EXPECT_EQ(+first.hubCount, 2);
  EXPECT_EQ(+first.switchNumbers[0], 11);
  EXPECT_EQ(+first.switchNumbers[1], 12);
  EXPECT_EQ(+second.hubCount, 2);
  EXPECT_EQ(+second.switchNumbers[0], 12);
  EXPECT_EQ(+second.switchNumbers[1], 11);
  EXPECT_EQ(+rows[1].entry.hubCount, 1);
  EXPECT_EQ(+rows[1].entry.switchNumbers[1], 0);
}

TEST_F(SwitchPollResultsTest, AMacOnTwoAccessPortsMakesOneDevice) {
  BeginHub(AddHub("198.18.1.2", 11));
  Hub().groupId = 3;
  Interfaces({1, 2, 3});
  Learned(kMacA, 1);
  Learned(kMacA, 3);
  HubPortsSort();
  HubPollCounts counts;
  DeviceMacsIndex(deviceMacs_);
  MarkKnownMacs(deviceMacs_);
  NewDevicesFromHub(Hub(), 500, {75, 76, 90, 100}, deviceMacs_, counts);
  EXPECT_EQ(counts.macPortPairs, 2);
  EXPECT_EQ(counts.newDevices, 1);
  ASSERT_EQ(DeviceCount, 1);
  const DeviceEntry& d = DeviceTable[0];
  EXPECT_EQ(std::memcmp(d.mac, kMacA, 6), 0);
  EXPECT_EQ(d.portCount, 2);
  EXPECT_EQ(d.portList[0], 1);
  EXPECT_EQ(d.portList[1], 3);
  EXPECT_EQ(d.portList[2], kNoPort);
  EXPECT_EQ(d.switchNumber, 11);
  EXPECT_EQ(d.switchNumbers[0], 11);
  EXPECT_EQ(d.groupId, 3);
  EXPECT_EQ(d.switchKey, 0xC6120102u);
  EXPECT_EQ(d.foundBy, kFoundByHub);
  EXPECT_EQ(d.seenCount, 1u);
  EXPECT_EQ(d.statusCopies[0], 1);
  EXPECT_EQ(d.hubCount, 1);
  EXPECT_EQ(d.cpuThreshold, 75);
  EXPECT_EQ(d.memoryThreshold, 76);
  EXPECT_EQ(d.storageThreshold, 90);
  EXPECT_EQ(d.processThreshold, 100);
  EXPECT_EQ(+HubForwarding()[0].entry.known, 1);

  // The same MAC reported by a second hub is known by then.
  BeginHub(AddHub("198.18.2.2", 12));
  Interfaces({1});
  Learned(kMacA, 1);
  MarkKnownMacs(deviceMacs_);
  EXPECT_EQ(+HubForwarding()[0].entry.known, 1);
  HubPollCounts second;
  NewDevicesFromHub(Hub(), 500, {}, deviceMacs_, second);
  EXPECT_EQ(+second.macPortPairs, 1);
  EXPECT_EQ(+second.newDevices, 0);
  EXPECT_EQ(DeviceCount, 1);
}

TEST_F(SwitchPollResultsTest, MacsOnOtherPortTypesMakeNoDevice) {
  BeginHub(AddHub("198.18.1.2", 11));
  Interfaces({1, 2}, 53);  // propVirtual
  Learned(kMacA, 1);
  HubPollCounts counts;
  DeviceMacsIndex(deviceMacs_);
  NewDevicesFromHub(Hub(), 500, {}, deviceMacs_, counts);
  EXPECT_EQ(counts.macPortPairs, 0);
  EXPECT_EQ(DeviceCount, 0);
  EXPECT_EQ(TrafficTypesCopy(), 0);
}

TEST_F(SwitchPollResultsTest, TheBridgeMacIsTakenFromCountingInterfaceAddresses) {
  struct Case {
    const char* name;
    std::vector<uint8_t> lastBytes;  // of 00-11-22-33-44-xx, one per access port
    uint8_t bridgeLast;
    bool none;
  };
  const Case cases[] = {
      {"counting from 01", {1, 2, 3, 4, 5, 6, 7, 8}, 0x00, false},
      {"all the same", {9, 9, 9}, 0x09, false},
      {"one port", {7}, 0x07, false},
      {"neither", {1, 3, 4}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchPollFixture::SetUp();
    BeginHub(AddHub("198.18.1.2", 1));
    std::vector<uint32_t> ifIndexes;
    for (size_t i = 0; i < c.lastBytes.size(); ++i) ifIndexes.push_back(uint32_t(i + 1));
    Feed(kQueryIfNumber, oid::kIfNumber, Integer(int32_t(ifIndexes.size())));
    for (uint32_t i : ifIndexes) {
      Feed(kQueryIfIndexRows, std::string(oid::kIfIndex) + "." + std::to_string(i),
           Integer(int32_t(i)), oid::kIfIndex);
    }
    SwitchInterfacesMerge();
    for (size_t i = 0; i < c.lastBytes.size(); ++i) {
      const std::string row = std::to_string(i + 1);
      Feed(kQueryIfType, std::string(oid::kIfType) + "." + row, Integer(6));
      Feed(kQueryIfPhysAddress, std::string(oid::kIfPhysAddress) + "." + row,
           Mac(0x00, 0x11, 0x22, 0x33, 0x44, c.lastBytes[i]));
    }
    BridgeMacFromInterfaces(Hub(), TrafficTypesCopy());
    const uint8_t expected[6] = {0x00, 0x11, 0x22, 0x33, 0x44, c.bridgeLast};
    const uint8_t zero[6] = {};
    EXPECT_EQ(std::memcmp(Hub().bridgeMac, c.none ? zero : expected, 6), 0);
  }
}

TEST_F(SwitchPollResultsTest, ABridgeMacFromTheAgentStays) {
  BeginHub(AddHub("198.18.1.2", 1));
  Hub().bridgeMac[0] = 0x02;
  Interfaces({1});
  Feed(kQueryIfPhysAddress, std::string(oid::kIfPhysAddress) + ".1", Mac(0, 0x11, 0, 0, 0, 1));
  BridgeMacFromInterfaces(Hub(), 1);
  EXPECT_EQ(+Hub().bridgeMac[0], 0x02);
  EXPECT_EQ(+Hub().bridgeMac[5], 0);
}

TEST_F(SwitchPollResultsTest, AddressesPassFromRowToRowAndToDevices) {
  BeginHub(AddHub("198.18.1.2", 11));
  Interfaces({1});
  Learned(kMacA, 1);
  BeginHub(AddHub("198.18.2.2", 12));
  Interfaces({1});
  Learned(kMacA, 1);
  Learned(kMacB, 1);
  Feed(kQueryNetToMedia, std::string(oid::kIpNetToMediaPhysAddress) + ".1.198.18.2.40",
       Mac(0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C));
  DeviceEntryCreate(0, 1);
  std::memcpy(DeviceTable[0].mac, kMacA, 6);
  DeviceEntryCreate(1, 1);
  std::memcpy(DeviceTable[1].mac, kMacB, 6);
  DeviceCount = 2;

  ForwardingAddressFill();
  DeviceAddressFill();
  EXPECT_EQ(PollTables.forwarding[0].entry.addressNet, NetOf("198.18.2.40"));
  EXPECT_EQ(PollTables.forwarding[0].entry.addressHost, 0xC6120228u);
  EXPECT_EQ(DeviceTable[0].addressNet, NetOf("198.18.2.40"));
  EXPECT_STREQ(DeviceTable[0].addressText, "198.18.2.40");
  EXPECT_EQ(DeviceTable[0].foundBy & kFoundWithoutAddress, 0);
  EXPECT_EQ(DeviceTable[1].addressNet, 0u);
  EXPECT_NE(DeviceTable[1].foundBy & kFoundWithoutAddress, 0);
}

// A registered hub's own MAC, learnt on another hub's port with no ARP table naming it (a router
// registered as a hub, seen by the switch it hangs on), takes the hub's address: it is no device
// without one, and that switch's port map shows the address beside it.
TEST_F(SwitchPollResultsTest, AHubsOwnMacTakesTheHubsAddress) {
  const int router = AddHub("198.18.1.1", 21);
  std::memcpy(SwitchTable[static_cast<size_t>(router)].bridgeMac, kMacB, 6);
  BeginHub(AddHub("198.18.1.2", 22));
  Interfaces({1});
  Learned(kMacA, 1);
  Learned(kMacB, 1);
  DeviceEntryCreate(0, 1);
  std::memcpy(DeviceTable[0].mac, kMacA, 6);
  DeviceEntryCreate(1, 1);
  std::memcpy(DeviceTable[1].mac, kMacB, 6);
  DeviceCount = 2;

  ForwardingAddressFill();
  DeviceAddressFill();
  EXPECT_EQ(PollTables.forwarding[1].entry.addressNet, NetOf("198.18.1.1"));
  EXPECT_EQ(PollTables.forwarding[1].entry.addressHost, 0xC6120101u);
  EXPECT_EQ(PollTables.forwarding[0].entry.addressNet, 0u);
  EXPECT_EQ(DeviceTable[1].addressNet, NetOf("198.18.1.1"));
  EXPECT_EQ(DeviceTable[1].addressHost, 0xC6120101u);
  EXPECT_STREQ(DeviceTable[1].addressText, "198.18.1.1");
  EXPECT_EQ(DeviceTable[1].foundBy & kFoundWithoutAddress, 0);
  // Any other MAC without an address stays without one; a hub whose MAC is unknown names none.
  EXPECT_EQ(DeviceTable[0].addressNet, 0u);
  EXPECT_NE(DeviceTable[0].foundBy & kFoundWithoutAddress, 0);
}

TEST_F(SwitchPollResultsTest, ThirtyDevicesPastTheCapacityAreTrimmedThoseWithoutAddressFirst) {
  for (int i = 0; i < kDeviceTableCapacity + 30; ++i) {
    DeviceEntry& d = DeviceEntryCreate(i, 1);
    d.addressNet = htonl(0xC6120000u + uint32_t(i) + 1);
    d.addressHost = 0xC6120000u + uint32_t(i) + 1;
    std::snprintf(d.addressText, sizeof d.addressText, "x");
  }
  DeviceCount = kDeviceTableCapacity + 30;
  const int withoutAddress[] = {5, 17, 4020};
  for (int i : withoutAddress) DeviceTable[i].addressNet = 0;

  DeviceTableTrim();
  int deleted = 0;
  for (int i = 0; i < DeviceCount; ++i) deleted += DeviceTable[i].deleted;
  EXPECT_EQ(deleted, 30);
  for (int i : withoutAddress) EXPECT_EQ(DeviceTable[i].deleted, 1) << i;
  // The other 27 come from the end, their addresses cleared.
  for (int i = DeviceCount - 1; i >= DeviceCount - 28; --i) {
    if (i == 4020) continue;
    EXPECT_EQ(DeviceTable[i].deleted, 1) << i;
    EXPECT_EQ(DeviceTable[i].addressNet, 0u) << i;
    EXPECT_EQ(DeviceTable[i].addressText[0], '\0') << i;
  }
  EXPECT_EQ(DeviceTable[DeviceCount - 29].deleted, 0);
  EXPECT_EQ(DeviceTable[0].deleted, 0);

  // A table at its capacity is left alone.
  DeviceTableTrim();
  deleted = 0;
  for (int i = 0; i < DeviceCount; ++i) deleted += DeviceTable[i].deleted;
  EXPECT_EQ(deleted, 30);
}

TEST_F(SwitchPollResultsTest, NewDevicesStopWhenTheTableHasNoRoom) {
  DeviceCount = kDeviceTableSlots - 1;
  BeginHub(AddHub("198.18.1.2", 11));
  Interfaces({1});
  Learned(kMacA, 1);
  Learned(kMacB, 1);
  HubPollCounts counts;
  DeviceMacsIndex(deviceMacs_);
  NewDevicesFromHub(Hub(), 1, {}, deviceMacs_, counts);
  EXPECT_EQ(counts.newDevices, 1);
  EXPECT_EQ(DeviceCount, kDeviceTableSlots);
}

TEST_F(SwitchPollResultsTest, LinkRecordsHoldEachMacOnce) {
  BeginHub(AddHub("198.18.1.2", 11));
  Feed(kQueryAtPhysAddress, std::string(oid::kAtPhysAddress) + ".1.1.198.18.1.10",
       Mac(0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C));
  Feed(kQueryAtPhysAddress, std::string(oid::kAtPhysAddress) + ".1.1.198.18.1.11",
       Mac(0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C));
  Feed(kQueryAtPhysAddress, std::string(oid::kAtPhysAddress) + ".1.1.198.18.1.12",
       Mac(0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0D));
  ASSERT_EQ(HubForwarding().size(), 3u);
  std::vector<LinkRecord> links;
  HubLinkRecords(links);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(std::memcmp(links[0].mac, kMacA, 6), 0);
  EXPECT_EQ(std::memcmp(links[1].mac, kMacB, 6), 0);
}

}  // namespace
}  // namespace kestrin::testing
