// The port text and the linked-device rows, from a hub's files written by hand in a temporary
// Devs folder.

#include "manager/portmap/port_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/switch_port_files.h"
#include "manager/portmap/if_type_names.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

constexpr uint32_t kKey = 0xC6120005;  // 198.18.0.5
constexpr char kPrefix[] = "C6120005";

// Interface lines as the poll writes them: bridge port, ifIndex, admin, oper, type, MTU, speed,
// name, in octets, ucast, nucast, discards, errors, unknown, out octets, ucast, nucast, discards,
// errors, MAC.
const std::string kLine0 =
    "00001,00001,1,1,0006,01500,000100000000,Port 1,1234567,10,20,1,2,3,7654321,30,40,4,5,"
    "00-11-22-33-44-01\r\n";
const std::string kLine1 =
    "00002,00002,2,2,0117,09000,000010000000,Port 2,0,0,0,0,0,0,0,0,0,0,0,00-11-22-33-44-02\r\n";
const std::string kLine2 =
    "00003,00003,3,7,0300,01500,000000999999,Port 3,0,0,0,0,0,0,0,0,0,0,0,00-11-22-33-44-03\r\n";
// A port whose agent gave neither state: the engine writes 0 for each.
const std::string kLine3 =
    "00004,00004,0,0,0006,01500,000100000000,Port 4,0,0,0,0,0,0,0,0,0,0,0,00-11-22-33-44-04\r\n";

std::u16string Right17(const std::u16string& number) {
  return std::u16string(17 - number.size(), u' ') + number;
}

class PortInfoTest : public ::testing::Test {
 protected:
  PortInfoTest() { hub.devsFolder = platform::Utf8ToUtf16(dir.Path()), hub.key = kKey; }

  std::string HubFile(const char* suffix) const { return dir.File(kPrefix + std::string(suffix)); }

  void WriteInterfaces(const std::string& lines) {
    testing::WriteWholeFile(HubFile(kSwitchInterfaceSuffix), lines);
  }
  void WriteTraffic(const std::vector<TrafficPortRecord>& records) {
    std::string bytes(kTrafficFileBytes, '\0');
    std::memcpy(bytes.data(), records.data(), records.size() * sizeof(TrafficPortRecord));
    testing::WriteWholeFile(HubFile(kSwitchTrafficSuffix), bytes);
  }
  static ForwardingEntry Forwarding(uint32_t address, uint8_t last, std::vector<uint16_t> ports) {
    ForwardingEntry entry{};
    std::memset(entry.portIfIndex, 0xFF, sizeof entry.portIfIndex);
    for (size_t i = 0; i < ports.size(); ++i) entry.portIfIndex[i] = ports[i];
    entry.addressHost = address;
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, last};
    std::memcpy(entry.mac, mac, 6);
    return entry;
  }
  void WriteForwarding(const std::vector<ForwardingEntry>& entries) {
    std::string bytes(entries.size() * sizeof(ForwardingEntry), '\0');
    std::memcpy(bytes.data(), entries.data(), bytes.size());
    testing::WriteWholeFile(HubFile(kSwitchForwardingSuffix), bytes);
  }
  static LinkRecord Link(uint8_t last, const char* dns, bool notStored) {
    LinkRecord record{};
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, last};
    std::memcpy(record.mac, mac, 6);
    std::strncpy(record.dnsName, dns, sizeof record.dnsName - 1);
    std::strcpy(record.netbiosName, "PC-ONE");
    std::strcpy(record.workgroup, "WORKGROUP");
    std::strcpy(record.osText, "Windows 10");
    std::strcpy(record.vendorName, "\x83\x65\x83\x58\x83\x67");  // テスト in Shift_JIS
    record.notStored = notStored ? 1 : 0;
    return record;
  }

  testing::TempDir dir;
  PortInfoHub hub;
};

TEST_F(PortInfoTest, TotalsOfAPortWithItsLinkedDevices) {
  WriteInterfaces(kLine0 + kLine1 + kLine2);
  // Three devices on port 1 (one of them also seen on port 2), one only on port 2; the link
  // file knows the first two.
  WriteForwarding({Forwarding(0xC6120010, 0x10, {1}), Forwarding(0xC6120011, 0x11, {1, 2}),
                   Forwarding(0xC6120012, 0x12, {2}), Forwarding(0, 0x13, {1})});
  const std::vector<LinkRecord> links = {Link(0x10, "one.example", true), Link(0x11, "", false)};
  hub.linkImage = links;

  const PortInfo info = ShowPortInfo(hub, 0, kCounterTotals);
  const std::u16string expected =
      u"\n  InterfaceName:Port 1\n      MediaType:ethernetCsmacd(6)\n        MtuSize:1500\n"
      u"     MediaSpeed:100 Mb/s\n   AdminsStatus:Enable\n     OperStatus:up\n\n"
      u"   ConnectCount:  3\n       InOctets:        1,234,567\n"
      u"      OutOctets:        7,654,321\n    InUcastPkts:               10\n"
      u"   InNUcastPkts:               20\n   OutUcastPkts:               30\n"
      u"  OutNUcastPkts:               40\n      CheckPkts:     (1,2,3)(4,5)\n";
  EXPECT_EQ(platform::Utf16ToUtf8(info.text), platform::Utf16ToUtf8(expected));
  EXPECT_TRUE(info.shown);
  EXPECT_FALSE(info.marks.any());  // no traffic file

  ASSERT_EQ(info.rows.size(), 3u);
  const PortDeviceRow& first = info.rows[0];
  EXPECT_EQ(first.texts[kPortDeviceAddress], u"198.18.0.16");
  EXPECT_EQ(first.texts[kPortDeviceMac], u"00:11:22:AA:BB:10");
  EXPECT_EQ(first.texts[kPortDeviceDnsName], u"one.example");
  EXPECT_EQ(first.texts[kPortDeviceNetbiosName], u"PC-ONE");
  EXPECT_EQ(first.texts[kPortDeviceOsText], u"Windows 10");
  EXPECT_EQ(first.texts[kPortDeviceVendor], u"テスト");
  EXPECT_EQ(first.texts[kPortDeviceWorkgroup], u"WORKGROUP");
  EXPECT_TRUE(first.isNew);
  // An empty name in the link record, and a device the link file lacks.
  EXPECT_EQ(info.rows[1].texts[kPortDeviceDnsName], u"-----");
  EXPECT_EQ(info.rows[1].texts[kPortDeviceNetbiosName], u"PC-ONE");
  EXPECT_FALSE(info.rows[1].isNew);
  // A device whose address the hub's tables did not give has none, as in the device lists.
  EXPECT_EQ(info.rows[2].texts[kPortDeviceAddress], u"");
  for (int c = kPortDeviceDnsName; c < kPortDeviceColumns; ++c) {
    EXPECT_EQ(info.rows[2].texts[c], u"-----");
  }
}

TEST_F(PortInfoTest, StatesTypesAndSpeedsOfOtherLines) {
  WriteInterfaces(kLine0 + kLine1 + kLine2);
  const PortInfo second = ShowPortInfo(hub, 1, kCounterTotals);
  EXPECT_NE(second.text.find(u"      MediaType:gigabitEthernet(117)\n"), std::u16string::npos);
  EXPECT_NE(second.text.find(u"     MediaSpeed:10 Mb/s\n"), std::u16string::npos);
  EXPECT_NE(second.text.find(u"   AdminsStatus:Disable\n     OperStatus:down\n"),
            std::u16string::npos);
  EXPECT_NE(second.text.find(u"       InOctets:" + Right17(u"0") + u"\n"), std::u16string::npos);
  EXPECT_NE(second.text.find(u"   ConnectCount:  0\n"), std::u16string::npos);
  const PortInfo third = ShowPortInfo(hub, 2, kCounterTotals);
  EXPECT_NE(third.text.find(u"      MediaType:?????\n"), std::u16string::npos);
  EXPECT_NE(third.text.find(u"     MediaSpeed:999 kb/s\n"), std::u16string::npos);
  EXPECT_NE(third.text.find(u"   AdminsStatus:testing\n     OperStatus:testing\n"),
            std::u16string::npos);
}

TEST_F(PortInfoTest, StatesTheHubDidNotGiveAreUnknown) {
  WriteInterfaces(kLine0 + kLine1 + kLine2 + kLine3);
  const PortInfo fourth = ShowPortInfo(hub, 3, kCounterTotals);
  EXPECT_TRUE(fourth.shown);
  EXPECT_NE(fourth.text.find(u"   AdminsStatus:Unknown\n     OperStatus:Unknown\n"),
            std::u16string::npos);
}

TEST(IfTypeTextTest, NamesTheRegistryTypesOnly) {
  const struct {
    uint32_t type;
    const char16_t* text;
  } cases[] = {{6, u"ethernetCsmacd(6)"},
               {1, u"other(1)"},
               {71, u"ieee80211(71)"},
               {234, u"atmbond(234)"},
               {0, u"?????"},
               {235, u"?????"},
               {300, u"?????"},
               {24, u"softwareLoopback(24)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(IfTypeText(c.type), c.text);
  }
}

TEST(MediaSpeedTextTest, KilobitsBelowAMillionElseMegabits) {
  const struct {
    int64_t speed;
    const char16_t* text;
  } cases[] = {{100000000, u"100 Mb/s"},
               {10000000, u"10 Mb/s"},
               {999999, u"999 kb/s"},
               {0, u"0 kb/s"},
               {-5, u"-5"},
               {1000000, u"1 Mb/s"},
               // The highest speed a 32-bit gauge reports is no negative number.
               {4294967295, u"4294 Mb/s"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    EXPECT_EQ(MediaSpeedText(c.speed), c.text);
  }
}

TEST_F(PortInfoTest, DifferencesAndAlertMarksComeFromTheTrafficRecord) {
  WriteInterfaces(kLine0 + kLine1 + kLine2);
  std::vector<TrafficPortRecord> records(3);
  records[0].receiveAlerts = kPortAlertOctets;
  records[0].delta.inOctets = 5000000000ull;
  records[0].delta.outOctets = 42;
  records[0].delta.inUcastPkts = 7;
  records[0].delta.inErrors = 9;
  records[1].sendAlerts = kPortAlertDiscards;
  WriteTraffic(records);

  const PortInfo first = ShowPortInfo(hub, 0, kCounterDifferences);
  EXPECT_NE(first.text.find(u"       InOctets:" + Right17(u"5,000,000,000") + u"\n"),
            std::u16string::npos);
  EXPECT_NE(first.text.find(u"      OutOctets:" + Right17(u"42") + u"\n"), std::u16string::npos);
  EXPECT_NE(first.text.find(u"    InUcastPkts:" + Right17(u"7") + u"\n"), std::u16string::npos);
  EXPECT_NE(first.text.find(u"      CheckPkts:" + Right17(u"(0,9,0)(0,0)") + u"\n"),
            std::u16string::npos);
  EXPECT_TRUE(first.marks.inOctets);
  EXPECT_FALSE(first.marks.outOctets);
  EXPECT_FALSE(first.marks.checkPkts);
  // A send-side discards alert marks the error line only; the marks do not depend on the mode.
  const PortInfo second = ShowPortInfo(hub, 1, kCounterTotals);
  EXPECT_FALSE(second.marks.inOctets);
  EXPECT_FALSE(second.marks.outOctets);
  EXPECT_TRUE(second.marks.checkPkts);
  // A record never filled shows zero differences.
  const PortInfo third = ShowPortInfo(hub, 2, kCounterDifferences);
  EXPECT_NE(third.text.find(u"       InOctets:" + Right17(u"0") + u"\n"), std::u16string::npos);
}

TEST_F(PortInfoTest, APortWithoutALineShowsDashes) {
  const std::u16string dashes =
      u"\n  InterfaceName:---\n      MediaType:---\n        MtuSize:---\n     MediaSpeed:---\n"
      u"   AdminsStatus:---\n     OperStatus:---\n\r\n   ConnectCount:---\n       InOctets:---\n"
      u"      OutOctets:---\n    InUcastPkts:---\n   InNUcastPkts:---\n   OutUcastPkts:---\n"
      u"  OutNUcastPkts:---\n      CheckPkts:---\n";
  // No interface list at all.
  PortInfo info = ShowPortInfo(hub, 0, kCounterTotals);
  EXPECT_EQ(info.text, dashes);
  EXPECT_FALSE(info.shown);
  EXPECT_TRUE(info.rows.empty());
  // An entry beyond the last line; a device on "port" 0xFFFF is no device of it.
  WriteInterfaces(kLine0);
  WriteForwarding({Forwarding(0xC6120010, 0x10, {1})});
  info = ShowPortInfo(hub, 1, kCounterTotals);
  EXPECT_EQ(info.text, dashes);
  EXPECT_TRUE(info.rows.empty());
}

TEST_F(PortInfoTest, AWideIndexPortMatchesNoFreePlace) {
  WriteInterfaces(
      "00001,65535,1,1,0006,01500,000100000000,Wide,0,0,0,0,0,0,0,0,0,0,0,00-11-22-33-44-01\r\n");
  WriteForwarding({Forwarding(0xC6120010, 0x10, {1})});
  const PortInfo info = ShowPortInfo(hub, 0, kCounterTotals);
  EXPECT_TRUE(info.shown);
  EXPECT_TRUE(info.rows.empty());
  EXPECT_NE(info.text.find(u"   ConnectCount:  0\n"), std::u16string::npos);
}

TEST(PortAlertRangesTest, UnderlinesTheMarkedLines) {
  const std::u16string text =
      u"\n  InterfaceName:P\n      MediaType:x\n        MtuSize:1\n     MediaSpeed:1 Mb/s\n"
      u"   AdminsStatus:Enable\n     OperStatus:up\n\n   ConnectCount:  0\n"
      u"       InOctets:1\n      OutOctets:22\n    InUcastPkts:0\n   InNUcastPkts:0\n"
      u"   OutUcastPkts:0\n  OutNUcastPkts:0\n      CheckPkts:(0,0,0)(0,0)\n";
  const auto at = [&](std::u16string_view line) { return static_cast<int>(text.find(line)); };
  PortAlertMarks marks;
  marks.inOctets = marks.outOctets = marks.checkPkts = true;
  const auto ranges = PortAlertRanges(text, marks);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].start, at(u"       InOctets:1"));
  EXPECT_EQ(ranges[0].length, 17);
  EXPECT_EQ(ranges[1].start, at(u"      OutOctets:22"));
  EXPECT_EQ(ranges[1].length, 18);
  EXPECT_EQ(ranges[2].start, at(u"      CheckPkts:"));
  EXPECT_EQ(ranges[2].start + ranges[2].length, static_cast<int>(text.size()) - 1);
  marks.inOctets = marks.checkPkts = false;
  ASSERT_EQ(PortAlertRanges(text, marks).size(), 1u);
  EXPECT_EQ(PortAlertRanges(text, marks)[0].start, ranges[1].start);
}

}  // namespace
}  // namespace kestrin
