// The search report's records, the report schedule on clocks the test sets, and the device
// report's CSV files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/device_list_record.h"
#include "common/device_name_record.h"
#include "common/os_class.h"
#include "common/probe_faults.h"
#include "common/report_schedule.h"
#include "common/stamp.h"
#include "common/stored_data.h"
#include "engine/core/device_table.h"
#include "engine/core/log.h"
#include "engine/core/search_counters.h"
#include "engine/core/state.h"
#include "engine/report/device_report.h"
#include "engine/report/device_report_run.h"
#include "engine/report/report_timing.h"
#include "engine/report/scan_report.h"
#include "tests/engine/report/report_fixture.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::ReportFixture;
using testing::Sjis;
using testing::WriteWholeFile;

// Seconds since 2000 of a civil time written "YYYYMMDDhhmmss".
uint32_t At(const char* stamp) { return StampToSecondsA(stamp, kStampBaseYear); }

std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string U16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }

// --- the search report ---

class ScanReportTest : public ReportFixture {
 protected:
  ScanReportTest() {
    SwitchCount = 3;
    for (int i = 0; i < 3; ++i) {
      SwitchEntry& hub = SwitchTable[static_cast<size_t>(i)];
      hub = SwitchEntry{};
      hub.groupId = 2;
      hub.switchNumber = static_cast<uint16_t>(10 + i);
      const uint8_t address[4] = {198, 18, 0, static_cast<uint8_t>(2 + i)};
      std::memcpy(hub.address, address, 4);
      const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, static_cast<uint8_t>(i)};
      std::memcpy(hub.bridgeMac, mac, 6);
      hub.recognised = i == 2 ? 0 : 1;
      hub.newDeviceSeen = i == 0 ? 1 : 0;
      hub.macPortPairs = static_cast<uint16_t>(40 + i);
      hub.newDevices = static_cast<uint16_t>(i);
      hub.aliveDevices = i == 2 ? 0xFFFF : static_cast<uint16_t>(30 + i);
      hub.accessPorts = 0x0118;  // 280: the entry keeps the low byte
      hub.interfaces = 0x0234;
    }
    SearchCounts.newDevices = 2;
  }
  ~ScanReportTest() override {
    SearchAbort = 0;
    SearchFailedPhases = 0;
  }
};

TEST_F(ScanReportTest, ACancelledSearchWritesTheHeadAlone) {
  SearchAbort = 1;
  const std::string bytes = ScanReportBytes(At("20240501090000"), At("20240501091500"), 2, 3, 1);
  const std::string expected = U32(At("20240501090000")) + U16(3) + U16(0) +
                               U32(At("20240501090000")) + U32(At("20240501091500")) +
                               std::string("\x01\x01\x01\x03\x01\0\0\0", 8) + "\r\n";
  EXPECT_EQ(bytes.size(), 26u);
  EXPECT_EQ(bytes, expected);
}

TEST_F(ScanReportTest, ThreeHubsWriteOneEntryEach) {
  const std::string bytes = ScanReportBytes(At("20240501090000"), At("20240501091500"), 1, 2, 0);
  ASSERT_EQ(bytes.size(), 24u + 72u + 2u);
  // Head: two hubs answered, a timer search (0), new devices, traffic alert, none with mail.
  EXPECT_EQ(bytes.substr(0, 24), U32(At("20240501090000")) + U16(3) + U16(2) +
                                     U32(At("20240501090000")) + U32(At("20240501091500")) +
                                     std::string("\x00\x00\x01\x02\x00\0\0\0", 8));
  // Hub 3 (not answering): group, number, address, MAC, 2, no new device, pairs, new, 0xFFFF,
  // the low bytes of 280 access ports and 564 interfaces.
  EXPECT_EQ(bytes.substr(24 + 48, 24), U16(2) + U16(12) + std::string("\xC6\x12\x00\x04", 4) +
                                           std::string("\x00\x1A\x2B\x3C\x4D\x02", 6) +
                                           std::string("\x02\x00", 2) + U16(42) + U16(2) +
                                           U16(0xFFFF) + std::string("\x18\x34", 2));
  EXPECT_EQ(bytes.substr(24, 16), U16(2) + U16(10) + std::string("\xC6\x12\x00\x02", 4) +
                                      std::string("\x00\x1A\x2B\x3C\x4D\x00", 6) +
                                      std::string("\x01\x01", 2));
  EXPECT_EQ(bytes.substr(96), "\r\n");
}

// A search that lost a phase says which in byte 21 of its head, so that the hubs' search history
// does not show it as a normal end; a cancelled search says nothing of it.
TEST_F(ScanReportTest, APhaseThatCouldNotRunIsMarkedInTheHead) {
  SearchFailedPhases = kPhaseIcmp | kPhaseNetbios;
  std::string bytes = ScanReportBytes(At("20240501090000"), At("20240501091500"), 2, 0, 0);
  EXPECT_EQ(bytes.substr(16, 8), std::string("\x00\x01\x01\x00\x00\x06\0\0", 8));
  SearchAbort = 1;
  bytes = ScanReportBytes(At("20240501090000"), At("20240501091500"), 2, 0, 0);
  EXPECT_EQ(bytes.substr(16, 8), std::string("\x01\x01\x01\x00\x00\0\0\0", 8));
}

TEST_F(ScanReportTest, RecordsFollowEachOtherInTheMonthsFile) {
  const std::string path = dir_.File("Log/" + ScanFileName(5, 5, kScanReportSuffix));
  const std::u16string wide = platform::Utf8ToUtf16(path);
  ScanReportAppend(At("20240501090000"), 2, wide, 0, 0);
  SearchAbort = 1;
  ScanReportAppend(At("20240501100000"), 1, wide, 0, 0);
  const std::string file = ReadWholeFile(path);
  ASSERT_EQ(file.size(), 98u + 26u);
  EXPECT_EQ(file.substr(96, 2), "\r\n");
  EXPECT_EQ(file.substr(98, 4), U32(At("20240501100000")));
  EXPECT_EQ(file[98 + 16], 1) << "the second search was cancelled";
}

// --- the schedule ---

ReportScheduleRecord Schedule(uint8_t mode, uint8_t first, uint8_t second, uint32_t next) {
  ReportScheduleRecord schedule{};
  schedule.mode = mode;
  schedule.hourOrWeekday = first;
  schedule.secondHour = second;
  schedule.contents = 1;
  schedule.nextReportAt = next;
  return schedule;
}

TEST(ReportTimingTest, NextReportTimes) {
  const struct {
    const char* name;
    ReportScheduleRecord schedule;
    const char* now;
    const char* next;
  } cases[] = {
      {"daily", Schedule(1, 9, 0, 0), "20240501090005", "20240502090000"},
      {"twice a day, morning", Schedule(2, 9, 5, 0), "20240501090000", "20240501170000"},
      {"twice a day, afternoon", Schedule(2, 9, 5, 0), "20240501170000", "20240502090000"},
      {"twice a day, late", Schedule(2, 9, 5, 0), "20240501233000", "20240502090000"},
      {"weekly", Schedule(3, 3, 10, 0), "20240501100000", "20240508100000"},
      {"month end", Schedule(1, 6, 0, 0), "20240531063000", "20240601060000"},
      {"year end", Schedule(3, 2, 8, 0), "20241231080000", "20250107080000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReportNextTime(c.schedule, At(c.now)), At(c.next));
  }
  // 2024-05-04 is a Saturday.
  EXPECT_EQ(ReportDayOfWeek(At("20240504120000")), 6);
  EXPECT_EQ(ReportDayOfWeek(At("20240505120000")), 0);
  ReportScheduleRecord noWeekends = Schedule(1, 9, 0, 0);
  noWeekends.noHolidays = 1;
  EXPECT_TRUE(ReportSkipsDay(noWeekends, At("20240504090000")));
  EXPECT_TRUE(ReportSkipsDay(noWeekends, At("20240505090000")));
  EXPECT_FALSE(ReportSkipsDay(noWeekends, At("20240506090000")));
  noWeekends.mode = 3;
  EXPECT_FALSE(ReportSkipsDay(noWeekends, At("20240504090000"))) << "weekly reports ignore it";
}

// A clock the test moves: wall seconds and a steady clock.
struct TestClock {
  uint32_t wall = 0;
  std::chrono::steady_clock::time_point steady{};
  ReportClock Clock() {
    return {[this] { return wall; }, [this] { return steady; }};
  }
};

class ReportScheduleTest : public ReportFixture {
 protected:
  void WriteSchedule(const ReportScheduleRecord& schedule) {
    ASSERT_EQ(ReportScheduleWrite(path_, schedule, nullptr), 0);
  }
  ReportScheduleRecord ReadSchedule() {
    ReportScheduleRecord schedule{};
    ReportScheduleRead(path_, schedule, nullptr);
    return schedule;
  }
  // The worker's first turn, at the start of the steady clock: nothing is read yet.
  void Start() {
    EXPECT_FALSE(Turn());
    clock_.steady += kReportRereadInterval;
  }
  // A turn whose report only counts.
  bool Turn() {
    return ReportScheduleTurn(state_, wide_, clock_.Clock(), [this](uint32_t, const auto&) {
      ++reports_;
      return ReportOutcome::kDone;
    });
  }

  std::string path_ = dir_.File("Install/report_post.env");
  std::u16string wide_ = platform::Utf8ToUtf16(path_);
  TestClock clock_;
  ReportScheduleState state_;
  int reports_ = 0;
};

TEST_F(ReportScheduleTest, AnOverdueReportAfterDowntimeRunsOnce) {
  WriteSchedule(Schedule(1, 9, 0, At("20240428090000")));
  clock_.wall = At("20240501103000");
  EXPECT_FALSE(Turn()) << "the schedule is read a minute after the start";
  clock_.steady += kReportRereadInterval;
  EXPECT_TRUE(Turn());
  clock_.wall += 1;
  clock_.steady += std::chrono::seconds(1);
  EXPECT_FALSE(Turn());
  clock_.steady += kReportRereadInterval;
  EXPECT_FALSE(Turn()) << "the stored time holds on the next read";
  EXPECT_EQ(reports_, 1);
  EXPECT_EQ(ReadSchedule().nextReportAt, At("20240502090000"));
}

TEST_F(ReportScheduleTest, OnlyTheNextTimeChangesInTheFile) {
  ReportScheduleRecord schedule = Schedule(2, 9, 5, At("20240501090000"));
  schedule.shownModeZero = 1;
  std::memset(schedule.keptAsRead8, 0xA5, sizeof schedule.keptAsRead8);
  std::memset(schedule.keptAsRead20, 0x5A, sizeof schedule.keptAsRead20);
  WriteSchedule(schedule);
  const std::string before = ReadWholeFile(path_);
  clock_.wall = At("20240501090000");
  Start();
  ASSERT_TRUE(Turn());
  const std::string after = ReadWholeFile(path_);
  ASSERT_EQ(after.size(), 280u);
  EXPECT_EQ(after.substr(0, 16), before.substr(0, 16));
  EXPECT_EQ(after.substr(16, 4), U32(At("20240501170000")));
  EXPECT_EQ(after.substr(20), before.substr(20));
}

TEST_F(ReportScheduleTest, AScheduleSavedDuringTheReportIsKept) {
  WriteSchedule(Schedule(1, 9, 0, At("20240501090000")));
  clock_.wall = At("20240501090000");
  Start();
  const ReportScheduleRecord saved = Schedule(3, 5, 8, At("20240503080000"));
  ASSERT_TRUE(ReportScheduleTurn(state_, wide_, clock_.Clock(), [&](uint32_t, const auto&) {
    WriteSchedule(saved);  // the administrator saves a weekly report meanwhile
    return ReportOutcome::kDone;
  }));
  EXPECT_EQ(std::memcmp(&state_.schedule, &saved, sizeof saved), 0);
  const ReportScheduleRecord onDisk = ReadSchedule();
  EXPECT_EQ(std::memcmp(&onDisk, &saved, sizeof saved), 0);
}

TEST_F(ReportScheduleTest, AReportThatCannotRunYetIsTriedAgain) {
  WriteSchedule(Schedule(1, 9, 0, At("20240501090000")));
  clock_.wall = At("20240501090000");
  Start();
  int tries = 0;
  auto busy = [&](uint32_t, const auto&) {  // a search holds the data
    return ++tries > 2 ? ReportOutcome::kDone : ReportOutcome::kNotYet;
  };
  EXPECT_FALSE(ReportScheduleTurn(state_, wide_, clock_.Clock(), busy));
  EXPECT_FALSE(ReportScheduleTurn(state_, wide_, clock_.Clock(), busy));
  EXPECT_TRUE(ReportScheduleTurn(state_, wide_, clock_.Clock(), busy));
  EXPECT_EQ(ReadSchedule().nextReportAt, At("20240502090000"));
}

// A wall clock set back (NTP correcting a clock that ran ahead) leaves the next report time
// farther ahead than any schedule puts it: the report comes at its own hour (and weekday) again
// rather than when the clock catches up. A time that the schedule itself gives stays.
TEST_F(ReportScheduleTest, AClockSetBackKeepsTheReportsHourAndWeekday) {
  const struct {
    const char* name;
    ReportScheduleRecord schedule;
    const char* now;
    const char* due;
  } cases[] = {
      {"daily at 9, a year back at 8:00: today at 9", Schedule(1, 9, 0, At("20250502090000")),
       "20240501080000", "20240501090000"},
      {"daily at 9, a year back at 10:00: tomorrow at 9", Schedule(1, 9, 0, At("20250502090000")),
       "20240501100000", "20240502090000"},
      {"weekly on Wednesday at 10, a year back on a Wednesday at 11: next Wednesday",
       Schedule(3, 3, 10, At("20250507100000")), "20240501110000", "20240508100000"},
      {"daily at 23 after a late report: kept", Schedule(1, 23, 0, At("20240502230000")),
       "20240501003000", "20240502230000"},
      {"weekly at 23 after a late report: kept", Schedule(3, 3, 23, At("20240508230000")),
       "20240501003000", "20240508230000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = {};
    reports_ = 0;
    clock_.steady = {};
    WriteSchedule(c.schedule);
    clock_.wall = At(c.now);
    Start();
    EXPECT_FALSE(Turn());
    EXPECT_EQ(ReadSchedule().nextReportAt, At(c.due)) << "the moved time is stored";
    clock_.wall = At(c.due) - 1;
    EXPECT_FALSE(Turn());
    clock_.wall = At(c.due);
    EXPECT_TRUE(Turn());
    EXPECT_EQ(reports_, 1);
  }
}

TEST_F(ReportScheduleTest, ModeZeroAndAMissingFileSendNothing) {
  clock_.wall = At("20240501090000");
  Start();
  EXPECT_FALSE(Turn());
  WriteSchedule(Schedule(0, 9, 0, 0));
  clock_.steady += kReportRereadInterval;
  EXPECT_FALSE(Turn());
  EXPECT_EQ(reports_, 0);
}

// --- the CSV files ---

DeviceListRecord Device(uint16_t switchNumber, uint8_t lastMacByte) {
  DeviceListRecord device{};
  device.status = 1;
  device.registration = 0;
  device.seenCount = 4;
  device.firstSeen = At("20240501080000");
  device.switchNumber = switchNumber;
  std::strcpy(device.firstSeenText, "2024/05/01 08:00:00");
  std::strcpy(device.lastAliveText, "2024/05/01 10:00:00");
  std::strcpy(device.addressText, "198.18.0.20");
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, lastMacByte};
  std::memcpy(device.mac, mac, 6);
  return device;
}

TEST(DeviceReportLineTest, FieldsQuotedAndFormulasNeutralised) {
  DeviceNameRecord names{};
  std::strcpy(names.administratorName, "=HYPERLINK(\"http://x\")");
  std::strcpy(names.dnsName, "host,with,comma");
  std::strcpy(names.osText, "-Linux");
  std::strcpy(names.netbiosName, "@PC01");
  const std::string hub = Sjis("本館ハブ");
  EXPECT_EQ(DeviceReportLine(Device(5, 0x5E), names, At("20240501070000"), &hub),
            Sjis("本館ハブ,稼働中,新規,アラート,4,2024/05/01 08:00:00,2024/05/01 10:00:00,"
                 "198.18.0.20,00:1A:2B:3C:4D:5E,\"'=HYPERLINK(\"\"http://x\"\")\",") +
                "\"host,with,comma\",'-Linux,'@PC01\r\n");

  DeviceListRecord device = Device(5, 0x5E);
  device.registration = 8;
  const std::string noHub = kNoHubName;
  device.status = 1;
  EXPECT_EQ(
      DeviceReportLine(device, DeviceNameRecord{}, At("20240501090000"), nullptr).substr(0, 7),
      Sjis("稼働中,"))
      << "the per-hub files have no hub name";
  const struct {
    uint8_t status;
    const char* text;
  } statuses[] = {{1, "稼働中"},         {2, "停止中"},         {3, "停止中"},
                  {4, "IPアドレス無し"}, {5, "IPアドレス無効"}, {6, "スイッチ未起動"}};
  for (const auto& s : statuses) {
    SCOPED_TRACE(s.status);
    device.status = s.status;
    EXPECT_EQ(DeviceReportLine(device, DeviceNameRecord{}, At("20240501090000"), &noHub),
              "-----," + Sjis(s.text) + Sjis(",既存,正規,4,2024/05/01 08:00:00,") +
                  "2024/05/01 10:00:00,198.18.0.20,00:1A:2B:3C:4D:5E,,," + Sjis("未確認") +
                  ",\r\n");
  }
}

TEST(DeviceReportLineTest, AnUnknownAddressIsEmptyAndAnUnknownOsReadsAsInTheLists) {
  DeviceListRecord device = Device(5, 0x5E);
  std::strcpy(device.addressText, "0.0.0.0");  // its address was taken by another device
  DeviceNameRecord names{};
  std::strcpy(names.dnsName, "h8");
  const std::string line = DeviceReportLine(device, names, At("20240501090000"), nullptr);
  EXPECT_EQ(line, Sjis("稼働中,既存,アラート,4,2024/05/01 08:00:00,2024/05/01 10:00:00,,") +
                      "00:1A:2B:3C:4D:5E,,h8," + Sjis("未確認") + ",\r\n");
  // Classified without an OS text: the class's name.
  device.type = kOsUnix;
  device.subtype = 4;
  EXPECT_NE(DeviceReportLine(device, names, At("20240501090000"), nullptr).find(",h8,Linux,"),
            std::string::npos);
}

TEST(DeviceReportLineTest, HubFileNamesAreSafeAndUnique) {
  StampRecordW now{};
  SecondsToStampW(&now, At("20240501100000"), kStampBaseYear);
  std::set<std::string> used;
  EXPECT_EQ(HubReportFileName(Sjis("本館ハブ"), now, 5, used), "本館ハブ.202405011000.csv");
  EXPECT_EQ(HubReportFileName(Sjis("本館ハブ"), now, 8, used), "本館ハブ_8.202405011000.csv");
  EXPECT_EQ(HubReportFileName("../../etc/cron.d/x", now, 9, used),
            "______etc_cron.d_x.202405011000.csv");
  EXPECT_EQ(HubReportFileName(".hidden", now, 10, used), "_.hidden.202405011000.csv");
  EXPECT_EQ(HubReportFileName("a:b*c?\"d\"<e>|\\f", now, 11, used),
            "a_b_c__d__e___f.202405011000.csv");
  EXPECT_EQ(HubReportFileName("", now, 12, used), "_.202405011000.csv");
}

class DeviceReportTest : public ReportFixture {
 protected:
  DeviceReportTest() {
    WriteSettings(Settings());
    std::strcpy(EngineSettings.siteName, Sjis("本社").c_str());
    SwitchCount = 3;
    const struct {
      uint16_t number;
      const char* name;
    } hubs[] = {{5, "本館ハブ"}, {7, "別館/ハブ"}, {8, "本館ハブ"}};
    for (int i = 0; i < 3; ++i) {
      SwitchTable[static_cast<size_t>(i)] = SwitchEntry{};
      SwitchTable[static_cast<size_t>(i)].switchNumber = hubs[i].number;
      std::strcpy(SwitchTable[static_cast<size_t>(i)].name, Sjis(hubs[i].name).c_str());
    }
    // Three devices: two on hub 5, one on hub 6, which is no longer registered.
    const DeviceListRecord devices[] = {Device(5, 1), Device(6, 2), Device(5, 3)};
    WriteWholeFile(dir_.File("Install/device_list.all"),
                   std::string(reinterpret_cast<const char*>(devices), sizeof devices));
    DeviceNameRecord names{};
    std::strcpy(names.dnsName, "pc1.example.jp");
    std::strcpy(names.netbiosName, "PC1");
    WriteWholeFile(dir_.File("Project/Devs/00-1A-2B-3C-4D-01.name.dev"),
                   std::string(reinterpret_cast<const char*>(&names), sizeof names));
    SecondsToStampW(&now_, At("20240501100000"), kStampBaseYear);
    EngineLogForgetFolder();
  }
  ~DeviceReportTest() override { EngineLogForgetFolder(); }

  // The argument file's "-FF" lines.
  std::vector<std::string> Attachments() {
    std::vector<std::string> lines;
    const std::string file = TmpFile("d1-00000099-1.ini");
    for (size_t at = file.find("-FF "); at != std::string::npos; at = file.find("-FF ", at + 1)) {
      lines.push_back(file.substr(at + 4, file.find("\r\n", at) - at - 4));
    }
    return lines;
  }

  StampRecordW now_{};
};

TEST_F(DeviceReportTest, AllDevicesAndEachHubsDevicesGoOut) {
  ReportScheduleRecord schedule = Schedule(1, 9, 0, 0);
  schedule.contents = 2;
  DeviceReportWrite(now_, At("20240501090000"), schedule);

  // Hubs 7 and 8 have no devices: no file goes out for them, rather than an empty one.
  const std::string tmp = dir_.File("Tmp/");
  EXPECT_EQ(Attachments(), (std::vector<std::string>{tmp + "device_all.csv",
                                                     tmp + Sjis("本館ハブ.202405011000.csv")}));
  const std::string line1 =
      Sjis(",稼働中,既存,アラート,4,2024/05/01 08:00:00,2024/05/01 10:00:00,") +
      "198.18.0.20,00:1A:2B:3C:4D:01,,pc1.example.jp," + Sjis("未確認") + ",PC1\r\n";
  const std::string line2 =
      Sjis(",稼働中,既存,アラート,4,2024/05/01 08:00:00,2024/05/01 10:00:00,") +
      "198.18.0.20,00:1A:2B:3C:4D:02,,," + Sjis("未確認") + ",\r\n";
  const std::string line3 =
      Sjis(",稼働中,既存,アラート,4,2024/05/01 08:00:00,2024/05/01 10:00:00,") +
      "198.18.0.20,00:1A:2B:3C:4D:03,,," + Sjis("未確認") + ",\r\n";
  EXPECT_EQ(TmpFile("device_all.csv"),
            Sjis("本館ハブ") + line1 + "-----" + line2 + Sjis("本館ハブ") + line3);
  // The device of the deleted hub is in no hub's file.
  EXPECT_EQ(TmpFile("本館ハブ.202405011000.csv"), line1.substr(1) + line3.substr(1));
  EXPECT_FALSE(testing::FileExists(dir_.File("Tmp/別館_ハブ.202405011000.csv")));
  EXPECT_FALSE(testing::FileExists(dir_.File("Tmp/本館ハブ_8.202405011000.csv")));
  EXPECT_EQ(Starts(), "-CD " + dir_.File("Tmp/d1-00000099-1.ini") + "\n");
}

TEST_F(DeviceReportTest, ContentsChooseTheAttachments) {
  ReportScheduleRecord schedule = Schedule(1, 9, 0, 0);
  schedule.contents = 3;
  DeviceReportWrite(now_, At("20240501090000"), schedule);
  const std::vector<std::string> hubsOnly = Attachments();
  ASSERT_EQ(hubsOnly.size(), 1u);
  EXPECT_EQ(hubsOnly[0].find("device_all.csv"), std::string::npos);

  ::unlink(dir_.File("Tmp/d1-00000099-1.ini").c_str());
  schedule.contents = 1;
  DeviceReportWrite(now_, At("20240501090000"), schedule);
  EXPECT_EQ(Attachments(), std::vector<std::string>{dir_.File("Tmp/device_all.csv")});
}

TEST_F(DeviceReportTest, AListLongerThanTheDeviceTableIsReportedWhole) {
  // A list that grew over the years holds more devices than one search's table: every one of
  // them is reported, the highest addresses too.
  std::vector<DeviceListRecord> devices;
  for (int i = 0; i <= kDeviceTableSlots; ++i) {
    DeviceListRecord device = Device(5, static_cast<uint8_t>(i));
    device.mac[4] = static_cast<uint8_t>(i >> 8);
    std::snprintf(device.addressText, sizeof device.addressText, "198.18.%d.%d", i / 256, i % 256);
    devices.push_back(device);
  }
  WriteWholeFile(dir_.File("Install/device_list.all"),
                 std::string(reinterpret_cast<const char*>(devices.data()),
                             devices.size() * sizeof(DeviceListRecord)));
  ReportScheduleRecord schedule = Schedule(1, 9, 0, 0);
  schedule.contents = 2;
  DeviceReportWrite(now_, At("20240501090000"), schedule);

  const auto lines = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
      ++n;
    return n;
  };
  const std::string all = TmpFile("device_all.csv");
  EXPECT_EQ(lines(all), 5001u);
  const std::string last =
      Sjis("本館ハブ,稼働中,既存,アラート,4,2024/05/01 08:00:00,2024/05/01 10:00:00,") +
      "198.18.19.136,00:1A:2B:3C:13:88,,," + Sjis("未確認") + ",\r\n";
  EXPECT_EQ(all.substr(all.size() - last.size()), last);
  EXPECT_EQ(lines(TmpFile("本館ハブ.202405011000.csv")), 5001u);
  EXPECT_EQ(Attachments().size(), 2u);
}

TEST_F(DeviceReportTest, ACsvThatCannotBeWrittenEndsTheReportWithoutMail) {
  ReportScheduleRecord schedule = Schedule(1, 9, 0, 0);
  schedule.contents = 2;
  // A folder where the file should be: the report file itself, and the first hub's file.
  for (const char* name : {"device_all.csv", "本館ハブ.202405011000.csv"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_.File(std::string("Tmp/") + name);
    ASSERT_EQ(::mkdir(path.c_str(), 0770), 0);
    DeviceReportWrite(now_, At("20240501090000"), schedule);
    EXPECT_FALSE(testing::FileExists(dir_.File("Tmp/d1-00000099-1.ini")));
    EXPECT_EQ(Starts(), "");
    EXPECT_NE(ReadWholeFile(dir_.File("Log/Holdvane.log")).find(Sjis(path.c_str())),
              std::string::npos)
        << "the log names the file";
    ::rmdir(path.c_str());
  }
}

// A report whose CSV cannot be written was not sent: it stays due, the log says why, and it is
// tried again after a pause (not at every turn), then sent once the file can be written.
TEST_F(DeviceReportTest, AReportWhoseCsvCannotBeWrittenStaysDue) {
  ReportScheduleRecord schedule = Schedule(1, 9, 0, At("20240501090000"));
  const std::string path = dir_.File("Install/report_post.env");
  ASSERT_EQ(ReportScheduleWrite(path, schedule, nullptr), 0);
  const std::string blocker = dir_.File("Tmp/device_all.csv");
  ASSERT_EQ(::mkdir(blocker.c_str(), 0770), 0);
  TestClock clock;
  clock.wall = At("20240501090000");
  ReportScheduleState state;
  int runs = 0;
  const auto report = [&runs](uint32_t now, const ReportScheduleRecord& used) {
    ++runs;
    StampRecordW stamp{};
    SecondsToStampW(&stamp, now, kStampBaseYear);
    return DeviceReportWrite(stamp, 0, used) == kDeviceReportDone ? ReportOutcome::kDone
                                                                  : ReportOutcome::kFailed;
  };
  const std::u16string wide = platform::Utf8ToUtf16(path);
  EXPECT_FALSE(ReportScheduleTurn(state, wide, clock.Clock(), report));
  clock.steady += kReportRereadInterval;
  EXPECT_FALSE(ReportScheduleTurn(state, wide, clock.Clock(), report));
  EXPECT_EQ(runs, 1);
  ReportScheduleRecord after{};
  ReportScheduleRead(path, after, nullptr);
  EXPECT_EQ(after.nextReportAt, At("20240501090000")) << "the report stays due";
  EXPECT_EQ(Starts(), "");
  const std::string log = ReadWholeFile(dir_.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(blocker + " cannot be written (error 5, refused, it is a folder)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("the report stays due"), std::string::npos) << log;

  // The next turns wait for the pause; then the report goes out and the schedule moves on.
  clock.wall += 60;
  clock.steady += std::chrono::seconds(60);
  EXPECT_FALSE(ReportScheduleTurn(state, wide, clock.Clock(), report));
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(::rmdir(blocker.c_str()), 0);
  clock.steady += kReportRetryInterval;
  EXPECT_TRUE(ReportScheduleTurn(state, wide, clock.Clock(), report));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(Starts(), "-CD " + dir_.File("Tmp/d1-00000099-1.ini") + "\n");
  ReportScheduleRead(path, after, nullptr);
  EXPECT_EQ(after.nextReportAt, At("20240502090000"));
}

// The worker's report turns on a clock the test moves, with the report due now.
class DeviceReportRunTest : public DeviceReportTest {
 protected:
  void Due(uint32_t at) {
    clock_.wall = at;
    ASSERT_EQ(ReportScheduleWrite(path_, Schedule(1, 9, 0, at), nullptr), 0);
    // A worker that starts: its first turn reads nothing yet.
    state_ = ReportScheduleState{};
    run_ = DeviceReportRun{};
    EXPECT_FALSE(Turn());
    clock_.steady += kReportRereadInterval;
  }
  // One turn of the report worker, as Reports_Print runs it.
  bool Turn() {
    return DeviceReportWorkerTurn(state_, run_, platform::Utf8ToUtf16(path_), clock_.Clock());
  }
  uint32_t NextReportAt() {
    ReportScheduleRecord after{};
    ReportScheduleRead(path_, after, nullptr);
    return after.nextReportAt;
  }
  std::string Log() { return ReadWholeFile(dir_.File("Log/Holdvane.log")); }
  int LinesSaying(const std::string& text) {
    const std::string log = Log();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // A mailer that notes its start and ends with the status held in the file "status".
  void UseMailerEndingWith(int status) {
    WriteWholeFile(dir_.File("status"), std::to_string(status));
    WriteWholeFile(dir_.File("mailer"), "#!/bin/sh\necho \"$@\" >> " + dir_.File("starts") +
                                            "\nexit $(cat " + dir_.File("status") + ")\n");
  }

  // A mailer that notes its start and never ends.
  void UseMailerThatNeverEnds() {
    WriteWholeFile(dir_.File("mailer"),
                   "#!/bin/sh\necho \"$@\" >> " + dir_.File("starts") + "\nexec sleep 300\n");
  }
  static constexpr char kMailerStopped[] =
      "device report not sent: the mailer had not ended after 30 minutes";

  std::string path_ = dir_.File("Install/report_post.env");
  TestClock clock_;
  ReportScheduleState state_;
  DeviceReportRun run_;
};

// A report whose mail never reached the mailer was not sent: it stays due, the log says why, and
// it is tried again after a pause, not at every turn.
TEST_F(DeviceReportRunTest, AReportWhoseMailCannotBeHandedOverStaysDue) {
  const struct {
    const char* name;
    std::function<void()> breakMail;
    std::function<void()> mendMail;
    const char* logged;
  } cases[] = {
      {"no mail settings", [this] { ::unlink(dir_.File("Install/alert_env.ctl").c_str()); },
       [this] { WriteSettings(Settings()); },
       "device report not sent: the mail settings (alert_env.ctl) are missing or incomplete; the "
       "report stays due"},
      {"no recipient",
       [this] {
         MailEnvRecord env = Settings();
         env.recipient[0] = '\0';
         WriteSettings(env);
       },
       [this] { WriteSettings(Settings()); },
       "device report not sent: the mail settings (alert_env.ctl) are missing or incomplete; the "
       "report stays due"},
      {"no mailer", [this] { UseMailer(dir_.File("no-such-mailer")); },
       [this] { UseMailer(dir_.File("mailer")); },
       "device report not sent: the mail could not be handed to the mailer; the report stays "
       "due"},
  };
  uint32_t day = At("20240501090000");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.breakMail();
    Due(day);
    const int logged = LinesSaying(c.logged);
    EXPECT_FALSE(Turn());
    EXPECT_EQ(NextReportAt(), day) << "the report stays due";
    EXPECT_EQ(LinesSaying(c.logged), logged + 1) << Log();
    EXPECT_EQ(Starts(), "");

    // The next turns wait for the pause; then the report goes out and the schedule moves on.
    clock_.wall += 60;
    clock_.steady += std::chrono::seconds(60);
    c.mendMail();
    EXPECT_FALSE(Turn());
    EXPECT_EQ(Starts(), "");
    clock_.steady += kReportRetryInterval;
    EXPECT_FALSE(Turn()) << "under way while the mailer runs";
    MailChildrenWait();
    EXPECT_TRUE(Turn());
    EXPECT_NE(Starts(), "");
    EXPECT_EQ(NextReportAt(), day + 86400);
    day += 86400;
    ::unlink(dir_.File("starts").c_str());
  }
}

// The report counts as sent only once its mailer says the server took the mail; a mail the
// server did not take leaves the report due. The next time is counted from the report's start,
// also when its mail went out after midnight.
TEST_F(DeviceReportRunTest, AReportIsDoneOnlyWhenItsMailerSentIt) {
  UseMailerEndingWith(4);
  Due(At("20240501235900"));
  EXPECT_FALSE(Turn()) << "under way while the mailer runs";
  EXPECT_FALSE(Turn());
  EXPECT_EQ(NextReportAt(), At("20240501235900"));
  MailChildrenWait();
  EXPECT_FALSE(Turn());
  EXPECT_EQ(NextReportAt(), At("20240501235900")) << "the report stays due";
  EXPECT_NE(Log().find("device report not sent: the mailer ended with status 4"), std::string::npos)
      << Log();

  UseMailerEndingWith(0);
  clock_.steady += kReportRetryInterval;
  clock_.wall += 59;  // 2024-05-01 23:59:59
  EXPECT_FALSE(Turn());
  clock_.wall += 120;  // the mail went out after midnight
  MailChildrenWait();
  EXPECT_TRUE(Turn());
  EXPECT_EQ(NextReportAt(), At("20240502090000"));
  EXPECT_EQ(Starts(), "-CD " + dir_.File("Tmp/d1-00000099-1.ini") + "\n-CD " +
                          dir_.File("Tmp/d1-00000099-2.ini") + "\n");
}

// A mailer that never ends does not hold the report for ever: half an hour after the report was
// written it is ended, the log says so, and the report stays due and is tried again.
TEST_F(DeviceReportRunTest, AMailerThatNeverEndsIsStoppedAndTheReportStaysDue) {
  UseMailerThatNeverEnds();
  Due(At("20240501090000"));
  EXPECT_FALSE(Turn()) << "under way while the mailer runs";
  const pid_t mailer = run_.mailer;
  ASSERT_GT(mailer, 0);
  clock_.wall = At("20240501092959");
  EXPECT_FALSE(Turn());
  EXPECT_EQ(::kill(mailer, 0), 0) << "still running within the half hour";
  const std::string stopped = kMailerStopped;
  EXPECT_EQ(LinesSaying(stopped), 0);

  clock_.wall = At("20240501093000");
  EXPECT_FALSE(Turn());
  EXPECT_EQ(::kill(mailer, 0), -1) << "ended and reaped";
  EXPECT_EQ(LinesSaying(stopped), 1) << Log();
  EXPECT_EQ(NextReportAt(), At("20240501090000")) << "the report stays due";

  // The next try, with a mailer that sends, finishes the report.
  UseMailerEndingWith(0);
  clock_.steady += kReportRetryInterval;
  clock_.wall = At("20240501094000");
  EXPECT_FALSE(Turn());
  MailChildrenWait();
  EXPECT_TRUE(Turn());
  EXPECT_EQ(NextReportAt(), At("20240502090000"));
  EXPECT_EQ(LinesSaying(stopped), 1);
}

// A mailer that never ends is stopped half an hour after its report was written whatever the
// schedule says meanwhile: a report switched off, or moved later, has no turn of its own that
// would ask after it. A report moved later is written and sent when its time comes.
TEST_F(DeviceReportRunTest, AMailerThatNeverEndsIsStoppedWhenTheScheduleChanged) {
  const struct {
    const char* name;
    uint8_t mode;
  } cases[] = {{"switched off", 0}, {"moved later", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseMailerThatNeverEnds();
    Due(At("20240501090000"));
    EXPECT_FALSE(Turn()) << "under way while the mailer runs";
    const pid_t mailer = run_.mailer;
    ASSERT_GT(mailer, 0);
    ASSERT_EQ(ReportScheduleWrite(path_, Schedule(c.mode, 12, 0, At("20240501120000")), nullptr),
              0);
    clock_.wall = At("20240501090100");
    clock_.steady += kReportRereadInterval;
    EXPECT_FALSE(Turn());
    const int before = LinesSaying(kMailerStopped);

    clock_.wall = At("20240501093000");
    EXPECT_FALSE(Turn());
    EXPECT_EQ(::kill(mailer, 0), -1) << "ended and reaped";
    EXPECT_EQ(LinesSaying(kMailerStopped), before + 1) << Log();

    // The stopped mailer may have been ended before it noted its start.
    ::unlink(dir_.File("starts").c_str());
    UseMailerEndingWith(0);
    clock_.wall = At("20240501120000");
    EXPECT_FALSE(Turn());
    MailChildrenWait();
    EXPECT_EQ(Turn(), c.mode != 0);
    const std::string starts = Starts();
    EXPECT_EQ(std::count(starts.begin(), starts.end(), '\n'), c.mode == 0 ? 0 : 1) << starts;
  }
}

// A schedule saved anew while a report's mail is with the mailer: the mail, once it went out,
// counts for the report it carried, not for the one due at the new time, which is written and
// sent when that time comes.
TEST_F(DeviceReportRunTest, AMailOfAnEarlierReportDoesNotCountForTheOneDueNow) {
  UseMailerEndingWith(0);
  Due(At("20240501090000"));
  EXPECT_FALSE(Turn()) << "under way while the mailer runs";
  ASSERT_EQ(ReportScheduleWrite(path_, Schedule(1, 10, 0, At("20240501100000")), nullptr), 0);
  clock_.wall = At("20240501090100");
  clock_.steady += kReportRereadInterval;
  EXPECT_FALSE(Turn());
  EXPECT_EQ(Starts(), "-CD " + dir_.File("Tmp/d1-00000099-1.ini") + "\n");

  clock_.wall = At("20240501100000");
  EXPECT_FALSE(Turn()) << "the report due at 10:00 is written and its mail under way";
  EXPECT_EQ(Starts(), "-CD " + dir_.File("Tmp/d1-00000099-1.ini") + "\n-CD " +
                          dir_.File("Tmp/d1-00000099-2.ini") + "\n");
  EXPECT_TRUE(Turn());
  EXPECT_EQ(NextReportAt(), At("20240502100000"));
}

TEST_F(DeviceReportTest, NoWeekendReportButTheScheduleMovesOn) {
  ReportScheduleRecord schedule = Schedule(1, 9, 0, At("20240504090000"));  // a Saturday
  schedule.noHolidays = 1;
  const std::string path = dir_.File("Install/report_post.env");
  ASSERT_EQ(ReportScheduleWrite(path, schedule, nullptr), 0);
  TestClock clock;
  clock.wall = At("20240504090000");
  ReportScheduleState state;
  const auto report = [](uint32_t now, const ReportScheduleRecord& used) {
    StampRecordW stamp{};
    SecondsToStampW(&stamp, now, kStampBaseYear);
    return DeviceReportWrite(stamp, 0, used) == kDeviceReportDone ? ReportOutcome::kDone
                                                                  : ReportOutcome::kFailed;
  };
  EXPECT_FALSE(ReportScheduleTurn(state, platform::Utf8ToUtf16(path), clock.Clock(), report));
  clock.steady += kReportRereadInterval;
  EXPECT_TRUE(ReportScheduleTurn(state, platform::Utf8ToUtf16(path), clock.Clock(), report));
  EXPECT_TRUE(TmpFiles().empty());
  EXPECT_EQ(Starts(), "");
  ReportScheduleRecord after{};
  ReportScheduleRead(path, after, nullptr);
  EXPECT_EQ(after.nextReportAt, At("20240505090000"));
}

TEST_F(DeviceReportTest, NoDeviceListNoReport) {
  ::unlink(dir_.File("Install/device_list.all").c_str());
  DeviceReportWrite(now_, 0, Schedule(1, 9, 0, 0));
  WriteWholeFile(dir_.File("Install/device_list.all"), std::string(339, '\0'));
  DeviceReportWrite(now_, 0, Schedule(1, 9, 0, 0));
  EXPECT_TRUE(TmpFiles().empty());
  EXPECT_EQ(Starts(), "");
}

}  // namespace
}  // namespace kestrin
