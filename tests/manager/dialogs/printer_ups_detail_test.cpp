// The printer and UPS detail view: counters and their change from ".prn.now", UPS states and
// values from the value block and ".ups.now", the time on battery, and damaged files.

#include "manager/dialogs/printer_ups_detail.h"

#include <gtest/gtest.h>

#include "tests/manager/dialogs/detail_fixture.h"

namespace kestrin {
namespace {

using testing::DetailFixture;
using testing::Put16;
using testing::Put32;

// ".prn.now": previous and current life count, previous and current power-on count, 16 x 0xFF.
std::string PrinterNow(uint32_t previousLife, uint32_t life, uint32_t previousPower,
                       uint32_t power) {
  std::string bytes(32, '\xFF');
  Put32(bytes, 0, previousLife);
  Put32(bytes, 4, life);
  Put32(bytes, 8, previousPower);
  Put32(bytes, 12, power);
  return bytes;
}

// ".ups.now": previous and current value 1, previous and current value 2 (u16), 24 x 0xFF.
std::string UpsNow(uint16_t previous1, uint16_t value1, uint16_t previous2, uint16_t value2) {
  std::string bytes(32, '\xFF');
  Put16(bytes, 0, previous1);
  Put16(bytes, 2, value1);
  Put16(bytes, 4, previous2);
  Put16(bytes, 6, value2);
  return bytes;
}

TEST(PrinterDetailTest, CountersWithTheirChange) {
  DetailFixture f;
  f.row.osType = 14;
  f.row.values[8] = 2;
  f.row.values[9] = 3;
  f.row.values[10] = 0x4A;
  f.WriteDeviceFile(".prn.now", PrinterNow(1200, 1234, 80, 75));
  const PrinterUpsDetail d = PrinterUpsDetailFill(f.row, f.sources);
  const std::pair<int, std::u16string> expected[] = {
      {579, u"Print 機器"},
      {572, u"印刷回数"},
      {573, u"電源ON"},
      {541, u"--------"},
      {542, u"--------"},
      {543, u"--------"},
      {544, u"-----"},
      {545, u"-----"},
      {546, u"-----"},
      {547, u"デバイスステータス : (2)"},
      {548, u"プリンタステータス : (3)"},
      {549, u"ステータスコード : (4A)"},
      {604, u"1200"},
      {606, u"1234"},
      {608, u"+34"},
      {605, u"80"},
      {607, u"75"},
      {609, u"-5"},  // a count that went down
  };
  for (const auto& [control, text] : expected) {
    SCOPED_TRACE(control);
    EXPECT_EQ(d.texts.at(control), text);
  }
  EXPECT_TRUE(d.removedControls.empty());
}

TEST(PrinterDetailTest, CountsThatAreNotThere) {
  struct Case {
    const char* name;
    std::string file;
    bool write;
    std::u16string previous, current, change;
  };
  const Case cases[] = {
      // Without a previous count the whole count is the change.
      {"no previous", PrinterNow(0xFFFFFFFF, 500, 0, 0), true, u"-----", u"500", u"+500"},
      {"no current", PrinterNow(400, 0xFFFFFFFF, 0, 0), true, u"400", u"-----", u"-----"},
      {"unchanged", PrinterNow(7, 7, 0, 0), true, u"7", u"7", u"+0"},
      {"beyond 31 bits", PrinterNow(0x7FFFFFFF, 0x80000001, 0, 0), true, u"2147483647",
       u"2147483649", u"+2"},
      // The counter passed 2^32 since the last poll: it moved on by 256 + 140.
      {"wrapped", PrinterNow(0xFFFFFF00, 140, 0, 0), true, u"4294967040", u"140", u"+396"},
      // Half the counter's range either way is as far as a change can tell; the half itself
      // counts as a fall.
      {"half the range on", PrinterNow(10, 0x80000009, 0, 0), true, u"10", u"2147483657",
       u"+2147483647"},
      {"half the range", PrinterNow(0, 0x80000000, 0, 0), true, u"0", u"2147483648",
       u"-2147483648"},
      {"missing file", "", false, u"-----", u"-----", u"-----"},
      {"short file", PrinterNow(1, 2, 3, 4).substr(0, 31), true, u"-----", u"-----", u"-----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetailFixture f;
    f.row.osType = 14;
    if (c.write) f.WriteDeviceFile(".prn.now", c.file);
    const PrinterUpsDetail d = PrinterUpsDetailFill(f.row, f.sources);
    EXPECT_EQ(d.texts.at(604), c.previous);
    EXPECT_EQ(d.texts.at(606), c.current);
    EXPECT_EQ(d.texts.at(608), c.change);
  }
}

TEST(UpsDetailTest, Enterprise318Ups) {
  DetailFixture f;
  f.row.osType = 16;
  f.row.osSubtype = 2;
  f.row.texts[kTextDomain] = "Smart-UPS 1500";
  f.row.texts[kTextNetbiosName] = "AS0123456789";
  f.row.texts[kTextDnsName] = "ups1.example";
  f.row.values[2] = 3;
  f.row.values[3] = 4;
  f.row.values[4] = 2;
  f.WriteDeviceFile(".ups.now", UpsNow(100, 97, 0xFFFF, 31));
  const PrinterUpsDetail d = PrinterUpsDetailFill(f.row, f.sources);
  const std::pair<int, std::u16string> expected[] = {
      {579, u"UPS"},
      {553, u"UPSモデル名"},
      {580, u"Smart-UPS 1500"},
      {554, u"シリアルナンバー"},
      {581, u"AS0123456789"},
      {544, u"バッテリ駆動"},
      {545, u"不明"},
      {546, u"バッテリ異常"},
      {547, u"バッテリ交換 : 必要"},
      {548, u""},
      {549, u""},
      {604, u" 100%"},
      {606, u"  97%"},
      {605, u"-----"},
      {607, u"  31°"},
  };
  for (const auto& [control, text] : expected) {
    SCOPED_TRACE(control);
    EXPECT_EQ(d.texts.at(control), text);
  }
  EXPECT_EQ(d.removedControls, (std::vector<int>{602, 603, 608, 609}));
}

TEST(UpsDetailTest, UpsMibUpsStates) {
  struct Case {
    uint8_t source;
    uint8_t battery;
    std::u16string sourceText;
    std::u16string batteryText;
  };
  const Case cases[] = {
      {1, 1, u"不明 1", u"不明 1"},     {2, 2, u"供給原なし", u"正常"},
      {3, 3, u"商用電源", u"容量低下"}, {4, 4, u"バイパス", u"バッテリ異常"},
      {5, 5, u"バッテリ", u"不明 2"},   {6, 0, u"昇圧中", u"不明 2"},
      {7, 0, u"降圧中", u"不明 2"},     {8, 0, u"不明 2", u"不明 2"},
  };
  DetailFixture f;
  f.row.osType = 16;
  f.row.osSubtype = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.source));
    f.row.values[2] = c.source;
    f.row.values[3] = c.battery;
    const PrinterUpsDetail d = PrinterUpsDetailFill(f.row, f.sources);
    EXPECT_EQ(d.texts.at(544), c.sourceText);
    EXPECT_EQ(d.texts.at(546), c.batteryText);
    EXPECT_EQ(d.texts.at(554), u"ファームウェア");
    EXPECT_EQ(d.texts.at(547), u"");
    EXPECT_EQ(d.texts.at(604), u"-----");  // no ".ups.now"
  }
  // The enterprise-318 output states.
  f.row.osSubtype = 2;
  const std::pair<uint8_t, std::u16string> enterprise[] = {
      {1, u"不明 1"}, {2, u"商用電源"}, {3, u"バッテリ駆動"}, {9, u"不明 2"}};
  for (const auto& [source, text] : enterprise) {
    f.row.values[2] = source;
    EXPECT_EQ(PrinterUpsDetailFill(f.row, f.sources).texts.at(544), text);
  }
  const std::pair<uint8_t, std::u16string> replace[] = {
      {1, u"バッテリ交換 : 不要"}, {2, u"バッテリ交換 : 必要"}, {0, u"バッテリ交換 : 不明"}};
  for (const auto& [indicator, text] : replace) {
    f.row.values[4] = indicator;
    EXPECT_EQ(PrinterUpsDetailFill(f.row, f.sources).texts.at(547), text);
  }
}

TEST(UpsDetailTest, TimeOnBatteryFromTheValueBlock) {
  DetailFixture f;
  f.row.osType = 16;
  f.row.osSubtype = 1;
  f.row.values[8] = 0x74;  // 3,700 little-endian
  f.row.values[9] = 0x0E;
  EXPECT_EQ(PrinterUpsDetailFill(f.row, f.sources).texts.at(545), u"1時間 1分");
}

TEST(UpsDetailTest, BatteryTimeForms) {
  struct Case {
    uint32_t seconds;
    std::u16string text;
  };
  const Case cases[] = {
      {90061, u"1日 1時 1分"},
      {88200, u"1日 0時 30分"},
      {3700, u"1時間 1分"},
      {3600, u"60分 0秒"},
      {60, u"60秒"},
      {0, u"-----"},
      {61, u"1分 1秒"},
      {86400, u"24時間 0分"},
      {86401, u"1日 0時 0分"},
      // A whole minute or hour left over is counted, not dropped.
      {90060, u"1日 1時 1分"},
      {3660, u"1時間 1分"},
      {90000, u"1日 1時 0分"},
      {0xFFFFFFFF, u"49710日 6時 28分"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(BatteryTimeText(c.seconds), c.text);
  }
}

}  // namespace
}  // namespace kestrin
