// The manager's tables from the engine's files: the switch status table from the settings record
// and the hubs' ".swh" files, the alert table from "alert_dev.List", the linked-device view from
// "device_list.all" and the devices' ".name.dev", each from hand-made bytes in a temp folder.

#include "manager/tables/view_tables.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "common/text_field.h"
#include "manager/manager.h"
#include "manager/views/alert_table.h"
#include "manager/views/device_icons.h"
#include "tests/manager/engine_file_bytes.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace testing;

class ViewTablesTest : public ::testing::Test {
 protected:
  ViewTablesTest() : manager(ui) {
    for (const char* folder : {"install", "project", "project/ABCD", "devs"}) {
      ::mkdir(dir.File(folder).c_str(), 0770);
    }
    manager.folders.settings.install = Utf16(dir.File("install"));
    manager.folders.settings.project = Utf16(dir.File("project"));
    manager.folders.devs = Utf16(dir.File("devs"));
    manager.record.nameCompare = '0';
    manager.record.listDate = '0';
    manager.record.showLostDevices = kOptionOn;
    manager.view = ViewStateDefaults();
  }

  static std::u16string Utf16(const std::string& path) { return {path.begin(), path.end()}; }
  void Swh(uint16_t number, const std::string& bytes) {
    char name[16];
    std::snprintf(name, sizeof name, "%05u.swh", number);
    WriteWholeFile(dir.File(std::string("project/ABCD/") + name), bytes);
  }

  TempDir dir;
  FakeManagerUi ui;
  Manager manager;
};

TEST_F(ViewTablesTest, SwitchStatusTableTakesRegistrationsFromTheRecordAndStatesFromSwhFiles) {
  AddGroup(manager.record, 1, "Office",
           {{{10, 0, 0, 10}, 5, "core"}, {{10, 0, 0, 2}, 6, "edge", 1}});
  AddGroup(manager.record, 2, "Lab", {{{0, 0, 0, 0}, 9, "spare"}});

  std::string core = SwhFile(5, "$1,$GS724T Smart Switch$2,$Netgear\r\n");
  Put8(core, 0, 1);         // answered
  Put8(core, 1, 0x77);      // not the manager's: the class comes from the record
  Put16(core, 64, 0xBEEF);  // the discovery word is not copied
  Put8(core, 76, 35);       // CPU %
  Put8(core, 77, 60);       // memory %
  Put8(core, 78, 41);       // temperature
  Put8(core, 104, 3);       // vendor code
  Put16(core, 112, 17);     // linked devices
  Put16(core, 118, 24);     // ports
  Put8(core, 121, 1);       // a new device
  Put8(core, 122, 0x02);    // health alert bits
  Put32(core, 124, 111);    // first detected
  Put32(core, 128, 222);    // last updated
  for (int i = 0; i < 6; ++i) Put8(core, 184 + i, static_cast<uint8_t>(0x10 + i));
  Put32(core, 200, 0xC0A80001);
  Swh(5, core);
  // A state file that names no hub is ignored, as is the record's state.
  std::string edge = SwhFile(0, "$1,$Ignored$2,$Ignored");
  Put8(edge, 0, 2);
  Swh(6, edge);

  BuildSwitchStatusTable(manager);
  const auto& rows = manager.tables.switches.rows;
  ASSERT_EQ(rows.size(), 3u);
  // Sorted by the default column, the address: 0.0.0.0, 10.0.0.2, 10.0.0.10.
  EXPECT_EQ(FieldText(rows[0].entry.name), "spare");
  EXPECT_EQ(FieldText(rows[1].entry.name), "edge");
  EXPECT_EQ(FieldText(rows[2].entry.name), "core");

  const SwitchEntry& c = rows[2].entry;
  EXPECT_EQ(c.searchState, 1);
  EXPECT_EQ(c.managerBytes[0], 1);
  EXPECT_EQ(c.managerBytes[1], 0x69);
  EXPECT_EQ(c.isVirtual, 0);
  EXPECT_EQ(c.groupRegisteredAt, 1001u);
  EXPECT_EQ(c.registeredAt, 2005u);
  EXPECT_EQ(c.address[3], 10);
  EXPECT_EQ(c.mask[0], 255);
  EXPECT_EQ(c.key, 1u);
  EXPECT_EQ(FieldText(c.addressText), "10.0.0.10");
  EXPECT_EQ(c.snmpRetries, 2);
  EXPECT_EQ(c.snmpTimeout, 500);
  EXPECT_EQ(c.groupId, 1);
  EXPECT_EQ(c.switchNumber, 5);
  EXPECT_EQ(FieldText(c.readCommunity), "quorly");
  EXPECT_EQ(FieldText(c.writeCommunity), "mendora");
  EXPECT_EQ(c.discoveryWord, 0);
  EXPECT_EQ(c.cpuPercent, 35);
  EXPECT_EQ(c.memoryPercent, 60);
  EXPECT_EQ(c.temperature, 41);
  EXPECT_EQ(c.vendorCode, 3);
  EXPECT_EQ(c.newDevices, 17);
  EXPECT_EQ(c.interfaces, 24);
  EXPECT_EQ(c.newDeviceSeen, 1);
  EXPECT_EQ(c.healthAlertCopy, 0x02);
  EXPECT_EQ(c.firstDetected, 111u);
  EXPECT_EQ(c.lastUpdated, 222u);
  EXPECT_EQ(c.bridgeMac[5], 0x15);
  EXPECT_EQ(c.hubGatewayNet, 0xC0A80001u);
  EXPECT_EQ(rows[2].model, "GS724T Smart Switch");
  EXPECT_EQ(rows[2].vendor, "Netgear");
  EXPECT_EQ(rows[2].groupName, "Office");

  // Never searched, or a file naming no hub: state 0, empty texts, zero counters.
  for (size_t i : {0u, 1u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].entry.searchState, 0);
    EXPECT_TRUE(rows[i].model.empty());
    EXPECT_TRUE(rows[i].vendor.empty());
    EXPECT_EQ(rows[i].entry.interfaces, 0);
  }
  EXPECT_EQ(rows[0].entry.key, 0u);  // 0.0.0.0 has no address
  EXPECT_EQ(rows[1].entry.isVirtual, 1);
  EXPECT_EQ(rows[0].groupName, "Lab");
}

TEST_F(ViewTablesTest, AlertTableKeepsTheTextsAsWritten) {
  const std::string none[7] = {"--------", "--------", "--------", "--------",
                               "--------", "--------", "--------"};
  const std::string named[7] = {"pc1.lab", "Windows 11", "PC1", "WORKGROUP",
                                "Intel",   "user",       "desc"};
  std::string file =
      AlertRecordBytes({.addressHost = Address(10, 0, 0, 7), .scanId = 5}, AlertText(none)) +
      AlertRecordBytes({.addressHost = Address(10, 0, 0, 3), .scanId = 6}, AlertText(named));
  WriteWholeFile(dir.File("project/alert_dev.List"), file);

  LoadAlertTable(manager);
  const auto& rows = manager.tables.alerts.rows;
  ASSERT_EQ(rows.size(), 2u);
  // Sorted by address.
  EXPECT_EQ(rows[0].head.addressHost, Address(10, 0, 0, 3));
  EXPECT_EQ(rows[0].slots[kSlotDnsName], "pc1.lab");
  EXPECT_EQ(rows[0].slots[kSlotOsText], "Windows 11");
  EXPECT_EQ(rows[0].slots[kSlotSystemDescription], "desc#----#");
  EXPECT_EQ(rows[1].slots[kSlotDnsName], "--------");
  EXPECT_EQ(rows[1].slots[kSlotVendor], "--------");
  EXPECT_EQ(rows[1].slots[kSlotSystemDescription], "--------#----#");
  EXPECT_EQ(rows[1].head.alertLength, 296 + AlertText(none).size());
}

TEST_F(ViewTablesTest, AlertFilesThatHoldNoWholeRecordGiveWhatTheyHold) {
  const std::string slots[7] = {"a", "b", "c", "d", "e", "f", "g"};
  const std::string one = AlertRecordBytes({.scanId = 1}, AlertText(slots));
  std::string zeroLength = AlertRecordBytes({.scanId = 2}, AlertText(slots));
  Put16(zeroLength, 0, 0);
  std::string longLength = AlertRecordBytes({.scanId = 3}, AlertText(slots));
  Put16(longLength, 0, 5000);
  const struct Case {
    const char* name;
    std::string bytes;
    size_t rows;
  } cases[] = {
      {"an empty file", "", 0},
      {"shorter than 304 bytes", one.substr(0, 303), 0},
      {"a record, then one of length 0", one + zeroLength + one, 1},
      // A record that the file ends inside of is still listed, and ends the walk.
      {"a record whose length runs past the end", one + longLength, 2},
      {"a record cut inside its text", one + one.substr(0, 296 + 6), 2},
      {"a head without its text", one + one.substr(0, 296), 2},
      {"less than a head", one + one.substr(0, 295), 1},
      {"a CR inside the text ends it", AlertRecordBytes({}, "$1,$x\ry$2,$z#----#\r\n"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(dir.File("project/alert_dev.List"), c.bytes);
    LoadAlertTable(manager);
    EXPECT_EQ(manager.tables.alerts.rows.size(), c.rows);
  }
  EXPECT_EQ(manager.tables.alerts.rows[0].slots[kSlotDnsName], "x");
  EXPECT_EQ(manager.tables.alerts.rows[0].slots[kSlotOsText], "");

  // The cut record keeps its head and the text that is there.
  WriteWholeFile(dir.File("project/alert_dev.List"), one + longLength.substr(0, 296 + 6));
  LoadAlertTable(manager);
  ASSERT_EQ(manager.tables.alerts.rows.size(), 2u);
  EXPECT_EQ(manager.tables.alerts.rows[1].head.registeredAt, 3u);
  EXPECT_EQ(manager.tables.alerts.rows[1].slots[kSlotDnsName], "a$");
  EXPECT_EQ(manager.tables.alerts.rows[1].slots[kSlotOsText], "");

  ::unlink(dir.File("project/alert_dev.List").c_str());
  LoadAlertTable(manager);
  EXPECT_TRUE(manager.tables.alerts.rows.empty());
}

TEST_F(ViewTablesTest, AlertTextsAreCutBetweenCharactersAndTheTableIsBounded) {
  // A $2 text of 510 ASCII bytes and a double-byte character ending at byte 512.
  const std::string slots[7] = {"a", std::string(510, 'o') + "\x83\x6E", "c", "d", "e", "f", "g"};
  std::string file = AlertRecordBytes({}, AlertText(slots));
  WriteWholeFile(dir.File("project/alert_dev.List"), file);
  LoadAlertTable(manager);
  ASSERT_EQ(manager.tables.alerts.rows.size(), 1u);
  EXPECT_EQ(manager.tables.alerts.rows[0].slots[kSlotOsText], std::string(510, 'o'));

  const std::string small[7] = {"", "", "", "", "", "", ""};
  const std::string record = AlertRecordBytes({}, AlertText(small));
  std::string many;
  for (size_t i = 0; i < kAlertTableCapacity + 10; ++i) many += record;
  WriteWholeFile(dir.File("project/alert_dev.List"), many);
  LoadAlertTable(manager);
  EXPECT_EQ(manager.tables.alerts.rows.size(), kAlertTableCapacity);
}

// The engine cuts each of a record's seven texts to 127 bytes, so its longest record is 1,221
// bytes and fewer than 3,500 of them fill 4 MiB: every record up to the table's capacity is read,
// however long its texts.
TEST_F(ViewTablesTest, AlertDevicesWithLongTextsPastTheFirstFourMiBAreListed) {
  std::string slots[7];
  for (int i = 0; i < 7; ++i) slots[i] = std::string(127, static_cast<char>('a' + i));
  const std::string text = AlertText(slots);
  ASSERT_EQ(296 + text.size(), 1221u);
  std::string file;
  for (uint32_t i = 1; i <= kAlertTableCapacity + 1; ++i) {
    file += AlertRecordBytes({.scanId = i}, text);
  }
  ASSERT_GT(file.size(), 7u << 20);
  WriteWholeFile(dir.File("project/alert_dev.List"), file);
  AlertTable table;
  AlertTableLoad(manager.folders.settings.project, table);
  ASSERT_EQ(table.rows.size(), kAlertTableCapacity);
  const AlertTableRow& last = table.rows.back();
  EXPECT_EQ(last.head.registeredAt, kAlertTableCapacity);
  EXPECT_EQ(last.head.alertLength, 1221u);
  EXPECT_EQ(last.slots[kSlotDnsName], std::string(127, 'a'));
  EXPECT_EQ(last.slots[kSlotSystemDescription], std::string(127, 'g') + "#----#");
}

class LinkedDeviceViewTest : public ViewTablesTest {
 protected:
  void SetUp() override {
    AddGroup(manager.record, 1, "Office", {{{10, 0, 0, 1}, 5, "core"}});
    BuildSwitchStatusTable(manager);
  }
  void Devices(std::initializer_list<DeviceBytes> devices) {
    std::string file;
    for (const DeviceBytes& device : devices) file += DeviceRecord(device);
    WriteWholeFile(dir.File("install/device_list.all"), file);
  }
  void Names(const char* mac, const NameBytes& names) {
    WriteWholeFile(dir.File(std::string("devs/") + mac + ".name.dev"), NameRecord(names));
  }
  // Has the selected hub's devices read as the panes do and runs the GUI thread's part until the
  // reading has ended: kNotStarted, kKept (the device list could not be read) or kReplaced.
  enum Reading { kNotStarted, kKept, kReplaced };
  Reading Read() {
    std::optional<bool> replaced;
    if (!BuildLinkedDeviceView(manager, [&replaced](bool r) { replaced = r; })) return kNotStarted;
    EXPECT_TRUE(ui.RunUntil([&] { return !LinkedDeviceBuildPending(manager); }));
    EXPECT_TRUE(replaced.has_value());
    return replaced.value_or(false) ? kReplaced : kKept;
  }
};

TEST_F(LinkedDeviceViewTest, DevicesOfTheSelectedHubWithTheirNames) {
  Devices({
      {.switchNumber = 5,
       .addressHost = Address(10, 0, 0, 20),
       .mac = {0, 0x1C, 0x14, 1, 2, 3},
       .scanId = 77,
       .key = 1001,
       .status = 2,
       .registration = 1,
       .type = 10,
       .subtype = 2,
       .snmpAnswered = 1,
       .firstSeen = 86400,
       .lastAlive = 86401},
      {.switchNumber = 6, .addressHost = Address(10, 0, 0, 21), .mac = {0, 0x1C, 0x14, 1, 2, 4}},
      {.switchNumber = 5, .addressHost = Address(10, 0, 0, 22), .mac = {0, 0x1C, 0x14, 1, 2, 5}},
      {.switchNumber = 5,
       .addressHost = Address(10, 0, 0, 23),
       .mac = {0, 0x1C, 0x14, 1, 2, 6},
       .flags = 0x80},
  });
  Names("00-1C-14-01-02-03", {.serverFlags = 1,
                              .hostResources = 1,
                              .readCommunity = "ro",
                              .services = "DHCP,DNS",
                              .dns = "nas.lab",
                              .os = "Linux"});
  // 00-1C-14-01-02-05 has no .name.dev: it is not listed.
  Names("00-1C-14-01-02-06", {});
  manager.view.selectedSwitchId = 5;

  ASSERT_EQ(Read(), kReplaced);
  const auto& rows = manager.tables.linked.rows;
  ASSERT_EQ(rows.size(), 2u);
  const LinkedDeviceRow& nas = rows[0];
  EXPECT_EQ(nas.switchNumber, 5);
  EXPECT_EQ(nas.groupId, 1);
  EXPECT_EQ(nas.status, 2);
  EXPECT_EQ(nas.whiteListed, 1);
  EXPECT_EQ(nas.stateBytes[0], 0x12);
  EXPECT_EQ(nas.osType, 10);
  EXPECT_EQ(nas.serverFlags, 1);
  EXPECT_EQ(nas.hostResources, 1);
  EXPECT_EQ(nas.newDevice, 1);
  EXPECT_EQ(nas.scanId, 77u);
  EXPECT_EQ(nas.deviceKey, 1001u);
  EXPECT_EQ(nas.whiteListedAt, 0x3200u);
  EXPECT_EQ(nas.shownDate, 86400u);  // detection dates shown
  EXPECT_EQ(nas.addressHost, Address(10, 0, 0, 20));
  EXPECT_EQ(nas.octets[0], 10);
  EXPECT_EQ(nas.octets[3], 20);
  EXPECT_EQ(nas.mac[5], 3);
  EXPECT_EQ(nas.nameOptions[0], 0xC8);
  EXPECT_EQ(nas.nameOptions[2], 0xC0);
  EXPECT_EQ(nas.serviceBits, 0x88);
  EXPECT_EQ(nas.serviceBits2, 0x89);
  EXPECT_EQ(nas.hostResourcesAnswered, 1);
  EXPECT_EQ(nas.values[15], 0xAF);
  EXPECT_EQ(nas.clientReports, 1);
  EXPECT_EQ(nas.texts[kTextReadCommunity], "ro");
  EXPECT_EQ(nas.texts[kTextWriteCommunity], "-----");
  EXPECT_EQ(nas.texts[kTextDnsName], "nas.lab");
  EXPECT_EQ(nas.texts[kTextOs], "Linux");
  EXPECT_EQ(nas.texts[kTextNetbiosName], "-----");
  EXPECT_EQ(nas.texts[kTextServices], "DHCP,DNS,Snmp");
  EXPECT_EQ(nas.firstDetectedText, "2000/01/02 00:00:00");
  EXPECT_EQ(nas.lastUpdatedText, "2000/01/02 00:00:01");
  EXPECT_EQ(nas.stateIconId, 195);  // a server collecting host resources, not alive
  EXPECT_EQ(nas.osIconId, 152);     // UNIX sub-type 2
  EXPECT_EQ(nas.whiteListIconId, 183);

  const LinkedDeviceRow& excluded = rows[1];
  EXPECT_EQ(excluded.stateIconId, kIconExcludedDevice);
  EXPECT_EQ(excluded.whiteListIconId, 182);
  EXPECT_EQ(excluded.texts[kTextServices], "-----");
  // Not classified, without an OS text: "未確認", as the alert list names it.
  EXPECT_EQ(excluded.texts[kTextOs], "\x96\xA2\x8A\x6D\x94\x46");

  manager.record.listDate = '1';
  ASSERT_EQ(Read(), kReplaced);
  EXPECT_EQ(manager.tables.linked.rows[0].shownDate, 86401u);
}

TEST_F(LinkedDeviceViewTest, OnTheFirstStartsSettingsLiveAndGoneDevicesHaveTheirOwnDots) {
  manager.record.showLostDevices = ControlRecordDefaults(0).showLostDevices;
  Devices({{.switchNumber = 5, .mac = {2, 0, 0, 0, 0, 1}, .status = 1},
           {.switchNumber = 5, .mac = {2, 0, 0, 0, 0, 2}, .status = 2}});
  Names("02-00-00-00-00-01", {});
  Names("02-00-00-00-00-02", {});
  manager.view.selectedSwitchId = 5;
  ASSERT_EQ(Read(), kReplaced);
  ASSERT_EQ(manager.tables.linked.rows.size(), 2u);
  EXPECT_EQ(manager.tables.linked.rows[0].stateIconId, 215);  // alive
  EXPECT_EQ(manager.tables.linked.rows[1].stateIconId, 216);  // no longer answers
}

TEST_F(LinkedDeviceViewTest, ServicesTextsAreCutToTheirSlot) {
  Devices({{.switchNumber = 5, .mac = {2, 0, 0, 0, 0, 1}, .snmpAnswered = 1},
           {.switchNumber = 5, .mac = {2, 0, 0, 0, 0, 2}, .snmpAnswered = 1}});
  Names("02-00-00-00-00-01", {.services = std::string(47, 'S')});
  Names("02-00-00-00-00-02", {});
  manager.view.selectedSwitchId = 5;
  ASSERT_EQ(Read(), kReplaced);
  EXPECT_EQ(manager.tables.linked.rows[0].texts[kTextServices], std::string(47, 'S'));
  EXPECT_EQ(manager.tables.linked.rows[1].texts[kTextServices], "Snmp");
}

// The device list keeps every device ever stored, sorted by address: on a site that has stored
// more than 12,336 devices (4 MB of records), the hub whose devices have the highest addresses
// still lists them.
TEST_F(LinkedDeviceViewTest, DevicesPastTheFirstFourMegabytesOfTheListAreShown) {
  constexpr uint32_t kOthers = 12400;
  std::string file;
  file.reserve((kOthers + 2) * kDeviceListRecordBytes);
  for (uint32_t i = 0; i < kOthers; ++i) {
    file += DeviceRecord({.switchNumber = 6, .addressHost = Address(10, 1, 0, 0) + i});
  }
  file += DeviceRecord({.switchNumber = 5,
                        .addressHost = Address(10, 200, 0, 1),
                        .mac = {2, 0, 0, 0, 0, 1},
                        .key = 50001});
  file += DeviceRecord({.switchNumber = 5,
                        .addressHost = Address(10, 200, 0, 2),
                        .mac = {2, 0, 0, 0, 0, 2},
                        .key = 50002});
  ASSERT_GT(file.size(), 4u << 20);
  WriteWholeFile(dir.File("install/device_list.all"), file);
  Names("02-00-00-00-00-01", {.dns = "last-but-one"});
  Names("02-00-00-00-00-02", {.dns = "last"});
  manager.view.selectedSwitchId = 5;
  ASSERT_EQ(Read(), kReplaced);
  const auto& rows = manager.tables.linked.rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].deviceKey, 50001u);
  EXPECT_EQ(rows[1].texts[kTextDnsName], "last");
}

TEST_F(LinkedDeviceViewTest, TheViewStaysAsItWasWhenItCannotBeBuilt) {
  Devices({{.switchNumber = 5, .mac = {2, 0, 0, 0, 0, 1}}});
  Names("02-00-00-00-00-01", {});
  manager.view.selectedSwitchId = 5;
  ASSERT_EQ(Read(), kReplaced);
  ASSERT_EQ(manager.tables.linked.rows.size(), 1u);

  const struct Case {
    const char* name;
    int selected;
    std::string deviceList;
  } cases[] = {
      {"no hub selected", -1, DeviceRecord({.switchNumber = 5})},
      {"a hub that is not registered", 9, DeviceRecord({.switchNumber = 9})},
      {"a device list shorter than one record", 5,
       DeviceRecord({.switchNumber = 5}).substr(0, 339)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.view.selectedSwitchId = c.selected;
    WriteWholeFile(dir.File("install/device_list.all"), c.deviceList);
    EXPECT_EQ(Read(), c.selected == 5 ? kKept : kNotStarted);
    EXPECT_EQ(manager.tables.linked.rows.size(), 1u);
  }
  ::unlink(dir.File("install/device_list.all").c_str());
  manager.view.selectedSwitchId = 5;
  EXPECT_EQ(Read(), kKept);
  EXPECT_EQ(manager.tables.linked.rows.size(), 1u);
}

// A hub of tens of thousands of devices takes seconds to read: the reading runs on a thread of
// its own, and the view changes only when the GUI thread takes what was read. Only the newest
// reading of the hub still selected is taken.
TEST_F(LinkedDeviceViewTest, TheViewIsReadAsideAndOnlyTheNewestReadingCounts) {
  AddGroup(manager.record, 2, "Lab", {{{10, 0, 0, 2}, 6, "lab"}});
  BuildSwitchStatusTable(manager);
  Devices({{.switchNumber = 5, .mac = {2, 0, 0, 0, 0, 1}, .key = 51},
           {.switchNumber = 6, .mac = {2, 0, 0, 0, 0, 2}, .key = 61}});
  Names("02-00-00-00-00-01", {});
  Names("02-00-00-00-00-02", {});
  manager.tables.linked.rows.resize(3);

  int firstTaken = 0;
  manager.view.selectedSwitchId = 5;
  ASSERT_TRUE(BuildLinkedDeviceView(manager, [&firstTaken](bool) { ++firstTaken; }));
  EXPECT_TRUE(LinkedDeviceBuildPending(manager));
  // The hub's reading has not touched the view the window shows.
  EXPECT_EQ(manager.tables.linked.rows.size(), 3u);
  // Another hub chosen meanwhile: its reading overtakes the first, whatever became of that one.
  manager.view.selectedSwitchId = 6;
  EXPECT_EQ(Read(), kReplaced);
  ui.RunPosted(true);
  EXPECT_EQ(firstTaken, 0);
  ASSERT_EQ(manager.tables.linked.rows.size(), 1u);
  EXPECT_EQ(manager.tables.linked.rows[0].deviceKey, 61u);

  // A reading whose hub is no longer selected when it ends is dropped, as is one stopped.
  int taken = 0;
  ASSERT_TRUE(BuildLinkedDeviceView(manager, [&taken](bool) { ++taken; }));
  manager.view.selectedSwitchId = 5;
  ASSERT_TRUE(ui.RunUntil([&] { return !LinkedDeviceBuildPending(manager); }));
  ASSERT_TRUE(BuildLinkedDeviceView(manager, [&taken](bool) { ++taken; }));
  LinkedDeviceBuildStop(manager);
  EXPECT_FALSE(LinkedDeviceBuildPending(manager));
  ui.RunPosted(true);
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(manager.tables.linked.rows[0].deviceKey, 61u);
}

TEST_F(LinkedDeviceViewTest, ADeviceWhoseNameFileIsCutShortIsNotListed) {
  Devices({{.switchNumber = 5, .mac = {2, 0, 0, 0, 0, 1}},
           {.switchNumber = 5, .mac = {2, 0, 0, 0, 0, 2}}});
  Names("02-00-00-00-00-01", {.dns = "whole"});
  WriteWholeFile(dir.File("devs/02-00-00-00-00-02.name.dev"),
                 NameRecord({.dns = "cut"}).substr(0, 599));
  manager.view.selectedSwitchId = 5;
  ASSERT_EQ(Read(), kReplaced);
  ASSERT_EQ(manager.tables.linked.rows.size(), 1u);
  EXPECT_EQ(manager.tables.linked.rows[0].texts[kTextDnsName], "whole");
}

TEST_F(LinkedDeviceViewTest, ANameFileThatIsALinkIsNotRead) {
  Devices({{.switchNumber = 5, .mac = {2, 0, 0, 0, 0, 1}}});
  WriteWholeFile(dir.File("elsewhere"), NameRecord({.dns = "secret"}));
  ASSERT_EQ(
      ::symlink(dir.File("elsewhere").c_str(), dir.File("devs/02-00-00-00-00-01.name.dev").c_str()),
      0);
  manager.view.selectedSwitchId = 5;
  ASSERT_EQ(Read(), kReplaced);
  EXPECT_TRUE(manager.tables.linked.rows.empty());
}

TEST(DeviceIconsTest, StateIconsByWatchAndStatus) {
  const struct Case {
    uint8_t serverFlags, hostResources;
    int icons[5];  // status 0 (and others), 1, 2, 3, 6
  } cases[] = {
      {0, 0, {214, 215, 216, 217, 218}}, {0, 2, {186, 202, 190, 206, 210}},
      {1, 0, {186, 202, 190, 206, 210}}, {1, 1, {188, 204, 195, 208, 212}},
      {0, 1, {188, 204, 195, 208, 212}}, {2, 0, {187, 203, 194, 207, 211}},
      {3, 1, {189, 205, 193, 209, 213}},
  };
  const uint8_t statuses[5] = {0, 1, 2, 3, 6};
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(::testing::Message() << int(c.serverFlags) << "/" << int(c.hostResources)
                                        << " status " << int(statuses[i]));
      EXPECT_EQ(StateIconId(c.serverFlags, c.hostResources, statuses[i], kOptionOn, 0), c.icons[i]);
      // Without the down state every status shows the first icon.
      EXPECT_EQ(StateIconId(c.serverFlags, c.hostResources, statuses[i], kOptionOff, 0),
                c.icons[0]);
    }
    EXPECT_EQ(StateIconId(c.serverFlags, c.hostResources, 4, kOptionOn, 0), c.icons[0]);
    EXPECT_EQ(StateIconId(c.serverFlags, c.hostResources, 1, kOptionOn, 0x81), 219);
  }
}

TEST(DeviceIconsTest, OsIconsByClass) {
  const struct Case {
    uint8_t type, subtype, role;
    int icon;
  } cases[] = {
      {0, 0, 0, 131},  {1, 1, 0, 134},   {2, 2, 0, 135},   {3, 3, 0, 135},  {4, 4, 0, 136},
      {5, 5, 1, 137},  {1, 6, 2, 144},   {1, 7, 1, 138},   {1, 7, 3, 145},  {1, 8, 0, 139},
      {1, 9, 0, 146},  {1, 10, 0, 140},  {1, 11, 0, 141},  {1, 14, 0, 142}, {1, 15, 0, 142},
      {1, 18, 0, 143}, {1, 12, 0, 147},  {1, 13, 0, 147},  {1, 16, 0, 148}, {1, 17, 0, 148},
      {1, 19, 0, 149}, {1, 31, 0, 150},  {1, 20, 0, 133},  {10, 1, 0, 153}, {10, 2, 0, 152},
      {10, 3, 0, 154}, {10, 4, 0, 151},  {10, 9, 0, 155},  {11, 0, 0, 132}, {12, 0, 0, 157},
      {13, 0, 0, 157}, {14, 0, 0, 162},  {15, 1, 0, 160},  {16, 0, 0, 163}, {6, 0, 0, 131},
      {9, 0, 0, 131},  {255, 0, 0, 131}, {200, 0, 0, 131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << int(c.type) << "/" << int(c.subtype) << "/" << int(c.role));
    EXPECT_EQ(OsIconId(c.type, c.subtype, c.role), c.icon);
  }
}

}  // namespace
}  // namespace kestrin
