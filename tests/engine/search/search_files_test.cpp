// The files a search writes, byte by byte: the search log line at the start and the end,
// ScanNow.date, a hub's state file (as first created, after a search that recognised the hub and
// after one that did not) and its counter files. Every expected byte is written here from the
// files' documented layouts, never taken from what the code produced.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/stamp.h"
#include "engine/core/folders.h"
#include "engine/core/switch_table.h"
#include "engine/search/scan_log.h"
#include "engine/search/switch_history.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

std::u16string Wide(const std::string& utf8) { return platform::Utf8ToUtf16(utf8); }

StampRecordA Stamp(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                   uint16_t second) {
  StampRecordA stamp{};
  char text[64];
  std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", year, month, day, hour, minute,
                second);
  std::memcpy(stamp.text, text, 14);
  stamp.year = year;
  stamp.month = month;
  stamp.day = day;
  stamp.hour = hour;
  stamp.minute = minute;
  stamp.second = second;
  return stamp;
}

// Puts little-endian numbers and texts into an expected byte image.
void Put(std::string& bytes, size_t offset, const std::string& value) {
  bytes.replace(offset, value.size(), value);
}
std::string Le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v & 0xFFFF)) + Le16(uint16_t(v >> 16)); }

// 2025-05-17 08:09:10 is 800,784,550 seconds after 2000-01-01 00:00:00.
constexpr uint32_t kStartSeconds = 800784550;

TEST(ScanLogTest, LineAtTheStartAndRewrittenAtTheEnd) {
  TempDir dir;
  const std::u16string path = Wide(dir.File("Scan105.log"));
  ScanLogRecord line = ScanLogStartRecord(Stamp(2025, 5, 17, 8, 9, 10), kStartSeconds, true);

  std::string start(88, ' ');
  Put(start, 0, Le32(kStartSeconds));
  Put(start, 4, Le32(0));
  Put(start, 8, "20250517080910");
  Put(start, 36, "M -0");
  Put(start, 40, std::string(18, '\0'));  // nine phase durations
  Put(start, 58, std::string(8, '\0'));   // summary, 59, 60, 62, seconds
  Put(start, 86, "\r\n");
  // A log that already holds a line from another search: the new line goes after it.
  const std::string earlier(88, 'x');
  WriteWholeFile(dir.File("Scan105.log"), earlier);
  EXPECT_EQ(ScanLogAppend(path, line), 2);
  EXPECT_EQ(ReadWholeFile(dir.File("Scan105.log")), earlier + start);

  line.durationMs = 1234;
  line.phaseMs[kScanPhaseHubPoll] = 100;
  line.phaseMs[kScanPhaseNetbios] = 700;
  line.phaseMs[kScanPhaseDns] = 9;
  line.hubAlertSummary = kSummaryTrafficAlert;
  line.durationSeconds = 61;
  ScanLogEndFill(line, Stamp(2025, 5, 17, 8, 10, 11), false, 3, {2, 1, 5, 0, 4});
  ScanLogRewrite(path, 2, line);

  std::string end = start;
  Put(end, 4, Le32(1234));
  Put(end, 22, "20250517081011");
  Put(end, 37, "N");
  Put(end, 39, "1");
  Put(end, 40, Le16(100));
  Put(end, 44, Le16(700));
  Put(end, 56, Le16(9));
  Put(end, 58, "\x02");
  Put(end, 64, Le16(61));
  Put(end, 66, "00020001000500000004");
  EXPECT_EQ(ReadWholeFile(dir.File("Scan105.log")), earlier + end);

  // A cancelled timer search without new devices.
  ScanLogRecord timer = ScanLogStartRecord(Stamp(2025, 5, 17, 8, 9, 10), kStartSeconds, false);
  ScanLogEndFill(timer, Stamp(2025, 5, 17, 8, 9, 12), true, 0, {0, 0, 0, 0, 0});
  EXPECT_EQ(timer.mode, 'T');
  EXPECT_EQ(timer.ending, 'C');
  EXPECT_EQ(timer.newDevicesFound, '0');
  EXPECT_EQ(std::string(timer.counts, 20), "00000000000000000000");
}

TEST(ScanLogTest, FileNamesFollowTheYearSlotAndMonth) {
  const struct {
    uint16_t year, month;
    const char* log;
    const char* report;
  } cases[] = {
      {2025, 5, "/logs/Scan105.log", "/logs/Scan105.report"},
      {2026, 12, "/logs/Scan212.log", "/logs/Scan212.report"},
      {2030, 5, "/logs/Scan105.log", "/logs/Scan105.report"},  // five years on: the same slot
      {2000, 1, "/logs/Scan101.log", "/logs/Scan101.report"},
      {2029, 10, "/logs/Scan510.log", "/logs/Scan510.report"},
      {1999, 12, "", ""},  // no slot before 2000
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    const ScanFilePaths paths = ScanFilePathsFor(u"/logs", Stamp(c.year, c.month, 1, 0, 0, 0));
    EXPECT_EQ(paths.log, Wide(c.log));
    EXPECT_EQ(paths.report, Wide(c.report));
  }
  EXPECT_TRUE(ScanFilePathsFor(u"", Stamp(2025, 5, 1, 0, 0, 0)).log.empty());
}

TEST(ScanLogTest, ScanNowHoldsTheStartAsTextAndANul) {
  TempDir dir;
  WriteWholeFile(dir.File("ScanNow.date"), std::string(40, 'o'));  // the last search's, longer
  ScanNowWrite(Wide(dir.Path()), Stamp(2026, 12, 1, 0, 0, 5));
  EXPECT_EQ(ReadWholeFile(dir.File("ScanNow.date")), std::string("2026/12/01 00:00:05\0", 20));
}

// ---- The hub's state and counter files -------------------------------------------------------

class SwitchHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"ABCD", "Devs", "Log"}) {
      ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0770), 0);
    }
    Folders.abcd = Wide(dir.File("ABCD"));
    Folders.devs = Wide(dir.File("Devs"));
    SwitchCount = 1;
    SwitchTable[0] = SwitchEntry{};
    SwitchRequests[0] = SnmpRequestState{};
    SwitchTextTable[0] = SwitchTexts{};
    SwitchEntry& hub = SwitchTable[0];
    // Registration fields, which the first state file carries ...
    const uint8_t address[4] = {198, 18, 60, 2};
    std::memcpy(hub.address, address, 4);
    hub.addressNet = 0x023C12C6;
    hub.key = 0xC6123C02;
    std::strcpy(hub.addressText, "198.18.60.2");
    hub.discoveryWord = 0x0102;
    hub.processorPoolMb = 0x0304;
    hub.snmpRetries = 2;
    hub.snmpTimeout = 300;
    hub.cpuPercent = 10;
    hub.memoryPercent = 20;
    hub.temperature = 30;
    hub.groupId = 7;
    hub.switchNumber = 12;
    hub.cpuCapability = 0x11;
    hub.memoryCapability = 0x22;
    hub.temperatureCapability = 0x33;
    std::strcpy(hub.readCommunity, "rd-comm");
    std::strcpy(hub.writeCommunity, "wr-comm");
    // ... and fields it does not.
    hub.groupRegisteredAt = 0x11111111;
    hub.registeredAt = 0x22222222;
    const uint8_t mask[4] = {255, 255, 255, 0};
    std::memcpy(hub.mask, mask, 4);
    hub.processorRows = 5;
    hub.discoveryByte79 = 40;
    hub.nextHopNet = 0x01020304;
    hub.vendorCode = 0x29;
    hub.forwardingEntries = 9;
    hub.bridgeMac[0] = 0x02;
    std::strcpy(hub.name, "hub name");
  }
  void TearDown() override {
    Folders = EngineFolders{};
    SwitchCount = 0;
  }
  std::string StatePath() const { return dir.File("ABCD/00012.swh"); }

  // The first state file of the hub above, from the format's list of registration fields.
  static std::string InitialImage() {
    std::string bytes(224, '\0');
    Put(bytes, 12, "\xC6\x12\x3C\x02");
    Put(bytes, 24, "\xC6\x12\x3C\x02");
    Put(bytes, 28, "\x02\x3C\x12\xC6");
    Put(bytes, 32, "198.18.60.2");
    Put(bytes, 64, Le16(0x0102) + Le16(0x0304));
    Put(bytes, 72, Le16(2));
    Put(bytes, 74, Le16(300));
    Put(bytes, 76, "\x0A\x14\x1E");
    Put(bytes, 80, Le16(7));
    Put(bytes, 82, Le16(12));
    Put(bytes, 106, "\x11\x22");
    Put(bytes, 120, "\x33");
    Put(bytes, 136, "rd-comm");
    Put(bytes, 160, "wr-comm");
    return bytes + "$1,$--------$2,$--------";
  }

  TempDir dir;
  std::u16string logFolder = Wide(dir.File("Log"));
};

TEST_F(SwitchHistoryTest, FirstFileHoldsOnlyTheRegistration) {
  const std::string initial = InitialImage();
  ASSERT_EQ(initial.size(), kSwitchHistoryInitialBytes);
  EXPECT_EQ(SwitchHistoryInitialBytes(SwitchTable[0]), initial);

  // A search that does not reach the hub creates the file and marks it "not recognised".
  SwitchHistoryStore(0, kStartSeconds, 5, logFolder);
  std::string expected = initial;
  expected[0] = 2;
  EXPECT_EQ(ReadWholeFile(StatePath()), expected);
  EXPECT_FALSE(FileExists(dir.File("Devs/C6123C02.SW.OCTETS")));
  EXPECT_FALSE(FileExists(dir.File("Log/C6123C02.SW.TRAFFIC.05.his")));
  EXPECT_EQ(SwitchTable[0].searchState, kSwitchNotRecognised);
}

TEST_F(SwitchHistoryTest, UnansweredHubKeepsTheLastRecordButItsState) {
  std::string last(230, '\x5A');
  last[0] = 1;
  WriteWholeFile(StatePath(), last);
  SwitchHistoryStore(0, kStartSeconds, 5, logFolder);
  last[0] = 2;
  EXPECT_EQ(ReadWholeFile(StatePath()), last);
}

TEST_F(SwitchHistoryTest, RecognisedHubGetsItsRecordTextsAndCounters) {
  SwitchEntry& hub = SwitchTable[0];
  hub.recognised = 1;
  hub.answeredDescription = 1;
  hub.healthAlerts = kHealthCpu;
  hub.trafficAlerts = kTrafficInOctets | kTrafficOutErrors;
  hub.busiestPort[kBusiestInOctets] = 5;
  hub.inOctetsCurrent = 0x0102030405060708;
  SwitchRequests[0] = {7, 0x1234};
  std::strcpy(SwitchTextTable[0].model, "Model X");
  std::strcpy(SwitchTextTable[0].vendor, "Vendor Y");

  SwitchHistoryStore(0, kStartSeconds, 5, logFolder);

  std::string expected = InitialImage().substr(0, 224);
  Put(expected, 0, "\x01");  // recognised
  Put(expected, 4, Le32(0x11111111));
  Put(expected, 8, Le32(0x22222222));
  Put(expected, 16, "\xFF\xFF\xFF\x00");
  Put(expected, 68, "\x05");
  Put(expected, 79, "\x28");
  Put(expected, 84, Le32(0x01020304));
  Put(expected, 104, "\x29");
  Put(expected, 108, Le16(9));
  Put(expected, 122, "\x02\x21");                                 // copies of the alert bits
  Put(expected, 124, Le32(kStartSeconds) + Le32(kStartSeconds));  // first detected, updated
  Put(expected, 184, "\x02");
  Put(expected, 192, "\x01\x07");  // answered, request state
  Put(expected, 194, "\x01");
  Put(expected, 196, Le32(0x1234));
  EXPECT_EQ(ReadWholeFile(StatePath()), expected + "$1,$Model X$2,$Vendor Y");

  std::string block(90, '\0');
  Put(block, 0, Le16(5));
  Put(block, 24, "\x08\x07\x06\x05\x04\x03\x02\x01");
  Put(block, 88, "\x02\x21");
  EXPECT_EQ(ReadWholeFile(dir.File("Devs/C6123C02.SW.OCTETS")), block);
  EXPECT_EQ(ReadWholeFile(dir.File("Log/C6123C02.SW.TRAFFIC.05.his")), block);

  // The next search: first detected stays, the history grows by one block.
  SwitchHistoryStore(0, kStartSeconds + 60, 5, logFolder);
  EXPECT_EQ(SwitchTable[0].firstDetected, kStartSeconds);
  EXPECT_EQ(SwitchTable[0].lastUpdated, kStartSeconds + 60);
  EXPECT_EQ(ReadWholeFile(dir.File("Log/C6123C02.SW.TRAFFIC.05.his")), block + block);
}

TEST_F(SwitchHistoryTest, VirtualHubHasNoTexts) {
  SwitchTable[0].isVirtual = 1;
  SwitchTable[0].recognised = 1;
  std::strcpy(SwitchTextTable[0].model, "left over");
  SwitchHistoryStore(0, kStartSeconds, 5, logFolder);
  const std::string file = ReadWholeFile(StatePath());
  EXPECT_EQ(file.substr(224), "$1,$--------$2,$--------");
  EXPECT_EQ(SwitchTextTable[0].model[0], '\0');
}

// Any member of the shared group may put a link or a FIFO where a hub's files go: the search
// writes through neither and does not hang on them.
TEST_F(SwitchHistoryTest, LinksAndFifosInTheWayAreNotWrittenThrough) {
  TempDir outside;
  WriteWholeFile(outside.File("target"), "precious");
  for (const bool recognised : {false, true}) {
    SCOPED_TRACE(recognised ? "recognised" : "not recognised");
    ::unlink(StatePath().c_str());
    ASSERT_EQ(::symlink(outside.File("target").c_str(), StatePath().c_str()), 0);
    ::unlink(dir.File("Devs/C6123C02.SW.OCTETS").c_str());
    ASSERT_EQ(::mkfifo(dir.File("Devs/C6123C02.SW.OCTETS").c_str(), 0660), 0);
    SwitchTable[0].recognised = recognised ? 1 : 0;
    SwitchHistoryStore(0, kStartSeconds, 5, logFolder);
    EXPECT_EQ(ReadWholeFile(outside.File("target")), "precious");
  }
}

}  // namespace
}  // namespace kestrin
