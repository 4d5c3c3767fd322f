#include "engine/core/device_table.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

namespace kestrin {
namespace {

class DeviceTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(DeviceTableAllocate()); }
  void TearDown() override { DeviceTableFree(); }
};

TEST_F(DeviceTableTest, HoldsTheCapacityAndTheOverflowSlots) {
  EXPECT_EQ(DeviceTable.size(), 5000u);
  EXPECT_EQ(DeviceCount, 0);
}

TEST_F(DeviceTableTest, CreatingAnEntryClearsItAndItsTextPool) {
  DeviceEntry& stale = DeviceTable[7];
  std::memset(static_cast<void*>(&stale), 0x5A, sizeof stale);
  DeviceEntry& entry = DeviceEntryCreate(7, 1000);
  EXPECT_EQ(&entry, &DeviceTable[7]);
  EXPECT_EQ(entry.deviceId, 7u + 1000u + 0x40000000u);
  EXPECT_EQ(entry.searchTime, 1000u);
  EXPECT_EQ(entry.texts.vendorName[0], 0);
  EXPECT_EQ(entry.texts.macText[35], 0);
  EXPECT_EQ(entry.alive, 0);
  EXPECT_EQ(entry.community[0], 0);
  EXPECT_EQ(entry.snmpRequest.state, kSnmpIdle);
  EXPECT_EQ(entry.snmpRequest.requestId, 0u);
}

TEST_F(DeviceTableTest, AnArpHarvestDeviceTakesTheFixedValues) {
  SwitchEntry hub{};
  hub.groupId = 3;
  hub.switchNumber = 12;
  hub.key = 0xC6120101;
  const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  DeviceEntry& entry = DeviceEntryCreate(0, 500);
  DeviceEntryFromArpHarvest(entry, mac, inet_addr("198.18.1.20"), kProbeAnswered, hub);

  EXPECT_EQ(std::memcmp(entry.mac, mac, 6), 0);
  EXPECT_EQ(entry.mac[6], 0);
  EXPECT_STREQ(entry.addressText, "198.18.1.20");
  EXPECT_EQ(entry.addressHost, 0xC6120114u);
  EXPECT_EQ(entry.addressHostCopy, 0xC6120114u);
  EXPECT_EQ(entry.foundBy, kFoundByHub);
  EXPECT_EQ(entry.alive, 1);
  EXPECT_EQ(entry.status, 1);
  EXPECT_EQ(entry.seenCount, 1u);
  EXPECT_EQ(entry.hubCount, 1);
  EXPECT_EQ(entry.statusCopies[0], 1);
  EXPECT_EQ(entry.statusCopies[1], 0);
  EXPECT_EQ(entry.portInfoSource, kPortInfoArpOnly);
  EXPECT_EQ(entry.portCount, 1);
  const uint16_t ports[5] = {1, kNoPort, kNoPort, kNoPort, kNoPort};
  EXPECT_EQ(std::memcmp(entry.portList, ports, sizeof ports), 0);
  EXPECT_EQ(entry.probeMarks[0], 1);
  EXPECT_EQ(entry.probeResults[kProbeIcmp], kProbeAnswered);
  EXPECT_EQ(entry.groupId, 3);
  EXPECT_EQ(entry.switchNumber, 12);
  EXPECT_EQ(entry.switchKey, 0xC6120101u);
  EXPECT_EQ(entry.switchNumbers[0], 12);
  EXPECT_EQ(entry.switchNumbers[1], 0);
  EXPECT_EQ(entry.deviceId, 500u + 0x40000000u);
}

}  // namespace
}  // namespace kestrin
