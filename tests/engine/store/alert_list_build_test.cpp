// The alert list of a search: the counters, the white list applied to this search's devices, the
// hubs with new devices, and the merge with the alert records stored earlier.

#include "engine/store/alert_list_build.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/alert_device_record.h"
#include "common/lib_error.h"
#include "common/list_states.h"
#include "common/os_class.h"
#include "common/record_file.h"
#include "common/stamp.h"
#include "common/white_list_path.h"
#include "engine/core/log.h"
#include "engine/core/search_counters.h"
#include "engine/store/alert_list_file.h"
#include "engine/store/device_classify.h"
#include "engine/store/device_fields.h"
#include "engine/store/device_list_write.h"
#include "engine/store/stored_list_merge.h"
#include "engine/store/white_list_load.h"
#include "platform/unique_fd.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/support/engine_config.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

class AlertListBuildTest : public testing::StoreTest {
 protected:
  void WriteAlerts(const std::vector<AlertRecord>& records) {
    std::string file;
    for (const AlertRecord& record : records) AlertRecordAppend(record.head, record.slots, file);
    WriteWholeFile(Project("alert_dev.List"), file);
  }

  static AlertRecord StoredAlert(uint8_t macLast, uint8_t octet, uint32_t deviceId) {
    AlertRecord record{};
    record.head = StoredRecord(macLast, octet, deviceId);
    return record;
  }

  // The only device of both lists, an alert device at .`octet`, whose name file and alert record
  // hold the DNS name `dnsName`.
  void StoreNamedAlert(uint8_t macLast, uint8_t octet, const char* dnsName) {
    WriteDeviceList({StoredRecord(macLast, octet, 0x40000200u + macLast)});
    DeviceNameRecord names{};
    FieldCopy(names.dnsName, dnsName);
    WriteNames(macLast, names);
    AlertRecord stored = StoredAlert(macLast, octet, 0x40000200u + macLast);
    stored.slots[kSlotDnsName] = dnsName;
    WriteAlerts({stored});
  }

  // The bytes of two stored alert records of the same length, of 02-..-21 and 02-..-22.
  static std::string TwoStoredAlerts() {
    std::string two;
    for (uint8_t last : {0x21, 0x22}) {
      const AlertRecord stored = StoredAlert(last, last, 0x40000200u + last);
      AlertRecordAppend(stored.head, stored.slots, two);
    }
    return two;
  }
};

TEST_F(AlertListBuildTest, CountsWhiteListsAndMarksHubs) {
  AddHub(7, 0xA7, true);
  AddHub(8, 0xA8, true);
  RegisterWhiteList(
      "1020000000001,3Sato\r\n"
      "2198.18.0.12\r\n"
      "1020000000009");  // the last line has no line end: not read
  const uint32_t before = StampNowSeconds();

  auto add = [this](uint8_t mac, uint8_t octet, uint8_t storedState, uint16_t hub) -> DeviceEntry& {
    DeviceEntry& device = AddDevice(mac, octet);
    device.storedState = storedState;
    device.switchNumber = hub;
    std::snprintf(device.dnsName, sizeof device.dnsName, "h%02x.lab", mac);
    return device;
  };
  add(0x01, 11, kStoredNew, 7);   // white-listed by its MAC, named Sato
  add(0x02, 12, kStoredSeen, 7);  // white-listed by its address
  add(0x03, 13, kStoredNew, 8);   // a new alert device on hub 8
  add(0x04, 0, kStoredSeen, 7);   // a known alert device without address
  add(0x05, 0, kStoredNew, 7);    // a new alert device on hub 7
  add(0x06, 16, kStoredNew, 7).flags = kDeviceExcluded;
  add(0x07, 17, kStoredNew, 7).deleted = 1;
  add(0x08, 18, kStoredSeen, 7).registration = kRegistrationRegular;
  add(0x09, 19, kStoredNew, 8);  // named only on the unended line
  AlertListBuild();

  EXPECT_EQ(SearchCounts.countedDevices, 7u);
  EXPECT_EQ(SearchCounts.newDevices, 4u);
  EXPECT_EQ(SearchCounts.knownDevices, 3u);
  EXPECT_EQ(SearchCounts.withoutAddress, 2u);
  EXPECT_EQ(SearchCounts.newlyWhiteListed, 2u);
  EXPECT_EQ(SearchCounts.alertDevices, 4u);
  EXPECT_EQ(SearchCounts.newAlertDevices, 3u);
  EXPECT_EQ(NewAlertSwitchList[0], 8u);
  EXPECT_EQ(NewAlertSwitchList[1], 7u);
  EXPECT_EQ(NewAlertSwitchList[2], 0u);
  EXPECT_EQ(SwitchTable[0].newDeviceSeen, 1);
  EXPECT_EQ(SwitchTable[1].newDeviceSeen, 1);

  const DeviceEntry& sato = *FindDevice(0x01);
  EXPECT_EQ(sato.registration, kRegistrationWhiteListed);
  EXPECT_GE(sato.whiteListedAt, before);
  EXPECT_STREQ(sato.texts.administratorName, "Sato");
  EXPECT_EQ(FindDevice(0x02)->registration, kRegistrationWhiteListed);
  EXPECT_EQ(FindDevice(0x08)->whiteListedAt, 0u);  // registered devices are not tried

  const std::vector<AlertRecord> alerts = ReadAlerts();
  ASSERT_EQ(alerts.size(), 4u);
  const uint8_t order[] = {0x03, 0x04, 0x05, 0x09};
  for (size_t i = 0; i < alerts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(alerts[i].head.mac[5], order[i]);
    EXPECT_EQ(alerts[i].head.registration, 0);
    EXPECT_EQ(alerts[i].head.alertFoundBy, kFoundByHub);
    EXPECT_EQ(alerts[i].head.mergeMark, 0);
    EXPECT_STREQ(alerts[i].head.firstSeenText, "2025/05/17 08:09:10");
  }
  EXPECT_EQ(alerts[0].head.firstStoredNow, 1);
  EXPECT_EQ(alerts[1].head.firstStoredNow, 0);
  EXPECT_EQ(alerts[0].slots[kSlotDnsName], "h03.lab");
  EXPECT_EQ(alerts[0].slots[kSlotOsText], "");
}

TEST_F(AlertListBuildTest, MergeWithStoredRecords) {
  AlertRecord seenQuietly = StoredAlert(0x21, 21, 0x40000201);
  seenQuietly.head.lastAlive = 790000000;
  seenQuietly.head.seenCount = 5;
  seenQuietly.head.whiteListedAt = 12345;
  seenQuietly.head.flags = kDeviceClassified;
  seenQuietly.head.type = kOsMac;
  seenQuietly.head.subtype = 2;
  seenQuietly.head.createdNow = 1;
  std::memset(seenQuietly.head.currentValues, 0xCC, 16);
  seenQuietly.slots[kSlotDnsName] = "old21.lab";
  seenQuietly.slots[kSlotVendor] = "Old Vendor";
  seenQuietly.slots[kSlotSystemDescription] = "Stored description";
  AlertRecord addressReused = StoredAlert(0x22, 22, 0x40000202);
  AlertRecord untouched = StoredAlert(0x24, 30, 0x40000203);
  untouched.slots[kSlotNetbiosName] = "PC24";
  AlertRecord nowRegular = StoredAlert(0x25, 31, 0x40000204);
  WriteAlerts({seenQuietly, addressReused, untouched, nowRegular});

  DeviceEntry& quiet = AddDevice(0x21, 0, false);  // stored, not seen, no address now
  quiet.storedState = kStoredNotSeen;
  quiet.foundBy = kFoundStoredNotSeen;
  quiet.deviceId = 0x40000201;
  quiet.seenCount = 9;
  std::strcpy(quiet.texts.vendorName, "New Vendor");
  AddDevice(0x23, 22);  // a new device at 0x22's stored address
  DeviceEntry& regular = AddDevice(0x25, 31);
  regular.deviceId = 0x40000204;
  regular.storedState = kStoredSeen;
  regular.registration = kRegistrationRegular;
  AlertListBuild();

  const std::vector<AlertRecord> alerts = ReadAlerts();
  ASSERT_EQ(alerts.size(), 4u);

  const AlertRecord& merged = alerts[0];
  EXPECT_EQ(merged.head.deviceId, 0x40000201u);
  EXPECT_EQ(merged.head.lastAlive, 790000000u);  // no sign of life now: the stored history
  EXPECT_EQ(merged.head.seenCount, 5u);
  EXPECT_EQ(merged.head.whiteListedAt, 12345u);
  EXPECT_STREQ(merged.head.addressText, "198.18.0.21");  // its stored address is free
  EXPECT_EQ(merged.head.addressHost, 0xC6120015u);
  EXPECT_EQ(merged.head.type, kOsMac);
  EXPECT_EQ(merged.head.subtype, 2);
  EXPECT_EQ(merged.head.createdNow, 0);
  EXPECT_EQ(merged.head.alertFoundBy, kFoundStoredNotSeen);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(merged.head.previousValues), 16),
            std::string(16, '\xCC'));
  EXPECT_EQ(merged.slots[kSlotDnsName], "old21.lab");
  EXPECT_EQ(merged.slots[kSlotVendor], "New Vendor");
  EXPECT_EQ(merged.slots[kSlotSystemDescription], "Stored description");

  const AlertRecord& reused = alerts[1];
  EXPECT_EQ(reused.head.deviceId, 0x40000202u);
  EXPECT_EQ(reused.head.status, kStatusAddressReused);
  EXPECT_STREQ(reused.head.addressText, "0.0.0.0");
  EXPECT_EQ(reused.head.addressNet, 0u);
  EXPECT_EQ(reused.head.addressChange, 1);

  EXPECT_EQ(alerts[2].head.deviceId, 0x40000203u);
  EXPECT_EQ(alerts[2].slots[kSlotNetbiosName], "PC24");
  EXPECT_STREQ(alerts[2].head.addressText, "198.18.0.30");

  EXPECT_EQ(alerts[3].head.mac[5], 0x23);  // this search's new alert device comes last
}

// A stranger new to the stored list whom this search's numbering gives the id of a stored alert
// device (an earlier search a few minutes before gave it out): the merge gives the stranger an id
// of its own, and the stored alert device keeps its record and its names.
TEST_F(AlertListBuildTest, AStrangerNeverTakesTheIdOfAStoredAlertDevice) {
  const uint32_t takenId = testing::kSearchTime + kDeviceIdBase;  // what table index 0 gets
  WriteDeviceList({StoredRecord(0x21, 21, takenId)});
  AlertRecord known = StoredAlert(0x21, 21, takenId);
  known.slots[kSlotDnsName] = "known.lab";
  WriteAlerts({known});
  DeviceEntry& stranger = AddDevice(0x23, 23);
  std::strcpy(stranger.dnsName, "stranger.lab");
  ASSERT_EQ(stranger.deviceId, takenId);

  StoredListMerge(testing::kSearchTime);
  EXPECT_NE(stranger.deviceId, takenId);
  AlertListBuild();
  const std::vector<AlertRecord> alerts = ReadAlerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].head.mac[5], 0x21);
  EXPECT_EQ(alerts[0].head.deviceId, takenId);
  EXPECT_EQ(alerts[0].slots[kSlotDnsName], "known.lab");
  EXPECT_EQ(alerts[1].head.mac[5], 0x23);
  EXPECT_EQ(alerts[1].head.deviceId, stranger.deviceId);
  EXPECT_EQ(alerts[1].slots[kSlotDnsName], "stranger.lab");
}

// Lists written before new ids were checked against the stored devices may hold two devices of
// one id: each stored record pairs with this search's record of the same device (its id and its
// MAC), whatever the order of the table, so no device takes another's record or names.
TEST_F(AlertListBuildTest, RecordsOfOneIdPairByTheirMac) {
  constexpr uint32_t kShared = 0x40000201;
  AlertRecord known = StoredAlert(0x21, 21, kShared);
  known.slots[kSlotDnsName] = "known.lab";
  AlertRecord older = StoredAlert(0x22, 22, kShared);
  older.slots[kSlotDnsName] = "older.lab";
  WriteAlerts({known, older});
  DeviceEntry& stranger = AddDevice(0x23, 23);  // first in the table
  stranger.deviceId = kShared;
  stranger.storedState = kStoredSeen;
  DeviceEntry& seen = AddDevice(0x21, 21);
  seen.deviceId = kShared;
  seen.storedState = kStoredSeen;
  AlertListBuild();

  const std::vector<AlertRecord> alerts = ReadAlerts();
  ASSERT_EQ(alerts.size(), 3u);
  EXPECT_EQ(alerts[0].head.mac[5], 0x21);
  EXPECT_EQ(alerts[0].slots[kSlotDnsName], "known.lab");
  EXPECT_EQ(alerts[0].head.lastAlive, testing::kSearchTime);  // merged with its own record
  EXPECT_EQ(alerts[1].head.mac[5], 0x22);
  EXPECT_EQ(alerts[1].slots[kSlotDnsName], "older.lab");
  EXPECT_EQ(alerts[2].head.mac[5], 0x23);
  EXPECT_EQ(alerts[2].slots[kSlotDnsName], "");
}

// A device_list.all at its bound, of devices that no new one may replace (each was seen since it
// was stored), leaves a new device out, so every search finds it new again and gives it a new id.
// Its alert record is found by its MAC: the alert list keeps one record of it, with this search's
// id and its stored names, and only the first search counts it as a new device and a new alert
// device, marks its hub and names the hub for the new-alert mail.
TEST_F(AlertListBuildTest, ADeviceAFullDeviceListLeavesOutKeepsOneAlertRecord) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  AddHub(7, 0xA7, true);
  std::vector<DeviceListRecord> full(kDeviceListMaxRecords);
  for (uint32_t i = 0; i < kDeviceListMaxRecords; ++i) {
    const uint8_t mac[8] = {0x02, 0x31, 0, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i), 0, 0};
    std::memcpy(full[i].mac, mac, sizeof mac);
    full[i].seenCount = 2;
    full[i].registration = kRegistrationRegular;
  }
  WriteDeviceList(full);
  full = {};
  WriteAlerts({StoredAlert(0x21, 21, 0x40000201)});

  for (uint32_t search = 1; search <= 2; ++search) {
    SCOPED_TRACE(search);
    SearchCountersReset();
    SwitchTable[0].newDeviceSeen = 0;
    DeviceCount = 0;
    DeviceEntry& device = AddDevice(0x42, 42);
    device.deviceId = 0x50000000 + search;  // the search gives it a new id every time
    if (search == 1) std::strcpy(device.dnsName, "h42.lab");
    AlertListBuild();
    DeviceListWrite();

    const bool first = search == 1;
    EXPECT_EQ(SearchCounts.newDevices, first ? 1u : 0u);
    EXPECT_EQ(SearchCounts.knownDevices, first ? 0u : 1u);
    EXPECT_EQ(SearchCounts.alertDevices, 1u);
    EXPECT_EQ(SearchCounts.newAlertDevices, first ? 1u : 0u);
    EXPECT_EQ(NewAlertSwitchList[0], first ? 7u : 0u);
    EXPECT_EQ(SwitchTable[0].newDeviceSeen, first ? 1 : 0);

    const std::vector<AlertRecord> alerts = ReadAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].head.mac[5], 0x21);
    const AlertRecord& left = alerts[1];
    EXPECT_EQ(left.head.mac[5], 0x42);
    EXPECT_EQ(left.head.deviceId, 0x50000000 + search);
    EXPECT_EQ(left.head.firstStoredNow, first ? 1 : 0);
    EXPECT_EQ(left.slots[kSlotDnsName], "h42.lab");
  }
  std::vector<DeviceListRecord> records;
  ASSERT_TRUE(DeviceListLoad(records));
  EXPECT_EQ(records.size(), size_t{kDeviceListMaxRecords});
  uint8_t left[8];
  testing::TestMac(left, 0x42);
  EXPECT_TRUE(std::none_of(records.begin(), records.end(), [&left](const DeviceListRecord& r) {
    return std::memcmp(r.mac, left, sizeof left) == 0;
  }));
  EngineLogForgetFolder();
}

// Lists written while every search added a record of such a device hold many records of its MAC,
// each of another id: the device takes the first (with its names), the others go, and the records
// of other devices stay. A device that device_list.all holds keeps the record of its id, at the
// place of its MAC's first record, and its other records go too.
TEST_F(AlertListBuildTest, RecordsPiledUpForADeviceWithoutARecordBecomeOne) {
  std::vector<AlertRecord> stored;
  for (uint32_t id : {0x50000001u, 0x50000002u, 0x50000003u}) {
    stored.push_back(StoredAlert(0x42, 42, id));
    stored.back().slots[kSlotDnsName] = "h42-" + std::to_string(id & 0xF) + ".lab";
  }
  stored.insert(stored.begin() + 1, StoredAlert(0x21, 21, 0x40000201));
  AlertRecord knownOld = StoredAlert(0x31, 31, 0x40000300);  // an id it no longer has
  AlertRecord knownOwn = StoredAlert(0x31, 31, 0x40000131);
  knownOwn.slots[kSlotDnsName] = "h31.lab";
  stored.push_back(knownOld);
  stored.push_back(knownOwn);
  WriteAlerts(stored);

  DeviceEntry& unlisted = AddDevice(0x42, 42);
  unlisted.deviceId = 0x50000009;
  DeviceEntry& known = AddDevice(0x31, 31);
  known.deviceId = 0x40000131;
  known.storedState = kStoredSeen;
  AlertListBuild();

  EXPECT_EQ(SearchCounts.newDevices, 0u);
  EXPECT_EQ(SearchCounts.newAlertDevices, 0u);
  const std::vector<AlertRecord> alerts = ReadAlerts();
  ASSERT_EQ(alerts.size(), 3u);
  EXPECT_EQ(alerts[0].head.mac[5], 0x42);
  EXPECT_EQ(alerts[0].head.deviceId, 0x50000009u);
  EXPECT_EQ(alerts[0].slots[kSlotDnsName], "h42-1.lab");
  EXPECT_EQ(alerts[1].head.mac[5], 0x21);
  EXPECT_EQ(alerts[2].head.mac[5], 0x31);
  EXPECT_EQ(alerts[2].head.deviceId, 0x40000131u);
  EXPECT_EQ(alerts[2].head.lastAlive, testing::kSearchTime);
  EXPECT_EQ(alerts[2].slots[kSlotDnsName], "h31.lab");
}

// The records that searches once added under new ids for devices that device_list.all holds now
// pile up however the device is met: seen by this search or not, each device keeps one record, the
// one of its id in the device list (with its names), where its first record stood. A device that
// only the alert list holds keeps its first.
TEST_F(AlertListBuildTest, EveryDeviceKeepsOneRecordSeenOrNot) {
  WriteDeviceList({StoredRecord(0x42, 42, 0x40000142), StoredRecord(0x43, 43, 0x40000143)});
  std::vector<AlertRecord> stored;
  for (const auto& [mac, id] : std::vector<std::pair<uint8_t, uint32_t>>{{0x42, 0x50000001},
                                                                         {0x43, 0x50000007},
                                                                         {0x42, 0x40000142},
                                                                         {0x21, 0x40000221},
                                                                         {0x43, 0x40000143},
                                                                         {0x42, 0x50000002},
                                                                         {0x51, 0x50000011},
                                                                         {0x51, 0x50000012}}) {
    stored.push_back(StoredAlert(mac, mac, id));
    stored.back().slots[kSlotDnsName] = "id-" + std::to_string(id & 0xFF) + ".lab";
  }
  WriteAlerts(stored);
  DeviceEntry& seen = AddDevice(0x42, 42);
  seen.deviceId = 0x40000142;
  seen.storedState = kStoredSeen;
  AlertListBuild();

  const std::vector<AlertRecord> alerts = ReadAlerts();
  ASSERT_EQ(alerts.size(), 4u);
  const struct {
    uint8_t mac;
    uint32_t id;
    uint32_t lastAlive;
  } expected[] = {{0x42, 0x40000142, testing::kSearchTime},
                  {0x43, 0x40000143, 790000000},
                  {0x21, 0x40000221, 790000000},
                  {0x51, 0x50000011, 790000000}};
  for (size_t i = 0; i < alerts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(alerts[i].head.mac[5], expected[i].mac);
    EXPECT_EQ(alerts[i].head.deviceId, expected[i].id);
    EXPECT_EQ(alerts[i].head.lastAlive, expected[i].lastAlive);
    EXPECT_EQ(alerts[i].slots[kSlotDnsName],
              "id-" + std::to_string(expected[i].id & 0xFF) + ".lab");
  }
}

// A DNS name belongs to an address: a device that moved to an address without a PTR record loses
// the old address's name, in its name file and its alert record; one that kept its address keeps
// its name, and one whose new address has a name takes that one.
TEST_F(AlertListBuildTest, ANewAddressWithoutANameClearsTheOldOne) {
  const struct {
    const char* name;
    uint8_t octet;
    const char* found;  // what the DNS phase found for the address
    const char* kept;
  } cases[] = {
      {"moved, no name", 28, "", ""},
      {"moved, named", 28, "h8-28.kw.lab", "h8-28.kw.lab"},
      {"stayed", 18, "", "h8-new.kw.lab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreNamedAlert(0x21, 18, "h8-new.kw.lab");
    SearchCountersReset();
    DeviceCount = 0;
    AddDevice(0x21, c.octet);
    StoredListMerge(testing::kSearchTime);
    if (c.found[0] != '\0') FieldCopy(DeviceTable[0].dnsName, c.found);
    AlertListBuild();
    DeviceListWrite();
    EXPECT_STREQ(ReadNames(0x21).dnsName, c.kept);
    const std::vector<AlertRecord> alerts = ReadAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].slots[kSlotDnsName], c.kept);
  }
}

// A host whose MAC changed: its new MAC holds the address (and answers for its DNS name), and the
// old MAC, still on the hub's table for a while or not seen at all, is left without an address.
// The old address's DNS name goes with the address, out of the old MAC's name file, alert record
// and table entry (whose names fill the hubs' linked-device files).
TEST_F(AlertListBuildTest, AnAddressAnotherDeviceTookTakesItsNameAlong) {
  const struct {
    const char* name;
    bool oldSeen;
  } cases[] = {{"the old MAC still on the hub", true}, {"the old MAC not seen", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreNamedAlert(0x21, 18, "h8.kw.lab");
    SearchCountersReset();
    DeviceCount = 0;
    AddDevice(0x22, 18);
    if (c.oldSeen) AddDevice(0x21, 0, false);
    StoredListMerge(testing::kSearchTime);
    FieldCopy(FindDevice(0x22)->dnsName, "h8.kw.lab");
    AlertListBuild();
    DeviceListWrite();

    EXPECT_STREQ(FindDevice(0x21)->dnsName, "");
    EXPECT_STREQ(ReadNames(0x21).dnsName, "");
    EXPECT_STREQ(ReadNames(0x22).dnsName, "h8.kw.lab");
    const std::vector<AlertRecord> alerts = ReadAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    for (const AlertRecord& alert : alerts) {
      SCOPED_TRACE(alert.head.mac[5]);
      const bool old = alert.head.mac[5] == 0x21;
      EXPECT_STREQ(alert.head.addressText,
                   old ? (c.oldSeen ? "255.255.255.255" : "0.0.0.0") : "198.18.0.18");
      EXPECT_EQ(alert.slots[kSlotDnsName], old ? "" : "h8.kw.lab");
    }
  }
}

// A router registered as a hub after a search stored its MAC (seen on a switch's port) as an alert
// device: from the next search on, its MAC is the hub's, at the hub's address, in the device list,
// and in no alert record, whether the alert list held it or only the device list did (a list
// written while the alert list could not be).
TEST_F(AlertListBuildTest, AHubsOwnMacStoredBeforeItsHubWasRegisteredLeavesTheAlertList) {
  for (const bool alertListHeldIt : {true, false}) {
    SCOPED_TRACE(alertListHeldIt ? "in both lists" : "in the device list only");
    SetUp();
    DeviceListRecord stored = StoredRecord(0x0B, 0, 0x4000010B);
    stored.seenCount = 1;
    WriteDeviceList({stored, StoredRecord(0x21, 21, 0x40000221)});
    WriteAlerts(alertListHeldIt ? std::vector<AlertRecord>{StoredAlert(0x0B, 0, 0x4000010B),
                                                           StoredAlert(0x21, 21, 0x40000221)}
                                : std::vector<AlertRecord>{StoredAlert(0x21, 21, 0x40000221)});
    AddHub(9, 0x0B, true);
    AddDevice(0x0B, 9, false);  // at the hub's address
    AddDevice(0x21, 21);
    StoredListMerge(testing::kSearchTime);
    DeviceClassify();
    AlertListBuild();
    DeviceListWrite();

    const std::vector<AlertRecord> alerts = ReadAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].head.mac[5], 0x21);
    EXPECT_EQ(SearchCounts.alertDevices, 1u);
    const std::vector<DeviceListRecord> listed = ReadDeviceList();
    ASSERT_EQ(listed.size(), 2u);
    const DeviceListRecord& hubMac = listed[0];  // .9 before .21
    EXPECT_EQ(hubMac.mac[5], 0x0B);
    EXPECT_EQ(hubMac.registration, kRegistrationHubMac);
    EXPECT_EQ(hubMac.flags, kDeviceExcluded | kDeviceClassified);
    EXPECT_EQ(hubMac.type, kOsNetworkHardware);
    EXPECT_STREQ(hubMac.addressText, "198.18.0.9");
    EXPECT_EQ(hubMac.status, kStatusAlive);
    EXPECT_EQ(hubMac.seenCount, 2u);
  }
}

TEST_F(AlertListBuildTest, SeenDeviceTakesThisSearchsValues) {
  AlertRecord stored = StoredAlert(0x21, 21, 0x40000201);
  stored.head.lastAlive = 790000000;
  stored.head.seenCount = 5;
  WriteAlerts({stored});
  DeviceEntry& seen = AddDevice(0x21, 41);
  seen.deviceId = 0x40000201;
  seen.storedState = kStoredSeen;
  seen.seenCount = 6;
  AlertListBuild();
  const std::vector<AlertRecord> alerts = ReadAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].head.lastAlive, testing::kSearchTime);
  EXPECT_EQ(alerts[0].head.seenCount, 6u);
  EXPECT_STREQ(alerts[0].head.addressText, "198.18.0.41");
}

// A stored alert device that a hub lists but that gives no sign of life (a quiet device behind a
// second hub): the alert list and device_list.all both keep its last-alive time and count as
// stored, and the times' texts follow them; its status is this search's "not alive" in both.
// Once it answers, both take this search's time and count.
TEST_F(AlertListBuildTest, AlertListAndDeviceListAgreeOnAQuietDevice) {
  constexpr uint32_t kFirst = 800783100;  // 2025/05/17 07:45:00
  DeviceListRecord record = StoredRecord(0x21, 21, 0x40000201);
  record.firstSeen = kFirst;
  record.lastAlive = kFirst;
  record.seenCount = 1;
  WriteDeviceList({record});
  AlertRecord stored = StoredAlert(0x21, 21, 0x40000201);
  stored.head = record;
  WriteAlerts({stored});

  for (const bool alive : {false, true}) {
    SCOPED_TRACE(alive ? "alive" : "quiet");
    DeviceCount = 0;
    DeviceEntry& device = AddDevice(0x21, 21, alive);  // listed by its hub in this search
    device.deviceId = 0x40000201;
    device.storedState = kStoredSeen;
    device.firstSeen = kFirst;
    device.seenCount = 2;  // the classification counted this search
    device.status = alive ? kStatusAlive : kStatusNotAlive;
    AlertListBuild();
    DeviceListWrite();

    const std::vector<AlertRecord> alerts = ReadAlerts();
    const std::vector<DeviceListRecord> devices = ReadDeviceList();
    ASSERT_EQ(alerts.size(), 1u);
    ASSERT_EQ(devices.size(), 1u);
    const uint32_t lastAlive = alive ? testing::kSearchTime : kFirst;
    const char* lastText = alive ? "2025/05/17 08:09:10" : "2025/05/17 07:45:00";
    const uint32_t count = alive ? 2 : 1;
    for (const DeviceListRecord* head : {&alerts[0].head, &devices[0]}) {
      EXPECT_EQ(head->status, alive ? kStatusAlive : kStatusNotAlive);
      EXPECT_EQ(head->seenCount, count);
      EXPECT_EQ(head->firstSeen, kFirst);
      EXPECT_EQ(head->lastAlive, lastAlive);
      EXPECT_STREQ(head->firstSeenText, "2025/05/17 07:45:00");
      EXPECT_STREQ(head->lastAliveText, lastText);
      EXPECT_STREQ(head->addressText, "198.18.0.21");
    }
  }
}

// A stored list with room for one more record: the stored alert devices stay, the first new one
// of the table is added, the others are left out and logged, and the list stays readable, so the
// next search keeps it rather than write its own devices alone in its place.
TEST_F(AlertListBuildTest, AFullListStaysReadableAndKeepsEveryStoredAlert) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  std::string one;
  // Mostly records of the longest form, so that fewer of them fill the list, then records of the
  // form the new devices take until there is room for exactly one more of them.
  AlertRecord stored = StoredAlert(0x21, 21, 0x40000201);
  std::string shortOne;
  ASSERT_TRUE(AlertRecordAppend(stored.head, stored.slots, shortOne));
  for (std::string& slot : stored.slots) slot.assign(kAlertSlotMax, 'x');
  std::string longOne;
  ASSERT_TRUE(AlertRecordAppend(stored.head, stored.slots, longOne));
  const size_t longCount = (kAlertListMaxBytes - shortOne.size()) / longOne.size();
  const size_t shortCount = (kAlertListMaxBytes - longCount * longOne.size()) / shortOne.size() - 1;
  const size_t storedCount = longCount + shortCount;
  // Each record of a device of its own: 02-21-<record number>.
  const auto append = [](std::string& file, const std::string& record, size_t i) {
    const size_t at = file.size() + offsetof(DeviceListRecord, mac);
    file += record;
    const uint8_t mac[6] = {0x02, 0x21, 0, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
    std::memcpy(file.data() + at, mac, sizeof mac);
  };
  std::string file;
  file.reserve(kAlertListMaxBytes);
  for (size_t i = 0; i < longCount; ++i) append(file, longOne, i);
  for (size_t i = longCount; i < storedCount; ++i) append(file, shortOne, i);
  WriteWholeFile(Project("alert_dev.List"), file);
  file = std::string();

  for (uint8_t last : {0x41, 0x42, 0x43}) AddDevice(last, last);
  const std::string leftOut =
      " alert_dev.List is full (67108864 bytes): 2 alert devices not stored, the first "
      "02-00-00-00-00-42";
  AlertListBuild();
  // Read back as the next search reads it.
  std::vector<AlertRecord> records;
  ASSERT_EQ(AlertListRead(records, kAlertListMinBytes), AlertListState::kRead);
  ASSERT_EQ(records.size(), storedCount + 1);
  EXPECT_EQ(records.front().head.mac[1], 0x21);
  EXPECT_EQ(records[storedCount - 1].head.mac[1], 0x21);
  EXPECT_EQ(records[storedCount - 1].head.mac[5], uint8_t(storedCount - 1));
  EXPECT_EQ(records.back().head.mac[5], 0x41);
  EXPECT_NE(ReadWholeFile(dir.File("Log/Holdvane.log")).find(leftOut), std::string::npos);
  EngineLogForgetFolder();
}

// A list the engine cannot read whole holds alert devices it could not read: a search leaves it
// as it is, byte for byte, and the log says why, while the search still counts its devices and says
// that the list was left alone. A rewrite from what was read would replace every stored alert
// device with this search's own.
TEST_F(AlertListBuildTest, AListThatCannotBeReadWholeIsLeftAlone) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  const std::string two = TwoStoredAlerts();
  const size_t first = two.size() / 2;
  const struct {
    const char* name;
    std::function<void()> make;
    const char* logged;
  } cases[] = {
      {"larger than the engine reads",
       [&] {
         WriteWholeFile(Project("alert_dev.List"), two);
         ASSERT_EQ(::truncate(Project("alert_dev.List").c_str(), off_t{kAlertListMaxBytes} + 1), 0);
       },
       "it holds 67108865 bytes, more than the engine reads (67108864)"},
      {"a record whose length is damaged",
       [&] {
         std::string damaged = two;
         damaged[first] = 0;
         damaged[first + 1] = 0;
         WriteWholeFile(Project("alert_dev.List"), damaged);
       },
       "its records end at byte "},
      {"a record whose length runs past the end though more records follow",
       [&] {
         std::string damaged = two + two;
         damaged[first] = '\xFF';
         damaged[first + 1] = '\x7F';
         WriteWholeFile(Project("alert_dev.List"), damaged);
       },
       "its records end at byte "},
      {"a link in its place",
       [&] {
         WriteWholeFile(dir.File("elsewhere"), two);
         ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), Project("alert_dev.List").c_str()), 0);
       },
       "it cannot be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(Project("alert_dev.List").c_str());
    c.make();
    struct stat before {};
    ASSERT_EQ(::lstat(Project("alert_dev.List").c_str(), &before), 0);
    const std::string bytes = ReadWholeFile(Project("alert_dev.List"));
    SearchCountersReset();
    DeviceCount = 0;
    AddDevice(0x41, 41);
    AlertListBuild();
    EXPECT_EQ(SearchCounts.newAlertDevices, 1u);
    EXPECT_EQ(SearchListStates, kListAlertRefused);
    struct stat after {};
    ASSERT_EQ(::lstat(Project("alert_dev.List").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), bytes);
    const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
    EXPECT_NE(log.find(std::string(" alert_dev.List is left as it is: ") + c.logged),
              std::string::npos)
        << log;
  }
  ::unlink(Project("alert_dev.List").c_str());
  EngineLogForgetFolder();
}

// A list whose last record is cut short (a write cut short, or a byte a member appended) holds
// whole records before it: they are kept, the file as it was is set aside beside the list under a
// name of its own that the log gives, and the search stores its alert devices as always. The list
// is whole for the next one, and every copy set aside stays as it was.
TEST_F(AlertListBuildTest, ARecordCutShortAtTheEndIsSetAsideAndTheWholeRecordsKept) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  const std::string two = TwoStoredAlerts();
  const struct {
    const char* name;
    std::string bytes;
    std::vector<uint8_t> kept;
  } cases[] = {
      {"one byte appended", two + "x", {0x21, 0x22}},
      {"a head cut short", two + two.substr(0, 200), {0x21, 0x22}},
      {"its last record cut short", two.substr(0, two.size() - 10), {0x21}},
      {"its only record cut short", two.substr(0, two.size() / 2 - 10), {}},
  };
  // A copy's name a member took stays theirs: the next free one is used.
  WriteWholeFile(Project("alert_dev.List.2.bad"), "member");
  const char* const copies[] = {"alert_dev.List.1.bad", "alert_dev.List.3.bad",
                                "alert_dev.List.4.bad", "alert_dev.List.5.bad"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    WriteWholeFile(Project("alert_dev.List"), c.bytes);
    SearchCountersReset();
    DeviceCount = 0;
    AddDevice(0x41, 41);
    AlertListBuild();

    EXPECT_EQ(ReadWholeFile(Project(copies[i])), c.bytes);
    std::vector<AlertRecord> records;
    ASSERT_EQ(AlertListRead(records, kAlertListMinBytes), AlertListState::kRead);
    std::vector<uint8_t> macs;
    for (const AlertRecord& record : records) macs.push_back(record.head.mac[5]);
    std::vector<uint8_t> expected = c.kept;
    expected.push_back(0x41);
    EXPECT_EQ(macs, expected);
    EXPECT_EQ(SearchListStates, 0u);
    const std::string whole = std::to_string(c.kept.size() * (two.size() / 2));
    const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
    EXPECT_NE(log.find(" alert_dev.List ended in a record cut short at byte " + whole + " of " +
                       std::to_string(c.bytes.size()) +
                       ": the file as it was is set aside beside it as " + copies[i] +
                       ", and its " + std::to_string(c.kept.size()) + " whole records are kept"),
              std::string::npos)
        << log;
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ReadWholeFile(Project(copies[i])), cases[i].bytes) << copies[i];
  }
  EXPECT_EQ(ReadWholeFile(Project("alert_dev.List.2.bad")), "member");
  EngineLogForgetFolder();
}

// The copies set aside are bounded: once eight are kept, or they hold 256 MiB with the next, a
// list cut short is left as it is, as a damaged one, and the log says what to remove. A list that
// cannot be rewritten with its whole records (another writer holds it) is told as such; its whole
// records are read all the same, and its copy is kept.
TEST_F(AlertListBuildTest, CopiesSetAsideAreBoundedAndAFailedRewriteIsTold) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  const std::string two = TwoStoredAlerts();
  const std::string cut = two + "x";
  const std::string cutAt = "it ends in a record cut short at byte " + std::to_string(two.size()) +
                            " of " + std::to_string(cut.size()) +
                            ", and there is no room to set it aside as it is: ";
  const auto copy = [this](int n) {
    return Project("alert_dev.List." + std::to_string(n) + ".bad");
  };
  const struct {
    const char* name;
    std::function<void()> make;
    std::string logged;
  } bounds[] = {
      {"eight copies kept",
       [&] {
         for (int n = 1; n <= 8; ++n) WriteWholeFile(copy(n), "kept");
       },
       cutAt + "8 copies are kept already (remove those no longer needed)"},
      {"the copies' bytes",
       [&] {
         WriteWholeFile(copy(3), "kept");
         ASSERT_EQ(::truncate(copy(3).c_str(), off_t{256} << 20), 0);
       },
       cutAt + "the 1 copies kept already hold 256 MiB of the 256 MiB they may (remove those no "
               "longer needed)"},
  };
  for (const auto& b : bounds) {
    SCOPED_TRACE(b.name);
    for (int n = 1; n <= 8; ++n) ::unlink(copy(n).c_str());
    b.make();
    WriteWholeFile(Project("alert_dev.List"), cut);
    SearchCountersReset();
    DeviceCount = 0;
    AddDevice(0x41, 41);
    AlertListBuild();
    EXPECT_EQ(SearchListStates, kListAlertRefused);
    EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), cut);
    EXPECT_FALSE(FileExists(copy(9)));
    const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
    EXPECT_NE(log.find(" alert_dev.List is left as it is: " + b.logged), std::string::npos) << log;
  }
  for (int n = 1; n <= 8; ++n) ::unlink(copy(n).c_str());

  WriteWholeFile(Project("alert_dev.List"), cut);
  // Another writer holds the list: its rewrite fails once the open's tries are spent.
  const platform::UniqueFd held(::open(Project("alert_dev.List").c_str(), O_RDONLY));
  ASSERT_TRUE(held);
  ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
  SetFileRetrySleep([](uint32_t) {});
  std::vector<AlertRecord> records;
  EXPECT_EQ(AlertListRead(records, kAlertListMinBytes), AlertListState::kRead);
  SetFileRetrySleep(nullptr);
  EXPECT_EQ(records.size(), 2u);
  EXPECT_EQ(ReadWholeFile(copy(1)), cut);
  EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), cut);
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(" alert_dev.List ends in a record cut short at byte " +
                     std::to_string(two.size()) + " of " + std::to_string(cut.size()) +
                     ": the file as it was is set aside beside it as alert_dev.List.1.bad, but the "
                     "list could not be rewritten with its 2 whole records and is left as it is "
                     "(they are read)"),
            std::string::npos)
      << log;
  EngineLogForgetFolder();
}

// Alert devices that searches stored in device_list.all while the alert list was left as it was
// come into it at the first search that can write it again, though that search did not see them,
// with the names their name files hold. Registered and excluded devices of the list do not.
TEST_F(AlertListBuildTest, DevicesStoredWhileTheListWasLeftAloneComeBackOnceItIsMended) {
  const std::string two = TwoStoredAlerts();
  std::string damaged = two;
  damaged[two.size() / 2] = 0;
  damaged[two.size() / 2 + 1] = 0;
  WriteWholeFile(Project("alert_dev.List"), damaged);
  DeviceListRecord regular = StoredRecord(0x61, 61, 0x40000161);
  regular.registration = kRegistrationRegular;
  DeviceListRecord hub = StoredRecord(0x62, 62, 0x40000162);
  hub.registration = kRegistrationHubMac;
  hub.flags = kDeviceExcluded;
  WriteDeviceList({regular, hub});

  DeviceEntry& meanwhile = AddDevice(0x41, 41);
  std::strcpy(meanwhile.dnsName, "h41.lab");
  AlertListBuild();
  DeviceListWrite();
  EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), damaged);
  EXPECT_EQ(SearchListStates, kListAlertRefused);
  ASSERT_EQ(ReadDeviceList().size(), 3u);

  WriteWholeFile(Project("alert_dev.List"), two);  // mended
  SearchCountersReset();
  DeviceCount = 0;
  AddDevice(0x51, 51);
  AlertListBuild();
  const std::vector<AlertRecord> alerts = ReadAlerts();
  ASSERT_EQ(alerts.size(), 4u);
  EXPECT_EQ(alerts[0].head.mac[5], 0x21);
  EXPECT_EQ(alerts[1].head.mac[5], 0x22);
  EXPECT_EQ(alerts[2].head.mac[5], 0x51);
  EXPECT_EQ(alerts[3].head.mac[5], 0x41);
  EXPECT_EQ(alerts[3].head.deviceId, meanwhile.deviceId);
  EXPECT_EQ(alerts[3].slots[kSlotDnsName], "h41.lab");
  EXPECT_EQ(SearchListStates, 0u);
}

// A list at its bound, filled by a flood of made-up MACs that were seen once and never since, takes
// a new device that answered (it has an address) in place of the oldest of them; a new device that
// did not answer finds no room, and a stored device that answered once keeps its record however old
// it is. A device given up leaves the device list too, with its files: one choice for both lists,
// so that none keeps its alert record without its name file or the reverse. The oldest flood, which
// the device list holds as seen twice, is not given up. The search says the list is full.
TEST_F(AlertListBuildTest, AFullListMakesRoomForANewDeviceThatAnswered) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  AlertRecord old = StoredAlert(0x21, 21, 0x40000221);
  old.head.firstSeen = old.head.lastAlive = 600000000;
  old.head.seenCount = 1;
  std::string file;
  ASSERT_TRUE(AlertRecordAppend(old.head, old.slots, file));
  const auto flood = [](uint32_t i) {
    AlertRecord record{};
    record.head = FloodRecord(i);
    return record;
  };
  std::string one;
  ASSERT_TRUE(AlertRecordAppend(flood(0).head, flood(0).slots, one));
  const uint32_t floods = static_cast<uint32_t>((kAlertListMaxBytes - file.size()) / one.size());
  file.reserve(kAlertListMaxBytes);
  for (uint32_t i = floods; i-- > 0;) {  // the newest first: the oldest is last in the file
    ASSERT_TRUE(AlertRecordAppend(flood(i).head, flood(i).slots, file));
  }
  ASSERT_TRUE(AlertListAtBound(file.size()));
  WriteWholeFile(Project("alert_dev.List"), file);
  file = std::string();
  DeviceListRecord seenTwice = FloodRecord(0);
  seenTwice.seenCount = 2;
  WriteDeviceList({seenTwice, FloodRecord(1)});
  for (const uint32_t i : {0u, 1u}) {
    const std::string base = MacText(FloodRecord(i).mac);
    WriteWholeFile(Devs(base + ".name.dev"), std::string(600, '\0'));
    WriteWholeFile(Devs(base + ".sys.res"), std::string(552, '\0'));
  }

  AddDevice(0x41, 41);                  // answered: it has an address
  AddDevice(0x42, 0, /*alive=*/false);  // silent, as the flood
  AlertListBuild();
  DeviceListWrite();
  EXPECT_EQ(SearchCounts.newAlertDevices, 2u);
  EXPECT_EQ(SearchListStates, kListAlertFull);
  std::vector<AlertRecord> records;
  ASSERT_EQ(AlertListRead(records, kAlertListMinBytes), AlertListState::kRead);
  ASSERT_EQ(records.size(), size_t{floods} + 1);
  EXPECT_EQ(records.front().head.mac[5], 0x21);
  EXPECT_EQ(records[records.size() - 3].head.deviceId, 0x48000002u);  // the flood 1 is gone
  EXPECT_EQ(records[records.size() - 2].head.deviceId, 0x48000000u);
  EXPECT_EQ(records.back().head.mac[5], 0x41);
  std::vector<uint8_t> listed;  // the last byte of each MAC
  for (const DeviceListRecord& record : ReadDeviceList()) listed.push_back(record.mac[5]);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<uint8_t>{0x00, 0x41, 0x42}));
  for (const uint32_t i : {0u, 1u}) {
    const std::string base = MacText(FloodRecord(i).mac);
    EXPECT_EQ(FileExists(Devs(base + ".name.dev")), i == 0) << base;
    EXPECT_EQ(FileExists(Devs(base + ".sys.res")), i == 0) << base;
  }
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(" device_list.all or alert_dev.List is full: 1 devices seen once and silent "
                     "since give their places in both lists and their files to new devices that "
                     "answered, the oldest 02-66-00-00-00-01"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" alert_dev.List is full (67108864 bytes): 1 alert devices not stored, the "
                     "first 02-00-00-00-00-42"),
            std::string::npos)
      << log;
  EngineLogForgetFolder();
}

// Lists of 4 GiB or more whose low 32 bits of size are those of a short file (sparse here): each
// reader refuses them as larger than it reads, so a search leaves the alert list and the device
// list as they are and logs why, and the white list is told as unreadable. A 32-bit size took
// each for a list too short to hold a record: the search wrote its own devices over the two
// lists, and no device was white-listed, without a word.
TEST_F(AlertListBuildTest, ListsOf4GiBOrMoreNeverLookShort) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  constexpr off_t kHuge = (off_t{1} << 32) + 100;
  for (const std::string& path :
       {Project("alert_dev.List"), Install("device_list.all"), dir.File("white.txt")}) {
    WriteWholeFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), kHuge), 0);
  }
  ASSERT_EQ(WhiteListPathWrite(PathArg(Install("white.list")), dir.File("white.txt"), nullptr), 0);

  AddDevice(0x41, 41);
  WhiteListFault fault;
  EXPECT_EQ(WhiteListText(&fault), "");
  EXPECT_EQ(fault.code, kLibBadArgument);
  AlertListBuild();
  DeviceListWrite();
  EXPECT_EQ(SearchCounts.newAlertDevices, 1u);
  for (const std::string& path : {Project("alert_dev.List"), Install("device_list.all")}) {
    SCOPED_TRACE(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kHuge);
  }
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(" alert_dev.List is left as it is: it holds 4 GiB or more, more than the "
                     "engine reads (67108864)"),
            std::string::npos)
      << log;
  EngineLogForgetFolder();
}

TEST_F(AlertListBuildTest, NoAlertLeftDeletesTheFile) {
  WriteAlerts({StoredAlert(0x21, 21, 0x40000201)});
  RegisterWhiteList("1020000000021\r\n");
  DeviceEntry& device = AddDevice(0x21, 21);
  device.deviceId = 0x40000201;
  device.storedState = kStoredSeen;
  AlertListBuild();
  EXPECT_EQ(device.registration, kRegistrationWhiteListed);
  EXPECT_FALSE(FileExists(Project("alert_dev.List")));
}

TEST_F(AlertListBuildTest, WhiteListOfTenBytesOrLessIsNotUsed) {
  struct Case {
    const char* text;
    uint32_t alerts;
  };
  const Case cases[] = {{"21.2.3.4\r\n", 1}, {"21.2.3.4\r\n\n", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SearchCountersReset();
    DeviceCount = 0;
    RegisterWhiteList(c.text);
    DeviceEntry& device = AddDevice(0x21, 21);
    std::strcpy(device.addressText, "1.2.3.4");  // a text to match; nothing is sent to it
    AlertListBuild();
    EXPECT_EQ(SearchCounts.alertDevices, c.alerts);
  }
}

}  // namespace
}  // namespace kestrin
