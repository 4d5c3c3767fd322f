// The switching hub's detail view from a row of the switch status table: every field's form, the
// health values and their warning marks, and counters at their limits.

#include "manager/dialogs/switch_detail.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/manager/dialogs/detail_fixture.h"

namespace kestrin {
namespace {

using testing::DetailFixture;
using testing::Seconds;

// A row filled at the entry's documented offsets.
SwitchStatusRow HubRow() {
  std::string bytes(sizeof(SwitchEntry), '\0');
  const uint8_t address[] = {198, 19, 0, 2};
  std::memcpy(&bytes[12], address, 4);
  testing::Put8(bytes, 76, 45);  // CPU
  testing::Put8(bytes, 77, 99);  // memory
  testing::Put8(bytes, 78, 38);  // temperature
  testing::Put16(bytes, 82, 7);
  testing::Put16(bytes, 108, 120);
  testing::Put16(bytes, 110, 0xFFFF);
  testing::Put16(bytes, 112, 33);
  testing::Put16(bytes, 114, 31);
  testing::Put16(bytes, 116, 24);
  testing::Put16(bytes, 118, 30);
  testing::Put8(bytes, 122, 0x05);
  testing::Put32(bytes, 124, Seconds("20240315120000"));
  testing::Put32(bytes, 128, 0);
  testing::PutText(bytes, 136, "hub-read");
  const uint8_t mac[] = {0x02, 0x00, 0x5E, 0x10, 0xAB, 0xCD};
  std::memcpy(&bytes[184], mac, 6);
  testing::PutText(bytes, 224, "Floor 3 core");
  SwitchStatusRow row;
  std::memcpy(&row.entry, bytes.data(), bytes.size());
  row.model = "CoreSwitch 24";
  row.vendor = "Hub Maker";
  row.groupName = "\x96\x7B\x8E\xD0";  // 本社 in Shift_JIS
  return row;
}

TEST(SwitchDetailTest, ShowsTheHubAsTheLastSearchLeftIt) {
  DetailFixture f;
  f.WriteScanNow(std::string("2026/12/16 06:00:00\0", 20));
  const SwitchDetail d =
      SwitchDetailFill(HubRow(), 0x01 | 0x02 | 0x08, f.sources.applicationLogFolder);
  const std::pair<int, std::u16string> expected[] = {
      {578, u"本社"},
      {579, u"Floor 3 core"},
      {580, u"-----"},
      {581, u"198.19.0.2"},
      {582, u"02:00:5E:10:AB:CD"},
      {583, u"CoreSwitch 24"},
      {584, u"Hub Maker"},
      {585, u"24"},
      {586, u"6"},
      {587, u"120"},
      {588, u"65535"},
      {589, u"33"},
      {590, u"31"},
      {544, u"38 °C"},
      {545, u"45 %"},
      {546, u"99 %"},
      {591, u"********"},
      {592, u"-----"},
      {593, u"2024/03/15 12:00:00"},
      {594, u"----/--/-- --:--:--"},
      {597, u"検索処理中"},
      {599, u"2026/12/16 06:00:00"},
  };
  for (const auto& [control, text] : expected) {
    SCOPED_TRACE(control);
    EXPECT_EQ(d.texts.at(control), text);
  }
  // Health bits 0x05: temperature and memory in the warning colour, CPU not.
  EXPECT_TRUE(d.temperatureWarning);
  EXPECT_FALSE(d.cpuWarning);
  EXPECT_TRUE(d.memoryWarning);
}

// A router registered as a hub gives no bridge address and so no vendor: its MAC, vendor and
// missing model say that they are not known, where they showed 00:00:00:00:00:00 and "--------".
TEST(SwitchDetailTest, WhatTheHubDidNotTellShowsUnconfirmed) {
  DetailFixture f;
  SwitchStatusRow row = HubRow();
  std::memset(row.entry.bridgeMac, 0, sizeof row.entry.bridgeMac);
  row.vendor = "--------";
  row.model = "";
  const SwitchDetail d = SwitchDetailFill(row, 0x03, f.sources.applicationLogFolder);
  EXPECT_EQ(d.texts.at(kHubDetailMac), u"未確認");
  EXPECT_EQ(d.texts.at(kHubDetailVendor), u"未確認");
  EXPECT_EQ(d.texts.at(kHubDetailModel), u"未確認");
  EXPECT_EQ(d.texts.at(kHubDetailAddress), u"198.19.0.2");
}

TEST(SwitchDetailTest, HealthValuesOutsideTheirRangeAreNotShown) {
  struct Case {
    uint8_t value;
    bool shown;
  };
  const Case cases[] = {{0, false},   {1, true},    {99, true},  {100, false},
                        {253, false}, {254, false}, {255, false}};
  DetailFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    SwitchStatusRow row = HubRow();
    row.entry.temperature = row.entry.cpuPercent = row.entry.memoryPercent = c.value;
    const SwitchDetail d = SwitchDetailFill(row, 0, f.sources.applicationLogFolder);
    const std::u16string number = testing::U16(std::to_string(c.value));
    EXPECT_EQ(d.texts.at(544), c.shown ? number + u" °C" : u"-----");
    EXPECT_EQ(d.texts.at(545), c.shown ? number + u" %" : u"-----");
    EXPECT_EQ(d.texts.at(546), c.shown ? number + u" %" : u"-----");
    EXPECT_EQ(d.texts.at(597), u"未起動");
    EXPECT_EQ(d.texts.at(599), u"----/--/-- --:--:--");
  }
}

TEST(SwitchDetailTest, VirtualPortsAreThePlainDifference) {
  DetailFixture f;
  SwitchStatusRow row = HubRow();
  row.entry.accessPorts = 26;
  row.entry.interfaces = 2;
  EXPECT_EQ(SwitchDetailFill(row, 0, f.sources.applicationLogFolder).texts.at(586), u"-24");
  row.entry.accessPorts = 0;
  row.entry.interfaces = 0xFFFF;
  EXPECT_EQ(SwitchDetailFill(row, 0, f.sources.applicationLogFolder).texts.at(586), u"65535");
}

// A hub never searched shows its registration; what only its agent can tell is not known yet.
TEST(SwitchDetailTest, AHubNeverSearchedShowsItsRegistration) {
  DetailFixture f;
  SwitchStatusRow row;
  row.entry.address[0] = 198;
  row.entry.address[1] = 18;
  row.entry.address[3] = 1;
  const SwitchDetail d = SwitchDetailFill(row, 0, f.sources.applicationLogFolder);
  EXPECT_EQ(d.texts.at(578), u"-----");
  EXPECT_EQ(d.texts.at(579), u"-----");
  EXPECT_EQ(d.texts.at(581), u"198.18.0.1");
  EXPECT_EQ(d.texts.at(582), u"未確認");
  EXPECT_EQ(d.texts.at(583), u"未確認");
  EXPECT_EQ(d.texts.at(593), u"----/--/-- --:--:--");
  EXPECT_FALSE(d.temperatureWarning || d.cpuWarning || d.memoryWarning);
}

}  // namespace
}  // namespace kestrin
