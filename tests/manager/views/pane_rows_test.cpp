// The rows of the list pane's and the info pane's lists as the user sees them: pictures, texts,
// order and which records are left out.

#include <gtest/gtest.h>

#include <cstring>

#include "common/stamp.h"
#include "common/text_field.h"
#include "manager/views/alert_detail.h"
#include "manager/views/alert_list.h"
#include "manager/views/history_list.h"
#include "manager/views/linked_device_list.h"
#include "manager/views/switch_list.h"
#include "platform/codepage.h"
#include "tests/manager/pane_file_bytes.h"

namespace kestrin {
namespace {

using testing::AlertFields;
using testing::AlertFieldsRecord;
using testing::Bytes;
using testing::Day;
using testing::LogBytes;
using testing::LogRecord;
using testing::Seconds;

SwitchStatusRow Hub(uint8_t state, uint8_t healthAlert, uint8_t trafficAlert, uint8_t newDevice) {
  SwitchStatusRow hub;
  SwitchEntry& e = hub.entry;
  e.searchState = state;
  e.healthAlertCopy = healthAlert;
  e.trafficAlertCopy = trafficAlert;
  e.newDeviceSeen = newDevice;
  e.switchNumber = 7;
  e.groupId = 1;
  std::strcpy(e.name, "hub-7");
  std::strcpy(e.addressText, "198.18.0.7");
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::memcpy(e.bridgeMac, mac, sizeof mac);
  e.interfaces = 8;
  e.newDevices = 12;
  e.firstDetected = Seconds("20261201080000");
  e.lastUpdated = Seconds("20261215101112");
  hub.vendor = "Acme";
  hub.model = "Switch 8";
  return hub;
}

TEST(SwitchListRows, PictureForEachStateAndAlertBit) {
  struct Case {
    const char* name;
    uint8_t state, health, traffic, newDevice;
    int rowIcon, nameIcon;
  } cases[] = {
      {"never searched", 0, 1, 1, 1, 214, 181},
      {"answered", 1, 0, 0, 0, 215, 185},
      {"answered, new devices", 1, 0, 0, 1, 215, 182},
      {"answered, health alert", 1, 1, 0, 0, 220, 185},
      {"answered, traffic alert", 1, 0, 2, 0, 220, 185},
      {"did not answer", 2, 0, 0, 0, 216, 185},
      {"did not answer, with alert bits", 2, 1, 2, 1, 216, 182},
  };
  ControlRecord record{};
  record.listDate = '1';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SwitchListRow row =
        SwitchListRowOf(Hub(c.state, c.health, c.traffic, c.newDevice), record);
    EXPECT_EQ(row.rowIconId, c.rowIcon);
    EXPECT_EQ(row.nameIconId, c.nameIcon);
    EXPECT_EQ(row.switchId, 7);
    EXPECT_EQ(row.texts[kSwitchColumnName], u"hub-7");
    EXPECT_EQ(row.texts[kSwitchColumnAddress], u"198.18.0.7");
  }
}

TEST(SwitchListRows, NeverSearchedHubShowsDashes) {
  const SwitchListRow row = SwitchListRowOf(Hub(0, 0, 0, 0), ControlRecord{});
  EXPECT_EQ(row.texts[kSwitchColumnMac], u"--:--:--:--:--:--");
  EXPECT_EQ(row.texts[kSwitchColumnVendor], u"-----");
  EXPECT_EQ(row.texts[kSwitchColumnModel], u"-----");
  EXPECT_EQ(row.texts[kSwitchColumnPorts], u"---");
  EXPECT_EQ(row.texts[kSwitchColumnLinked], u"---");
  EXPECT_EQ(row.texts[kSwitchColumnDate], u"----/--/-- --:--:--");
}

TEST(SwitchListRows, SearchedHubTextsAndDateByTheListDate) {
  ControlRecord record{};
  record.listDate = '0';
  SwitchListRow row = SwitchListRowOf(Hub(1, 0, 0, 0), record);
  EXPECT_EQ(row.texts[kSwitchColumnMac], u"00:1A:2B:3C:4D:5E");
  EXPECT_EQ(row.texts[kSwitchColumnVendor], u"Acme");
  EXPECT_EQ(row.texts[kSwitchColumnModel], u"Switch 8");
  EXPECT_EQ(row.texts[kSwitchColumnPorts], u"  8");
  EXPECT_EQ(row.texts[kSwitchColumnLinked], u" 12");
  EXPECT_EQ(row.texts[kSwitchColumnDate], u"2026/12/01 08:00:00");
  record.listDate = '1';
  row = SwitchListRowOf(Hub(1, 0, 0, 0), record);
  EXPECT_EQ(row.texts[kSwitchColumnDate], u"2026/12/15 10:11:12");
}

// A hub whose agent gave no bridge address (a router) has no MAC, and no vendor named after one:
// the list says so, whether the hub answered or not, where it showed 00:00:00:00:00:00 and the
// state file's "--------".
TEST(SwitchListRows, WhatTheHubDidNotTellShowsUnconfirmed) {
  const struct Case {
    const char* name;
    uint8_t state;
    const char* vendor;
    const char* model;
    const char16_t* vendorShown;
    const char16_t* modelShown;
  } cases[] = {
      {"router that answered", 1, "--------", "Edge router 4", u"未確認", u"Edge router 4"},
      {"told nothing", 1, "--------", "--------", u"未確認", u"未確認"},
      {"state file without texts", 1, "", "", u"未確認", u"未確認"},
      {"did not answer", 2, "--------", "--------", u"未確認", u"未確認"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchStatusRow hub = Hub(c.state, 0, 0, 0);
    std::memset(hub.entry.bridgeMac, 0, sizeof hub.entry.bridgeMac);
    hub.vendor = c.vendor;
    hub.model = c.model;
    const SwitchListRow row = SwitchListRowOf(hub, ControlRecord{});
    EXPECT_EQ(row.texts[kSwitchColumnMac], u"未確認");
    EXPECT_EQ(row.texts[kSwitchColumnVendor], c.vendorShown);
    EXPECT_EQ(row.texts[kSwitchColumnModel], c.modelShown);
  }
}

TEST(SwitchListRows, OnlyTheHubsOfTheView) {
  SwitchStatusTable table;
  for (uint16_t id : {3, 4, 5}) {
    SwitchStatusRow hub = Hub(1, 0, 0, 0);
    hub.entry.switchNumber = id;
    hub.entry.groupId = id == 4 ? 2 : 1;
    table.rows.push_back(hub);
  }
  const auto rows = SwitchListRows(table, ControlRecord{},
                                   [](uint16_t groupId, uint16_t) { return groupId == 1; });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].switchId, 3);
  EXPECT_EQ(rows[1].switchId, 5);
}

// Four searches of December 2026 around the 15th, written out of order.
std::string DecemberLog() {
  std::string log;
  log += LogRecord({Seconds("20261215090000"), 12345, "20261215090000", "20261215090012", 'T', 'N',
                    '1', "00030002000000000000"});
  log += LogRecord({Seconds("20261216080000"), 1000, "20261216080000", "20261216080001", 'M', 'N',
                    '0', "00030003000000000000"});
  log += LogRecord({Seconds("20261214120000"), 999, "20261214120000", "20261214120001", 'M', 'C',
                    '0', "00030000000000000000"});
  log += LogRecord({Seconds("20261215235959"), 0, "20261215235959", "              ", 'M', ' ', '0',
                    "0003                "});
  return log;
}

TEST(HistoryListRows, NewestFirstUpToTheChosenDay) {
  const auto rows = HistoryListRows(Bytes(DecemberLog()), Day(2026, 12, 15));
  ASSERT_EQ(rows.size(), 3u);  // the search of the 16th comes after the chosen day
  EXPECT_EQ(rows[0].scanId, Seconds("20261215235959"));
  EXPECT_EQ(rows[1].scanId, Seconds("20261215090000"));
  EXPECT_EQ(rows[2].scanId, Seconds("20261214120000"));
}

TEST(HistoryListRows, TextsOfEachKindOfSearch) {
  const auto rows = HistoryListRows(Bytes(DecemberLog()), Day(2026, 12, 31));
  ASSERT_EQ(rows.size(), 4u);
  const HistoryListRow& running = rows[1];  // started at 23:59:59 on the 15th, not ended
  const HistoryListRow& timer = rows[2];
  const HistoryListRow& cancelled = rows[3];
  const HistoryListRow& manual = rows[0];

  EXPECT_EQ(timer.texts[kHistoryColumnScanId], u"32B3BE10");  // 850,640,400 seconds
  EXPECT_EQ(timer.texts[kHistoryColumnMode], u"自動検索");
  EXPECT_EQ(timer.texts[kHistoryColumnStart], u"2026/12/15 09:00:00");
  EXPECT_EQ(timer.texts[kHistoryColumnEnd], u"2026/12/15 09:00:12");
  EXPECT_EQ(timer.texts[kHistoryColumnEnding], u"正常終了");
  EXPECT_EQ(timer.texts[kHistoryColumnDuration], u"12.3");
  EXPECT_EQ(timer.texts[kHistoryColumnHubs], u"0003");
  EXPECT_EQ(timer.texts[kHistoryColumnAnswered], u"0002");
  EXPECT_TRUE(timer.newDevices);
  EXPECT_EQ(timer.iconId, 182);

  EXPECT_EQ(manual.texts[kHistoryColumnMode], u"手動検索");
  EXPECT_EQ(manual.texts[kHistoryColumnDuration], u"1.0");
  EXPECT_FALSE(manual.newDevices);
  EXPECT_EQ(manual.iconId, 185);
  EXPECT_EQ(cancelled.texts[kHistoryColumnEnding], u"中断終了");
  EXPECT_EQ(cancelled.texts[kHistoryColumnDuration], u"0.9");
  EXPECT_EQ(running.texts[kHistoryColumnEnding], u"異常終了");
  EXPECT_EQ(running.texts[kHistoryColumnEnd], u"    /  /     :  :  ");
  EXPECT_EQ(running.texts[kHistoryColumnAnswered], u"    ");
}

TEST(HistoryListRows, DayBeforeEverySearchOrAShortLogShowsNothing) {
  EXPECT_TRUE(HistoryListRows(Bytes(DecemberLog()), Day(2026, 12, 13)).empty());
  EXPECT_TRUE(HistoryListRows(Bytes(DecemberLog().substr(0, 87)), Day(2026, 12, 31)).empty());
}

TEST(AlertListRows, OsPictureByClass) {
  struct Case {
    uint8_t type, subtype;
    int icon;
  } cases[] = {
      {0, 0, 131},  {1, 1, 134},  {3, 3, 135},  {5, 6, 137},  {2, 9, 146},   {4, 13, 147},
      {1, 18, 143}, {1, 31, 150}, {1, 20, 133}, {1, 0, 133},  {10, 0, 155},  {10, 4, 151},
      {10, 9, 155}, {11, 3, 132}, {12, 1, 156}, {12, 5, 156}, {12, 8, 156},  {13, 0, 156},
      {14, 0, 162}, {15, 0, 160}, {16, 0, 163}, {6, 0, 131},  {255, 0, 131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.type) << "/" << int(c.subtype));
    EXPECT_EQ(AlertOsIcon(c.type, c.subtype), c.icon);
  }
}

// A device's OS reads the same in the hub's device list and in the alert list: the text the engine
// wrote for it, else its class's name as the engine names it, else "未確認".
TEST(AlertListRows, TheOsReadsAsInTheDeviceList) {
  struct Case {
    const char* osText;  // UTF-8; the alert record's and the name file's
    uint8_t type, subtype, role;
    const char16_t* shown;
  } cases[] = {
      {"Mac Machine", 11, 3, 0, u"Mac Machine"},
      {"", 11, 3, 0, u"Mac Machine"},
      {"", 0, 0, 0, u"未確認"},
      {"Linux nas 6.1.0", 10, 4, 0, u"Linux nas 6.1.0"},
      {"", 1, 7, 1, u"Windows 2000"},
      {"Print 機器", 14, 0, 0, u"Print 機器"},
  };
  ControlRecord record{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.osText);
    const std::string sjis = platform::Utf8ToCp932(c.osText);
    AlertTableRow alert;
    alert.head.type = c.type;
    alert.head.subtype = c.subtype;
    alert.head.role = c.role;
    alert.slots[kSlotOsText] = sjis.empty() ? std::string(kAlertEmptySlot) : sjis;
    EXPECT_EQ(AlertListRowOf(alert).texts[kAlertColumnOs], c.shown);

    DeviceListRecord device{};
    device.type = c.type;
    device.subtype = c.subtype;
    device.role = c.role;
    DeviceNameRecord names{};
    SetFieldText(names.osText, sjis);
    LinkedDeviceRow row;
    LinkedDeviceRowFill(record, device, names, row);
    EXPECT_EQ(LinkedListRowOf(row, record).texts[kLinkedColumnOs], c.shown);
  }
}

AlertTable TableOf(const std::string& file) {
  AlertTable table;
  AlertTableParse(Bytes(file), table);
  return table;
}

TEST(AlertListRows, TextsOfARecord) {
  AlertFields a;
  a.key = 0xABCD;
  a.scanId = 0x1A2B3C4D;
  a.createdNow = 1;
  a.newToList = 1;
  a.seenCount = 42;
  a.type = 10;
  a.subtype = 4;
  const uint8_t mac[6] = {0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x03};
  std::memcpy(a.mac, mac, 6);
  a.address = "198.18.1.20";
  a.firstSeen = "2026/12/01 10:00:00";
  a.lastSeen = "2026/12/15 11:00:00";
  AlertFields b = a;
  b.key = 2;
  b.createdNow = 0;
  b.newToList = 0;
  const AlertTable table = TableOf(AlertFieldsRecord(a) + AlertFieldsRecord(b));
  const auto rows = AlertListRows(table);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].deviceKey, 0xABCDu);
  EXPECT_EQ(rows[0].osIconId, 151);
  EXPECT_EQ(rows[0].scanIconId, 181);
  EXPECT_TRUE(rows[0].newDevice);
  EXPECT_EQ(rows[0].texts[kAlertColumnAddress], u"198.18.1.20");
  EXPECT_EQ(rows[0].texts[kAlertColumnScanId], u"1A2B3C4D");
  EXPECT_EQ(rows[0].texts[kAlertColumnOs], u"Linux");
  EXPECT_EQ(rows[0].texts[kAlertColumnMac], u"AA:BB:CC:01:02:03");
  EXPECT_EQ(rows[0].texts[kAlertColumnCount], u"42");
  EXPECT_EQ(rows[0].texts[kAlertColumnFirstSeen], u"2026/12/01 10:00:00");
  EXPECT_EQ(rows[0].texts[kAlertColumnLastSeen], u"2026/12/15 11:00:00");
  EXPECT_EQ(rows[1].scanIconId, 182);
  EXPECT_FALSE(rows[1].newDevice);
}

TEST(AlertListRows, NewDeviceLookFollowsTheSettings) {
  struct Case {
    uint8_t highlight;
    bool newDevice, bold, red;
  } cases[] = {
      {1, true, true, false},   {2, true, true, true},    {3, true, false, false},
      {1, false, false, false}, {2, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.highlight) << " " << c.newDevice);
    ControlRecord record{};
    record.newDeviceHighlight = c.highlight;
    const RowLook look = NewDeviceLook(record, c.newDevice);
    EXPECT_EQ(look.bold, c.bold);
    EXPECT_EQ(look.red, c.red);
  }
}

ControlRecord TwoGroups() {
  ControlRecord record{};
  record.groupCount = 2;
  GroupRecord& first = record.groups[0];
  first.groupId = 1;
  std::strcpy(first.name, "Head office");
  first.switchCount = 2;
  first.switches[0].switchId = 11;
  std::strcpy(first.switches[0].name, "core");
  const uint8_t a0[4] = {198, 18, 0, 11}, a1[4] = {198, 18, 0, 12}, a2[4] = {198, 18, 1, 21};
  std::memcpy(first.switches[0].address, a0, 4);
  first.switches[1].switchId = 12;
  std::strcpy(first.switches[1].name, "edge");
  std::memcpy(first.switches[1].address, a1, 4);
  GroupRecord& second = record.groups[1];
  second.groupId = 2;
  std::strcpy(second.name, "Branch");
  second.switchCount = 1;
  second.switches[0].switchId = 21;
  std::strcpy(second.switches[0].name, "branch");
  std::memcpy(second.switches[0].address, a2, 4);
  return record;
}

TEST(AlertDetailRows, SixteenLinesOfTheDevice) {
  AlertFields a;
  a.key = 5;
  a.groupId = 1;
  a.switchNumber = 11;
  a.hubCount = 3;
  a.hubs = {11, 21, 99};  // 99 is no longer registered
  a.ports[0] = 3;
  a.ports[1] = 0;
  a.ports[2] = 17;
  a.seenCount = 9;
  const uint8_t mac[6] = {0x00, 0x0C, 0x29, 0xAB, 0xCD, 0xEF};
  std::memcpy(a.mac, mac, 6);
  a.address = "198.18.0.99";
  a.firstSeen = "2026/12/01 10:00:00";
  a.lastSeen = "2026/12/15 11:00:00";
  a.text = "$1,$--------$2,$Linux 6$3,$PC99$4,$WORK$5,$Acme$6,$--------$7,$d#----#\r\n";
  const AlertTable table = TableOf(AlertFieldsRecord(a));
  ASSERT_EQ(table.rows.size(), 1u);
  const auto rows = AlertDetailRows(table.rows[0], TwoGroups());
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0].item, u"スイッチングハブ情報");
  EXPECT_EQ(rows[1].detail, u"分類グループ名     : Head office");
  EXPECT_EQ(rows[2].detail, u"スイッチングハブ名 : core");
  EXPECT_EQ(rows[3].detail, u"ハブのアドレス     : 198.18.0.11, 198.18.1.21");
  EXPECT_EQ(rows[4].item, u"アラートデバイス情報");
  EXPECT_EQ(rows[5].detail, u"ハブのポート情報   : 3, 17");
  EXPECT_EQ(rows[6].detail, u"IPアドレス         : 198.18.0.99");
  EXPECT_EQ(rows[7].detail, u"MACアドレス        : 00:0C:29:AB:CD:EF");
  EXPECT_EQ(rows[8].detail, u"検知日             : 2026/12/01 10:00:00");
  EXPECT_EQ(rows[9].detail, u"更新日             : 2026/12/15 11:00:00");
  EXPECT_EQ(rows[10].detail, u"更新回数           : 9");
  EXPECT_EQ(rows[11].detail, u"ホスト名           : --------");
  EXPECT_EQ(rows[12].detail, u"コンピュータ名     : PC99");
  EXPECT_EQ(rows[13].detail, u"OS名（機器名）     : Linux 6");
  EXPECT_EQ(rows[14].detail, u"ドメイン名         : WORK");
  EXPECT_EQ(rows[15].detail, u"ベンダー名         : Acme");
}

TEST(AlertDetailRows, HubCountIsClampedToTheRecordsSlots) {
  AlertFields a;
  a.groupId = 1;
  a.switchNumber = 11;
  a.hubCount = 255;  // more than the 26 slots of the record
  a.hubs.assign(26, 11);
  a.hubs[25] = 12;
  // What follows the slots (byte 144 on) would be read as hub numbers without the clamp.
  a.text = "$1,$x#----#\r\n";
  std::string bytes = AlertFieldsRecord(a);
  testing::Put16(bytes, 144, 21);
  const AlertTable table = TableOf(bytes);
  ASSERT_EQ(table.rows.size(), 1u);
  const auto rows = AlertDetailRows(table.rows[0], TwoGroups());
  EXPECT_EQ(rows[3].detail, u"ハブのアドレス     : 198.18.0.11, 198.18.0.12");
}

TEST(AlertDetailRows, GroupNoLongerRegisteredLeavesTheHubLinesEmpty) {
  AlertFields a;
  a.groupId = 7;
  a.switchNumber = 70;
  const AlertTable table = TableOf(AlertFieldsRecord(a));
  const auto rows = AlertDetailRows(table.rows[0], TwoGroups());
  EXPECT_TRUE(rows[1].detail.empty());
  EXPECT_TRUE(rows[2].detail.empty());
  EXPECT_TRUE(rows[3].detail.empty());
  EXPECT_EQ(rows[5].detail, u"ハブのポート情報   : ");
}

TEST(LinkedListRows, AddressTexts) {
  const struct Case {
    uint8_t octets[4];
    const char16_t* text;
  } cases[] = {
      {{198, 18, 0, 7}, u"198.18.0.7"},
      {{10, 100, 255, 0}, u"10.100.255.0"},
      {{9, 99, 109, 250}, u"9.99.109.250"},
      // Not known: empty, as the alert list and the CSV exports leave it.
      {{0, 0, 0, 0}, u""},
  };
  ControlRecord record{};
  for (const Case& c : cases) {
    LinkedDeviceRow device;
    std::memcpy(device.octets, c.octets, 4);
    device.addressHost = static_cast<uint32_t>(c.octets[0]) << 24 | c.octets[1] << 16 |
                         c.octets[2] << 8 | c.octets[3];
    EXPECT_EQ(LinkedListRowOf(device, record).texts[kLinkedColumnAddress], c.text);
  }
}

}  // namespace
}  // namespace kestrin
