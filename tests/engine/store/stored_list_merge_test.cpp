// The merge of the stored device list into a search's table, seen after the classification has
// settled each device's status: known devices take back their identity, stored devices not seen
// are appended, address changes and conflicts are marked, and the hubs' own MACs are excluded.

#include "engine/store/stored_list_merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/mail_settings.h"
#include "common/os_class.h"
#include "engine/store/device_classify.h"
#include "tests/engine/store/store_fixture.h"

namespace kestrin {
namespace {

using testing::kSearchTime;
using testing::MacName;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

class StoredListMergeTest : public testing::StoreTest {
 protected:
  // Five stored devices: 01 and 02 and 03 are seen again, 04 and 05 are not.
  void WriteFixture() {
    DeviceListRecord r1 = StoredRecord(0x01, 11, 0x40000101);
    r1.type = kOsUnix;
    r1.subtype = 4;
    r1.serviceBits = 0x80;
    r1.registration = kRegistrationWhiteListed;
    r1.whiteListedAt = 710000000;
    DeviceListRecord r5 = StoredRecord(0x05, 15, 0x40000105);
    r5.switchNumber = 8;
    WriteDeviceList({r1, StoredRecord(0x02, 12, 0x40000102), StoredRecord(0x03, 13, 0x40000103),
                     StoredRecord(0x04, 14, 0x40000104), r5});
    DeviceNameRecord names{};
    std::strcpy(names.dnsName, "one.lab");
    std::strcpy(names.userText, "rack 3");
    std::strcpy(names.readCommunity, "private1");
    std::strcpy(names.vendor, "Stored Vendor");
    WriteNames(0x01, names);
  }
};

TEST_F(StoredListMergeTest, MergeTable) {
  WriteFixture();
  AddHub(7, 0xA7, true);
  AddHub(8, 0xA8, false);
  AddHub(9, 0, true);  // a hub whose bridge MAC is not known

  AddDevice(0x01, 21);                                        // re-seen at a new address
  AddDevice(0x02, 0, false).foundBy |= kFoundWithoutAddress;  // its address is held by 09
  AddDevice(0x03, 0, false).foundBy |= kFoundWithoutAddress;  // its address is free
  AddDevice(0x0A, 14);                                        // holds 04's stored address
  AddDevice(0xA7, 0);                                         // hub 7's own MAC
  AddDevice(0xA8, 0);                                         // hub 8's own MAC
  std::memset(AddDevice(0x00, 30).mac, 0, 8);                 // an all-zero MAC
  AddDevice(0x09, 12);
  StoredListMerge(kSearchTime);
  DeviceClassify();

  struct Expected {
    uint8_t mac;
    uint8_t storedState, foundBy;
    const char* address;
    uint8_t addressFlags;
    uint32_t deviceId;  // 0: this search's id
    uint32_t seenCount;
    uint8_t flags, type, subtype, registration, status;
  };
  const Expected rows[] = {
      {0x01, 1, 0x01, "198.18.0.21", 0x01, 0x40000101, 6, 0x00, 10, 4, 1, 1},
      {0x02, 1, 0x15, "255.255.255.255", 0x41, 0x40000102, 5, 0x00, 0, 0, 0, 5},
      {0x03, 1, 0x0D, "198.18.0.13", 0x81, 0x40000103, 5, 0x00, 0, 0, 0, 4},
      {0x0A, 0, 0x01, "198.18.0.14", 0x00, 0, 1, 0x00, 0, 0, 0, 1},
      {0xA7, 0, 0x01, "", 0x00, 0, 1, 0x81, 15, 1, 8, 1},
      {0xA8, 0, 0x01, "", 0x00, 0, 1, 0x81, 0, 0, 0, 1},
      {0x04, 2, 0x12, "0.0.0.0", 0x00, 0x40000104, 5, 0x00, 0, 0, 0, 5},
      {0x05, 2, 0x42, "198.18.0.15", 0x00, 0x40000105, 5, 0x00, 0, 0, 0, 6},
  };
  ASSERT_EQ(DeviceCount, 10);
  for (const Expected& row : rows) {
    SCOPED_TRACE(MacName(row.mac, ""));
    const DeviceEntry* device = FindDevice(row.mac);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->storedState, row.storedState);
    EXPECT_EQ(device->foundBy, row.foundBy);
    EXPECT_STREQ(device->addressText, row.address);
    EXPECT_EQ(device->addressFlags, row.addressFlags);
    if (row.deviceId != 0) {
      EXPECT_EQ(device->deviceId, row.deviceId);
    }
    EXPECT_EQ(device->seenCount, row.seenCount);
    EXPECT_EQ(device->flags, row.flags);
    EXPECT_EQ(device->type, row.type);
    EXPECT_EQ(device->subtype, row.subtype);
    EXPECT_EQ(device->registration, row.registration);
    EXPECT_EQ(device->status, row.status);
    EXPECT_STREQ(device->texts.macText, MacName(row.mac, "").c_str());
  }
  // A hub whose bridge MAC is unknown names no device, not even one with an all-zero MAC.
  EXPECT_EQ(DeviceTable[6].flags, 0);

  // The known device keeps its history and names; its DNS name was its old address's.
  const DeviceEntry& known = *FindDevice(0x01);
  EXPECT_EQ(known.firstSeen, 700000000u);
  EXPECT_EQ(known.searchTime, 700000000u);
  EXPECT_EQ(known.lastSeen, kSearchTime);
  EXPECT_EQ(known.whiteListedAt, 710000000u);
  EXPECT_EQ(known.serviceBits, 0x80);
  EXPECT_EQ(known.statusCopies[0], 0);
  EXPECT_EQ(known.addressHostCopy, (198u << 24) | (18u << 16) | 11u);
  EXPECT_STREQ(known.dnsName, "");
  EXPECT_STREQ(known.texts.userText, "rack 3");
  EXPECT_STREQ(known.texts.vendorName, "Stored Vendor");
  EXPECT_STREQ(known.community, "private1");
  EXPECT_STREQ(known.osText, "Linux");

  // A stored device not seen keeps its hub and ports, and is seen at this search's time.
  const DeviceEntry& notSeen = *FindDevice(0x05);
  EXPECT_EQ(notSeen.switchNumber, 8);
  EXPECT_EQ(notSeen.portList[0], 4);
  EXPECT_EQ(notSeen.lastSeen, kSearchTime);
  EXPECT_EQ(notSeen.alive, 0);
}

TEST_F(StoredListMergeTest, NoStoredListLeavesTheTableButExcludesHubMacs) {
  AddHub(7, 0xA7, true);
  AddDevice(0x01, 21);
  AddDevice(0xA7, 0);
  StoredListMerge(kSearchTime);
  EXPECT_EQ(DeviceCount, 2);
  EXPECT_EQ(DeviceTable[0].storedState, kStoredNew);
  EXPECT_EQ(DeviceTable[1].flags, 0x81);
  EXPECT_EQ(DeviceTable[1].registration, kRegistrationHubMac);
}

// A MAC stored before its hub was registered (a router's, seen on a switch's port without an
// address) is no device to watch from the next search on: excluded, and the hub's network
// hardware, alive, when the hub answered. A MAC stored as a hub's that no registered hub's is any
// more (its hub was removed) is watched again, but only once every hub with an agent made its MAC
// known: until then it may be the MAC of a hub whose agent is silent. A hub registered without an
// agent has no MAC to make known.
TEST_F(StoredListMergeTest, AHubsOwnMacIsWatchedOnlyWhileNoRegisteredHubHasIt) {
  const struct {
    const char* name;
    bool storedAsHub;  // its record holds it as a registered hub's own MAC
    uint8_t hubMac;    // the bridge MAC hub 9 made known (0: none)
    bool hubAnswered;
    uint8_t flags, registration, type, alive;
  } cases[] = {
      {"stored as an alert device, its hub answered", false, 0x0B, true, 0x81, 8, 15, 1},
      {"stored as an alert device, its hub silent", false, 0x0B, false, 0x81, 0, 0, 0},
      {"stored as a hub's, now no hub's", true, 0x0C, true, 0x01, 0, 15, 0},
      {"stored as a hub's, a hub's MAC unknown", true, 0, true, 0x81, 8, 15, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    DeviceListRecord record = StoredRecord(0x0B, 0, 0x4000010B);
    if (c.storedAsHub) {
      record.flags = kDeviceExcluded | kDeviceClassified;
      record.registration = kRegistrationHubMac;
      record.type = kOsNetworkHardware;
      record.subtype = kNetworkHubMac;
    }
    WriteDeviceList({record});
    AddHub(7, 0xA7, true);
    AddHub(9, c.hubMac, c.hubAnswered);
    AddHub(12, 0, true).isVirtual = 1;
    AddDevice(0x0B, 0, false);
    StoredListMerge(kSearchTime);

    const DeviceEntry& device = *FindDevice(0x0B);
    EXPECT_EQ(device.flags, c.flags);
    EXPECT_EQ(device.registration, c.registration);
    EXPECT_EQ(device.type, c.type);
    EXPECT_EQ(device.alive, c.alive);
  }
}

TEST_F(StoredListMergeTest, OverflowedTableTakesNoStoredDevice) {
  WriteFixture();
  AddDevice(0x01, 21);
  DeviceEntry& cut = AddDevice(0x02, 22);  // beyond the capacity in the hub poll
  cut.deleted = 1;
  StoredListMerge(kSearchTime);
  EXPECT_EQ(DeviceCount, 2);
  EXPECT_EQ(DeviceTable[0].deviceId, 0x40000101u);
  EXPECT_EQ(DeviceTable[1].storedState, kStoredNew);  // a deleted entry takes nothing
}

TEST_F(StoredListMergeTest, FullTableTakesNoMoreThanItsCapacity) {
  WriteFixture();  // 01..05 stored; 04 and 05 are the ones not seen
  for (int i = 0; i < kDeviceTableCapacity - 1; ++i) {
    DeviceEntry& device = AddDevice(0x01, 0);
    device.mac[3] = static_cast<uint8_t>(i >> 8);
    device.mac[4] = static_cast<uint8_t>(i);
    device.mac[5] = 0xEE;
  }
  StoredListMerge(kSearchTime);
  ASSERT_EQ(DeviceCount, kDeviceTableCapacity);
  EXPECT_EQ(DeviceTable[kDeviceTableCapacity - 1].mac[5], 0x01);  // the first record not seen
}

// A stored list longer than the table, whose ids (given by earlier searches minutes apart) cover
// every id this search's numbering gives: each new device gets an id that no stored device holds,
// and no two devices of the table share one, while a known device keeps its stored id. A list in
// which someone stored the highest id there is leaves no id above it: the new ids are then the
// lowest free ones of the usual range.
TEST_F(StoredListMergeTest, NewDeviceIdsNeverRepeatAStoredOne) {
  constexpr uint32_t kFirstOfSearch = kSearchTime + kDeviceIdBase;
  const struct {
    const char* name;
    uint32_t lastStoredId;  // the id of the last of the 5,000 stored records
    uint32_t newIds[3];     // what the three new devices get
  } cases[] = {
      {"ids of earlier searches",
       kFirstOfSearch + 4999,
       {kFirstOfSearch + 5000, kFirstOfSearch + 5001, kFirstOfSearch + 5002}},
      {"the highest id held", 0xFFFFFFFF, {kDeviceIdBase, kDeviceIdBase + 1, kDeviceIdBase + 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceCount = 0;
    std::vector<DeviceListRecord> stored;
    std::set<uint32_t> storedIds;
    for (uint32_t i = 0; i < 5000; ++i) {
      DeviceListRecord record = StoredRecord(0, 0, i == 4999 ? c.lastStoredId : kFirstOfSearch + i);
      record.mac[3] = static_cast<uint8_t>(0x10 + (i >> 8));
      record.mac[4] = static_cast<uint8_t>(i);
      stored.push_back(record);
      storedIds.insert(record.deviceId);
    }
    WriteDeviceList(stored);
    // Three devices new to the list, numbered as the search numbers them, and one known device.
    for (uint8_t last : {0x41, 0x42, 0x43}) AddDevice(last, 0);
    DeviceEntry& known = AddDevice(0x44, 0);
    std::memcpy(known.mac, stored[10].mac, sizeof known.mac);
    ASSERT_EQ(DeviceTable[0].deviceId, kFirstOfSearch);

    StoredListMerge(kSearchTime);
    ASSERT_EQ(DeviceCount, kDeviceTableCapacity);
    EXPECT_EQ(known.deviceId, kFirstOfSearch + 10);
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(DeviceTable[static_cast<size_t>(d)].storedState, kStoredNew);
      EXPECT_EQ(DeviceTable[static_cast<size_t>(d)].deviceId, c.newIds[d]) << d;
      EXPECT_EQ(storedIds.count(c.newIds[d]), 0u);
    }
  }
}

TEST_F(StoredListMergeTest, MailSettingsGetTheAddressOfThisSearch) {
  WriteFixture();
  DeviceMailHeader header{};
  header.present = 1;
  header.deviceId = 0x40000101;
  std::strcpy(header.addressText, "198.18.0.11");
  std::memset(header.block1Sender, 'S', 20);
  const std::string tail = "$3,$title$9,$";
  WriteWholeFile(Devs(MacName(0x01, ".mail.srv")),
                 std::string(reinterpret_cast<const char*>(&header), sizeof header) + tail);
  AddDevice(0x01, 21);
  StoredListMerge(kSearchTime);

  const std::string after = ReadWholeFile(Devs(MacName(0x01, ".mail.srv")));
  std::string expected(reinterpret_cast<const char*>(&header), sizeof header);
  expected.replace(20, 16, std::string("198.18.0.21\0\0\0\0\0", 16));
  EXPECT_EQ(after, expected + tail);
}

}  // namespace
}  // namespace kestrin
