// The printer and UPS files across updates of one day, a day change and a year change. Expected
// bytes follow the layouts of the counter, day and history files.

#include "engine/store/counter_history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/store/store_fixture.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::MacName;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

std::string U32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}
std::string U16(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

StampRecordA At(int year, int month, int day, int hour, int minute, int second) {
  char text[15];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute,
                second);
  StampRecordA stamp{};
  std::memcpy(stamp.text, text, 14);
  stamp.year = static_cast<uint16_t>(year);
  stamp.month = static_cast<uint16_t>(month);
  stamp.day = static_cast<uint16_t>(day);
  stamp.hour = static_cast<uint16_t>(hour);
  stamp.minute = static_cast<uint16_t>(minute);
  stamp.second = static_cast<uint16_t>(second);
  return stamp;
}

class CounterHistoryTest : public testing::StoreTest {
 protected:
  DeviceEntry& Printer(uint32_t life, uint32_t powerOn) {
    DeviceEntry& device = DeviceCount > 0 ? DeviceTable[0] : AddDevice(0x61, 61);
    std::memcpy(device.valueBlock, &life, 4);
    std::memcpy(device.valueBlock + 4, &powerOn, 4);
    return device;
  }
  std::string File(const char* suffix) { return ReadWholeFile(Devs(MacName(0x61, suffix))); }
};

TEST_F(CounterHistoryTest, PrinterAcrossADayAndAYear) {
  // First update: no earlier files.
  PrinterHistoryUpdateAt(Printer(1000, 50), At(2025, 5, 17, 8, 9, 10));
  EXPECT_EQ(File(".prn.now"),
            U32(0xFFFFFFFF) + U32(1000) + U32(0xFFFFFFFF) + U32(50) + std::string(16, '\xFF'));
  EXPECT_EQ(File(".prn_time.file"), "20250517080910\r\n");
  std::string history = U32(0xFFFFFF8A) + U32(800784550) + U32(1000) + U32(50) + U32(0) + U32(0);
  EXPECT_EQ(File(".prn.hist.1"), history);

  // Same day: the previous values come from the last file, the record has no day mark.
  PrinterHistoryUpdateAt(Printer(1010, 51), At(2025, 5, 17, 9, 0, 0));
  EXPECT_EQ(File(".prn.now"), U32(1000) + U32(1010) + U32(50) + U32(51) + std::string(16, '\xFF'));
  EXPECT_EQ(File(".prn_time.file"), "20250517080910\r\n");
  history += U32(800787600) + U32(1010) + U32(51) + U32(0) + U32(0);
  EXPECT_EQ(File(".prn.hist.1"), history);

  // Next day: a day-marked record, the day file renewed.
  PrinterHistoryUpdateAt(Printer(1020, 52), At(2025, 5, 18, 7, 0, 0));
  EXPECT_EQ(File(".prn_time.file"), "20250518070000\r\n");
  history += U32(0xFFFFFF8A) + U32(800866800) + U32(1020) + U32(52) + U32(0) + U32(0);
  EXPECT_EQ(File(".prn.hist.1"), history);

  // A new year: the history of its parity held the year before last and starts again.
  WriteWholeFile(Devs(MacName(0x61, ".prn.hist.0")), "records of 2024");
  testing::FileWrittenAt(Devs(MacName(0x61, ".prn.hist.0")), "20241231180000");
  PrinterHistoryUpdateAt(Printer(1030, 53), At(2026, 1, 2, 10, 0, 0));
  EXPECT_EQ(File(".prn.hist.0"),
            U32(0xFFFFFF8A) + U32(820663200) + U32(1030) + U32(53) + U32(0) + U32(0));
  EXPECT_EQ(File(".prn.hist.1"), history);  // last year's stays
  EXPECT_EQ(File(".prn_time.file"), "20260102100000\r\n");
}

// A clock set back a year (a machine started on a wrong date, then corrected) finds the history of
// the year it comes back to written this year: the year's records stay, in both directions.
TEST_F(CounterHistoryTest, AClockSetBackAYearKeepsTheYearsHistory) {
  const std::string thisYear = Devs(MacName(0x61, ".prn.hist.0"));
  const std::string lastYear = Devs(MacName(0x61, ".prn.hist.1"));
  WriteWholeFile(thisYear, "records of 2026");
  testing::FileWrittenAt(thisYear, "20261216180000");
  WriteWholeFile(lastYear, "records of 2025");
  testing::FileWrittenAt(lastYear, "20251231180000");
  WriteWholeFile(Devs(MacName(0x61, ".prn_time.file")), "20261216180000\r\n");

  PrinterHistoryUpdateAt(Printer(1000, 50), At(2025, 3, 1, 8, 0, 0));  // the wrong date
  EXPECT_EQ(File(".prn.hist.1").substr(0, 15), "records of 2025");
  PrinterHistoryUpdateAt(Printer(1010, 51), At(2026, 12, 17, 8, 0, 0));  // corrected
  EXPECT_EQ(File(".prn.hist.0").substr(0, 15), "records of 2026");
}

TEST_F(CounterHistoryTest, UpsAcrossADay) {
  DeviceEntry& ups = AddDevice(0x62, 62);
  ups.valueBlock[0] = 95;  // first status byte
  ups.valueBlock[1] = 30;  // second status byte
  ups.valueBlock[2] = 7;   // not part of the values
  UpsHistoryUpdateAt(ups, At(2025, 5, 17, 8, 9, 10));
  const std::string now = ReadWholeFile(Devs(MacName(0x62, ".ups.now")));
  EXPECT_EQ(now, U16(0xFFFF) + U16(95) + U16(0xFFFF) + U16(30) + std::string(24, '\xFF'));
  std::string history =
      U32(0xFFFFFF8A) + U32(800784550) + U16(95) + U16(30) + std::string(12, '\0');
  EXPECT_EQ(ReadWholeFile(Devs(MacName(0x62, ".ups.hist.1"))), history);
  EXPECT_EQ(ReadWholeFile(Devs(MacName(0x62, ".ups_time.file"))), "20250517080910\r\n");

  ups.valueBlock[0] = 94;
  UpsHistoryUpdateAt(ups, At(2025, 5, 17, 9, 0, 0));
  EXPECT_EQ(ReadWholeFile(Devs(MacName(0x62, ".ups.now"))),
            U16(95) + U16(94) + U16(30) + U16(30) + std::string(24, '\xFF'));
  history += U32(800787600) + U16(94) + U16(30) + std::string(12, '\0');
  EXPECT_EQ(ReadWholeFile(Devs(MacName(0x62, ".ups.hist.1"))), history);
}

TEST_F(CounterHistoryTest, ShortLatestFileGivesNoPreviousValues) {
  WriteWholeFile(Devs(MacName(0x61, ".prn.now")), "short");
  PrinterHistoryUpdateAt(Printer(7, 8), At(2025, 5, 17, 8, 9, 10));
  EXPECT_EQ(File(".prn.now"),
            U32(0xFFFFFFFF) + U32(7) + U32(0xFFFFFFFF) + U32(8) + std::string(16, '\xFF'));
}

}  // namespace
}  // namespace kestrin
