// The device files at the end of a search: device_list.all, the ".name.dev" files and the names
// in the hubs' LINK files. Expected bytes are written from the record layouts, offset by offset.

#include "engine/store/device_list_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_open.h"
#include "common/link_record.h"
#include "common/list_states.h"
#include "common/os_class.h"
#include "common/record_file.h"
#include "engine/core/data_writes.h"
#include "engine/core/log.h"
#include "engine/core/search_counters.h"
#include "engine/store/alert_list_build.h"
#include "engine/store/device_fields.h"
#include "engine/store/switch_link_names.h"
#include "platform/unique_fd.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/support/engine_config.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::kSearchTime;
using testing::MacName;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// Little-endian puts into an expected image.
void Put8(std::string& image, size_t at, uint8_t value) { image[at] = static_cast<char>(value); }
void Put16(std::string& image, size_t at, uint16_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>(value >> 8);
}
void Put32(std::string& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutText(std::string& image, size_t at, const std::string& text) {
  image.replace(at, text.size(), text);
}

class DeviceListWriteTest : public testing::StoreTest {
 protected:
  // A new Linux host at 198.18.0.33 with every field the record takes set to a value of its own.
  DeviceEntry& AddNewHost() {
    DeviceEntry& device = AddDevice(0x21, 33);
    device.status = 1;
    device.addressFlags = kAddressFromList;  // not kept in a new record
    device.descriptionSource = 1;
    device.type = kOsUnix;
    device.subtype = 4;
    device.role = 1;
    device.hostResourceBytes[0] = 2;
    device.hostResourceBytes[1] = 3;
    device.selectionMarks[kSelectClientReport] = 1;
    device.selectionMarks[kSelectHostAnswered] = 1;  // not kept in a new record
    device.probeResults[kProbeIcmp] = 1;
    device.probeResults[kProbeNetbios] = 2;
    device.probeResults[kProbeSnmp] = 1;
    device.serviceBits = 0x82;
    device.serviceBits2 = 0x01;
    for (int i = 0; i < 16; ++i) device.valueBlock[i] = static_cast<uint8_t>(0x11 + i);
    device.diskTotal = 0x1000;
    device.diskUsed = 0x800;
    std::strcpy(device.dnsName, "h21.lab");
    std::strcpy(device.netbiosName, "H21");
    std::strcpy(device.workgroup, "LAB");
    std::strcpy(device.osText, "Linux");
    std::strcpy(device.texts.vendorName, "Lab Maker");
    std::strcpy(device.texts.systemDescription, "Linux h21 6.1");
    return device;
  }
};

TEST_F(DeviceListWriteTest, NewDeviceRecordAndNameFileBytes) {
  AddNewHost();
  DeviceListWrite();

  std::string record(340, '\0');
  Put8(record, 3, 1);             // first stored by this search
  Put8(record, 8, 1);             // status
  Put8(record, 11, 1);            // created by this search
  Put32(record, 16, 800784550);   // registration time
  Put32(record, 20, 0x6FBB00A6);  // device id: search time + index 0 + 0x40000000
  Put32(record, 24, 800784550);   // first seen
  Put32(record, 28, 800784550);   // last alive
  Put32(record, 36, 1);           // count
  Put16(record, 40, 1);           // group id
  Put16(record, 42, 7);           // switch number
  Put32(record, 44, 0xC6120002);  // switch key
  PutText(record, 48, std::string("\xC6\x12\x00\x21", 4));  // address, network order
  Put32(record, 52, 0xC6120021);                            // address, host order
  Put32(record, 56, 0xC6120021);                            // as last taken
  Put8(record, 62, 1);                                      // description source
  Put8(record, 63, 1);                                      // port count
  Put8(record, 64, 10);                                     // UNIX
  Put8(record, 65, 4);                                      // Linux
  Put8(record, 66, 1);                                      // workstation
  Put8(record, 68, 2);                                      // host-resource bytes
  Put8(record, 69, 3);
  Put16(record, 70, 3);  // port list
  for (size_t at = 72; at < 80; at += 2) Put16(record, at, 0xFFFF);
  Put8(record, 83, 1);     // client reports
  Put8(record, 84, 1);     // ICMP answered
  Put8(record, 85, 2);     // NetBIOS no answer
  Put8(record, 87, 1);     // SNMP answered
  Put8(record, 88, 0x82);  // DHCP, HTTP
  Put8(record, 89, 0x01);  // Telnet
  Put8(record, 91, 1);     // hub count
  Put16(record, 92, 7);    // switch-number list
  for (int i = 0; i < 16; ++i) Put8(record, 144 + i, static_cast<uint8_t>(0x11 + i));
  PutText(record, 176, std::string("\x02\x00\x00\x00\x00\x21", 6));
  PutText(record, 184, "198.18.0.33");
  Put32(record, 216, 0x1000);
  Put32(record, 220, 0x800);
  PutText(record, 256, "2025/05/17 08:09:10");
  PutText(record, 276, "2025/05/17 08:09:10");
  EXPECT_EQ(ReadWholeFile(Install("device_list.all")), record);

  std::string names(600, '\0');
  Put8(names, 5, 9);  // no server information
  PutText(names, 176, "DHCP,Telnet,Http");
  PutText(names, 264, "h21.lab");
  PutText(names, 312, "H21");
  PutText(names, 328, "LAB");
  PutText(names, 368, "Linux");
  PutText(names, 400, "Lab Maker");
  PutText(names, 520, "Linux h21 6.1");
  EXPECT_EQ(ReadWholeFile(Devs(MacName(0x21, ".name.dev"))), names);
}

TEST_F(DeviceListWriteTest, StoredRecordsAreUpdatedKeptAndSortedByAddress) {
  DeviceListRecord notAlive = StoredRecord(0x31, 50, 0x40000131);
  notAlive.firstStoredNow = 1;  // from the search before
  std::memset(notAlive.currentValues, 0xAA, sizeof notAlive.currentValues);
  DeviceListRecord excluded = StoredRecord(0x32, 40, 0x40000132);
  excluded.firstStoredNow = 1;
  DeviceListRecord alive = StoredRecord(0x33, 10, 0x40000133);
  WriteDeviceList({notAlive, excluded, alive});

  DeviceEntry& a = AddDevice(0x31, 5, false);  // known, not alive now, at a new address
  a.storedState = kStoredSeen;
  a.searchTime = 700000000;
  a.deviceId = 0x40000131;
  a.seenCount = 7;
  a.status = kStatusNotAlive;
  a.probeResults[kProbeIcmp] = 2;
  a.selectionMarks[kSelectHostAnswered] = 1;
  std::memset(a.valueBlock, 0xBB, sizeof a.valueBlock);
  // A registered hub's own MAC, stored before its hub was registered.
  DeviceEntry& b = AddDevice(0x32, 41);
  b.storedState = kStoredSeen;
  b.deviceId = 0x40000132;
  b.flags = kDeviceExcluded | kDeviceClassified;
  b.type = kOsNetworkHardware;
  b.subtype = kNetworkHubMac;
  b.registration = kRegistrationHubMac;
  DeviceEntry& c = AddDevice(0x33, 10);
  c.storedState = kStoredSeen;
  c.seenCount = 9;
  AddDevice(0x34, 20);
  AddDevice(0x35, 30).flags = kDeviceExcluded;  // another hub's own MAC, never stored
  DeviceListWrite();

  const std::vector<DeviceListRecord> records = ReadDeviceList();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].mac[5], 0x31);  // 198.18.0.5
  EXPECT_EQ(records[1].mac[5], 0x33);  // .10
  EXPECT_EQ(records[2].mac[5], 0x34);  // .20
  EXPECT_EQ(records[3].mac[5], 0x32);  // .41: the hub's MAC, at the hub's address

  const DeviceListRecord& updated = records[0];
  EXPECT_EQ(updated.firstStoredNow, 0);
  EXPECT_EQ(updated.status, kStatusNotAlive);
  EXPECT_EQ(updated.probeResults[kProbeIcmp], 2);
  EXPECT_EQ(updated.lastAlive, 790000000u);  // not alive now: kept
  EXPECT_EQ(updated.seenCount, 5u);
  EXPECT_EQ(updated.firstSeen, 700000000u);
  EXPECT_EQ(updated.addressHost, 0xC6120005u);
  EXPECT_EQ(updated.hostResourcesAnswered, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(updated.previousValues), 16),
            std::string(16, '\xAA'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(updated.currentValues), 16),
            std::string(16, '\xBB'));
  EXPECT_STREQ(updated.firstSeenText, "2022/03/07 20:26:40");
  EXPECT_STREQ(updated.lastAliveText, "2025/01/12 12:26:40");

  EXPECT_EQ(records[1].lastAlive, kSearchTime);
  EXPECT_EQ(records[1].seenCount, 9u);
  EXPECT_STREQ(records[1].lastAliveText, "2025/05/17 08:09:10");
  EXPECT_EQ(records[2].firstStoredNow, 1);

  // The record of the hub's MAC follows it (flags at 9, registration at 10, type and sub-type at
  // 64 and 65, the address at 48), so that it is no alert device without an address any more;
  // the MAC never stored gets no record and no name file.
  const DeviceListRecord& hubMac = records[3];
  EXPECT_EQ(hubMac.flags, kDeviceExcluded | kDeviceClassified);
  EXPECT_EQ(hubMac.registration, kRegistrationHubMac);
  EXPECT_EQ(hubMac.type, kOsNetworkHardware);
  EXPECT_EQ(hubMac.subtype, kNetworkHubMac);
  EXPECT_EQ(hubMac.addressHost, 0xC6120029u);
  EXPECT_EQ(hubMac.deviceId, excluded.deviceId);
  EXPECT_EQ(hubMac.firstStoredNow, 0);
  EXPECT_TRUE(FileExists(Devs(MacName(0x32, ".name.dev"))));
  EXPECT_FALSE(FileExists(Devs(MacName(0x35, ".name.dev"))));
}

// A list one record short of what the engine reads back: the stored devices keep their records,
// the first new device of the table takes the last place, and the others, which did not answer, are
// left out and logged, so that the list stays readable for the next search, which finds it the
// same way. A device left out gets no name file: nothing would ever expire it.
TEST_F(DeviceListWriteTest, AFullListStaysReadableAndKeepsEveryStoredDevice) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  const DeviceListRecord stored = StoredRecord(0x31, 50, 0x40000131);
  WriteDeviceList({stored});
  // The other stored records are zero-filled, as a sparse file gives them.
  ASSERT_EQ(::truncate(Install("device_list.all").c_str(),
                       off_t{kDeviceListMaxRecords - 1} * kDeviceListRecordBytes),
            0);

  DeviceEntry& known = AddDevice(0x31, 50);
  known.storedState = kStoredSeen;
  known.deviceId = 0x40000131;
  known.seenCount = 6;
  AddDevice(0x41, 0x41);
  for (uint8_t last : {0x42, 0x43}) AddDevice(last, 0, /*alive=*/false);

  const auto count = [](const std::vector<DeviceListRecord>& records, uint8_t macLast) {
    return std::count_if(records.begin(), records.end(), [macLast](const DeviceListRecord& r) {
      return r.mac[0] == 0x02 && r.mac[5] == macLast;
    });
  };
  const std::string leftOut =
      " device_list.all is full (200000 devices): 2 new devices of this search not stored, the "
      "first 02-00-00-00-00-42; deleting old history makes room";
  for (size_t search = 1; search <= 2; ++search) {
    SCOPED_TRACE(search);
    DeviceListWrite();
    std::vector<DeviceListRecord> records;
    ASSERT_TRUE(DeviceListLoad(records));
    ASSERT_EQ(records.size(), size_t{kDeviceListMaxRecords});
    EXPECT_EQ(count(records, 0x31), 1);
    EXPECT_EQ(count(records, 0x41), 1);
    EXPECT_EQ(count(records, 0x42), 0);
    EXPECT_EQ(count(records, 0x43), 0);
    const auto updated = std::find_if(records.begin(), records.end(), [](const auto& r) {
      return r.mac[0] == 0x02 && r.mac[5] == 0x31;
    });
    ASSERT_NE(updated, records.end());
    EXPECT_EQ(updated->seenCount, 6u);
    EXPECT_EQ(updated->firstSeen, stored.firstSeen);

    const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
    size_t lines = 0;
    for (size_t at = 0; (at = log.find(leftOut, at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, search);
    EXPECT_TRUE(FileExists(Devs(MacName(0x31, ".name.dev"))));
    EXPECT_TRUE(FileExists(Devs(MacName(0x41, ".name.dev"))));
    EXPECT_FALSE(FileExists(Devs(MacName(0x42, ".name.dev"))));
    EXPECT_FALSE(FileExists(Devs(MacName(0x43, ".name.dev"))));
  }
  EngineLogForgetFolder();
}

// A list at its bound, filled by a flood of made-up MACs seen once and never since: a new device
// that answered takes the record of the oldest of them, which the alert list gives up too, and
// whose files go with it; a new device that did not answer finds no room. A stored device that
// answered once, or that a search saw since, keeps its record however old it is, and so does one
// this search saw: every record of its MAC (two here, the second the oldest flood), with its files.
// The search says the list is full.
TEST_F(DeviceListWriteTest, AFullListGivesTheOldestSilentRecordToANewDeviceThatAnswered) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  std::vector<DeviceListRecord> records(kDeviceListMaxRecords);
  for (uint32_t i = 0; i < kDeviceListMaxRecords; ++i) {
    records[i] = FloodRecord(i);
    records[i].registration = kRegistrationRegular;  // no alert records to bring back
  }
  records[0] = StoredRecord(0x21, 21, 0x40000221);  // answered once
  records[0].firstSeen = records[0].lastAlive = 600000000;
  records[0].seenCount = 1;
  records[1].seenCount = 3;  // seen since; 2 is seen by this search, without an answer
  std::memcpy(records[3].mac, records[2].mac, 6);  // a second record of 2, older than 4
  records[3].firstSeen = records[3].lastAlive = 600000001;
  // The oldest flood left is an alert device: the alert list gives it up with the device list.
  records[4].registration = kRegistrationAlert;
  std::string alerts;
  ASSERT_TRUE(AlertRecordAppend(records[4], AlertSlots{}, alerts));
  WriteWholeFile(Project("alert_dev.List"), alerts);
  WriteDeviceList(records);
  records = {};
  for (const char* base : {"02-66-00-00-00-02", "02-66-00-00-00-04"}) {
    WriteWholeFile(Devs(std::string(base) + ".name.dev"), std::string(600, '\0'));
    WriteWholeFile(Devs(std::string(base) + ".sys.res"), std::string(552, '\0'));
  }

  DeviceEntry& seen = AddDevice(0x31, 0, /*alive=*/false);
  std::memcpy(seen.mac, "\x02\x66\x00\x00\x00\x02", 6);
  seen.storedState = kStoredSeen;
  AddDevice(0x41, 41);
  AddDevice(0x42, 0, /*alive=*/false);
  SearchListStates = 0;
  AlertListBuild();
  DeviceListWrite();

  std::vector<DeviceListRecord> written;
  ASSERT_TRUE(DeviceListLoad(written));
  ASSERT_EQ(written.size(), size_t{kDeviceListMaxRecords});
  const auto holds = [&written](const uint8_t* mac) {
    return std::count_if(written.begin(), written.end(), [mac](const DeviceListRecord& r) {
      return std::memcmp(r.mac, mac, 6) == 0;
    });
  };
  uint8_t mac[8];
  testing::TestMac(mac, 0x41);
  EXPECT_EQ(holds(mac), 1);
  testing::TestMac(mac, 0x42);
  EXPECT_EQ(holds(mac), 0);
  testing::TestMac(mac, 0x21);
  EXPECT_EQ(holds(mac), 1);
  for (const auto& [last, kept] : {std::pair{1, 1}, {2, 2}, {4, 0}, {5, 1}}) {
    SCOPED_TRACE(last);
    const uint8_t flood[6] = {0x02, 0x66, 0, 0, 0, uint8_t(last)};
    EXPECT_EQ(holds(flood), kept);
  }
  for (const char* base : {"02-66-00-00-00-02", "02-66-00-00-00-04"}) {
    const bool kept = std::string(base).ends_with("02");
    EXPECT_EQ(FileExists(Devs(std::string(base) + ".name.dev")), kept) << base;
    EXPECT_EQ(FileExists(Devs(std::string(base) + ".sys.res")), kept) << base;
  }
  EXPECT_TRUE(FileExists(Devs(MacName(0x41, ".name.dev"))));
  EXPECT_FALSE(FileExists(Devs(MacName(0x42, ".name.dev"))));
  // The seen device and the new ones are alert devices, and so is the one that answered once.
  std::vector<uint8_t> alerted;
  for (const AlertRecord& record : ReadAlerts()) alerted.push_back(record.head.mac[5]);
  EXPECT_EQ(alerted, (std::vector<uint8_t>{0x02, 0x41, 0x42, 0x21}));
  EXPECT_EQ(SearchListStates, kListDeviceFull);
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(" device_list.all or alert_dev.List is full: 1 devices seen once and silent "
                     "since give their places in both lists and their files to new devices that "
                     "answered, the oldest 02-66-00-00-00-04"),
            std::string::npos)
      << log;

  // The next search cannot write the alert list (another writer holds it): the device given up
  // leaves the device list, but its files stay while the alert list the search left may hold it.
  const std::string next = "02-66-00-00-00-05";
  WriteWholeFile(Devs(next + ".name.dev"), std::string(600, '\0'));
  SearchCountersReset();
  DeviceCount = 0;
  DeviceEntry& seenAgain = AddDevice(0x31, 0, /*alive=*/false);
  std::memcpy(seenAgain.mac, "\x02\x66\x00\x00\x00\x02", 6);
  seenAgain.storedState = kStoredSeen;
  AddDevice(0x43, 43);
  const platform::UniqueFd held(::open(Project("alert_dev.List").c_str(), O_RDONLY));
  ASSERT_TRUE(held);
  ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
  SetFileRetrySleep([](uint32_t) {});
  AlertListBuild();
  DeviceListWrite();
  SetFileRetrySleep(nullptr);
  EXPECT_EQ(SearchListStates, kListAlertUnwritten | kListDeviceFull);
  ASSERT_TRUE(DeviceListLoad(written));
  const uint8_t flood5[6] = {0x02, 0x66, 0, 0, 0, 5};
  EXPECT_EQ(holds(flood5), 0);
  EXPECT_TRUE(FileExists(Devs(next + ".name.dev")));
  EngineLogForgetFolder();
}

TEST_F(DeviceListWriteTest, EveryPrinterAndUpsOfTheTableKeepsItsHistory) {
  // A printer and a UPS of each kind the list leaves out, beside a counted printer and a host.
  const struct {
    uint8_t macLast;
    uint8_t type;
    bool excluded, deleted;
    const char* history;  // the ".now" file expected, or null
  } devices[] = {
      {0x41, kOsPrinter, false, false, ".prn.now"}, {0x42, kOsPrinter, true, false, ".prn.now"},
      {0x43, kOsPrinter, false, true, ".prn.now"},  {0x44, kOsUps, false, true, ".ups.now"},
      {0x45, kOsUnix, false, false, nullptr},
  };
  for (const auto& d : devices) {
    DeviceEntry& device = AddDevice(d.macLast, d.macLast);
    device.type = d.type;
    if (d.excluded) device.flags = kDeviceExcluded;
    device.deleted = d.deleted ? 1 : 0;
  }
  DeviceListWrite();
  for (const auto& d : devices) {
    SCOPED_TRACE(d.macLast);
    EXPECT_EQ(FileExists(Devs(MacName(d.macLast, ".prn.now"))),
              d.history != nullptr && std::string(d.history) == ".prn.now");
    EXPECT_EQ(FileExists(Devs(MacName(d.macLast, ".ups.now"))),
              d.history != nullptr && std::string(d.history) == ".ups.now");
  }
  // Only the counted printer and the host have records.
  const std::vector<DeviceListRecord> records = ReadDeviceList();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].mac[5], 0x41);
  EXPECT_EQ(records[1].mac[5], 0x45);
}

TEST_F(DeviceListWriteTest, AMacTakesTheFirstRecordOfItsMacStoredOrJustMade) {
  // Two stored records of one MAC: the device updates the first, the second stays as stored. Two
  // devices of one new MAC: the first makes the record, the second updates that same record.
  DeviceListRecord first = StoredRecord(0x41, 30, 0x40000141);
  DeviceListRecord second = StoredRecord(0x41, 31, 0x40000142);
  WriteDeviceList({first, second});
  DeviceEntry& known = AddDevice(0x41, 32);
  known.storedState = kStoredSeen;
  known.seenCount = 6;
  AddDevice(0x42, 50).seenCount = 1;
  DeviceEntry& again = AddDevice(0x42, 51);
  again.seenCount = 4;
  DeviceListWrite();

  const std::vector<DeviceListRecord> records = ReadDeviceList();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].addressHost, 0xC612001Fu);  // .31: the second stored record, untouched
  EXPECT_EQ(records[0].seenCount, 5u);
  EXPECT_EQ(records[1].addressHost, 0xC6120020u);  // .32: the first, updated
  EXPECT_EQ(records[1].seenCount, 6u);
  EXPECT_EQ(records[2].mac[5], 0x42);  // one record for the new MAC, the second device's
  EXPECT_EQ(records[2].addressHost, 0xC6120033u);
  EXPECT_EQ(records[2].seenCount, 4u);
}

TEST_F(DeviceListWriteTest, NameFileKeepsEveryFieldItDoesNotOwn) {
  std::string before(600, '\x5A');
  before[5] = 2;  // a server-information state that stays
  before.replace(224, 40, std::string("Old Admin") + std::string(31, '\0'));
  WriteWholeFile(Devs(MacName(0x41, ".name.dev")), before);
  DeviceEntry& device = AddDevice(0x41, 41);
  device.serviceBits = kServiceFtp;
  std::strcpy(device.dnsName, "new.lab");
  DeviceListWrite();

  std::string expected = before;
  expected.replace(176, 48, std::string("Ftp") + std::string(45, '\0'));
  expected.replace(264, 48, std::string("new.lab") + std::string(41, '\0'));
  EXPECT_EQ(ReadWholeFile(Devs(MacName(0x41, ".name.dev"))), expected);

  // An answer to the server-information query sets the state to 1 whatever it was.
  ProbeAnswerMark(device, kProbeServerInfo) = 1;
  DeviceListWrite();
  EXPECT_EQ(ReadWholeFile(Devs(MacName(0x41, ".name.dev")))[5], 1);
}

TEST_F(DeviceListWriteTest, ServicesText) {
  struct Case {
    uint8_t bits, bits2;
    const char* text;
  };
  const Case cases[] = {
      {0x02 | 0x08 | 0x80, 0, "DHCP,DNS,Http"},
      {0x04 | 0x08, 0, "DNS"},
      {0x01, 0, ""},  // the gateway has no name here
      {0xFF, 0x01, "DHCP,DNS,Ftp,Telnet,SMTP,POP3,Http"},
      {0, 0x01, "Telnet"},
  };
  for (const Case& c : cases) EXPECT_EQ(ServicesText(c.bits, c.bits2), c.text);
}

TEST_F(DeviceListWriteTest, UnreadableListIsNotRewritten) {
  // A folder where the list belongs cannot be read as a list: the search leaves it alone.
  ASSERT_EQ(::mkdir(Install("device_list.all").c_str(), 0770), 0);
  AddDevice(0x21, 33);
  DeviceListWrite();
  struct stat st {};
  ASSERT_EQ(::stat(Install("device_list.all").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A member puts folders where the name files of thirty devices go, and the list cannot be written
// (another writer holds it): the log names five of the member's files and counts the others, and
// names the list's failure all the same.
TEST_F(DeviceListWriteTest, AMembersFailedNameFilesNeverHideTheListsFailure) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  DataWriteLogResetForTest();
  SetFileRetrySleep([](uint32_t) {});
  WriteDeviceList({StoredRecord(0x31, 50, 0x40000131)});
  platform::UniqueFd holder(::open(Install("device_list.all").c_str(), O_RDWR));
  ASSERT_TRUE(holder);
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  for (uint8_t last = 0x40; last < 0x40 + 30; ++last) {
    ASSERT_EQ(::mkdir(Devs(MacName(last, ".name.dev")).c_str(), 0770), 0);
    AddDevice(last, last);
  }

  DeviceListWrite();
  DataWriteLogFlush();
  SetFileRetrySleep(nullptr);
  EXPECT_EQ(SearchListStates & kListDeviceUnwritten, kListDeviceUnwritten);
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(Install("device_list.all") + " not written (-49, 32): another writer held "
                                                  "the file for three seconds"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(Devs(MacName(0x40, ".name.dev")) + " not written (-43, 5): refused, it is a "
                                                        "folder"),
            std::string::npos);
  EXPECT_EQ(log.find(Devs(MacName(0x45, ".name.dev"))), std::string::npos);
  EXPECT_NE(log.find(" Stored data not written: 25 more failed writes since the last line"),
            std::string::npos);
  DataWriteLogResetForTest();
  EngineLogForgetFolder();
}

TEST_F(DeviceListWriteTest, LinkNamesFillTheHubsRecordsInPlace) {
  AddHub(7, 0xA7, true);
  LinkRecord links[3] = {};
  testing::TestMac(links[0].mac, 0x21);
  testing::TestMac(links[1].mac, 0x77);  // not in the table
  std::memset(links[1].dnsName, 'q', 10);
  testing::TestMac(links[2].mac, 0x22);
  const std::string tail(100, '\x01');  // a partial record after the whole ones
  const std::string path = Devs("C6120007.SW.LINK");
  WriteWholeFile(path, std::string(reinterpret_cast<const char*>(links), sizeof links) + tail);
  DeviceEntry& known = AddNewHost();
  known.storedState = kStoredSeen;
  std::strcpy(known.workgroup, "A-WORKGROUP-LONGER-THAN-16");
  DeviceEntry& fresh = AddDevice(0x22, 34);
  std::strcpy(fresh.texts.vendorName, "Fresh Vendor");
  SwitchLinkNamesFill();

  const std::string after = ReadWholeFile(path);
  ASSERT_EQ(after.size(), sizeof links + tail.size());
  std::string first(256, '\0');
  PutText(first, 0, std::string("\x02\x00\x00\x00\x00\x21", 6));
  PutText(first, 8, "h21.lab");
  PutText(first, 56, "H21");
  PutText(first, 72, "A-WORKGROUP-LON");  // 15 bytes and its end
  PutText(first, 88, "Linux");
  PutText(first, 120, "Lab Maker");
  EXPECT_EQ(after.substr(0, 256), first);
  EXPECT_EQ(after.substr(256, 256),
            std::string(reinterpret_cast<const char*>(&links[1]), sizeof links[1]));
  EXPECT_EQ(static_cast<uint8_t>(after[512 + 240]), 1);  // new to the stored list
  EXPECT_EQ(after.substr(512 + 120, 12), "Fresh Vendor");
  EXPECT_EQ(after.substr(768), tail);
}

}  // namespace
}  // namespace kestrin
