// What client disk reports, which come unauthenticated from anywhere, may leave on disk: every
// history within its limit, the hour's budgets of new folders, the order of a host's reports, and
// the Smart folder's bound with the room made for a known client.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/report/client_report_datagram.h"
#include "engine/report/client_report_files.h"
#include "engine/report/client_report_pool.h"
#include "engine/report/client_report_thread.h"
#include "engine/report/known_clients.h"
#include "engine/report/smart_folder_bound.h"
#include "engine/report/smart_history.h"
#include "tests/engine/report/client_report_builder.h"
#include "tests/engine/report/client_report_fixture.h"
#include "tests/engine/report/client_report_store.h"
#include "tests/support/engine_config.h"

namespace kestrin {
namespace {

using testing::BoundaryLine;
using testing::ClientDatagram;
using testing::ClientReportTest;
using testing::DriveSection;
using testing::DrivesReport;
using testing::HostParts;
using testing::kDate;
using testing::kLaterDate;
using testing::kTestSender;
using testing::kUsage;
using testing::ReadWholeFile;
using testing::Received;
using testing::SmartBlock;
using testing::StatusLine;
using testing::Store;
using testing::StoredDevicesAre;
using testing::WriteWholeFile;

// A history past its limit loses its oldest lines or records: what stays starts with a whole line
// or record, ends with the newest, and is at most three quarters of the limit.
TEST_F(ClientReportTest, AHistoryPastItsLimitLosesItsOldestLinesOrRecords) {
  const std::u16string folder = platform::Utf8ToUtf16(dir.File("Project/Smart"));
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "line %02d,123456789\r\n", i);  // 19 bytes
    ASSERT_TRUE(ClientFileAppend(folder, "lines.txt", line, 200));
    expected += line;
    if (expected.size() > 200) expected.erase(0, (expected.size() - 150 + 18) / 19 * 19);
    ASSERT_EQ(ReadWholeFile(dir.File("Project/Smart/lines.txt")), expected) << i;
  }
  EXPECT_LE(expected.size(), 200u);

  std::string records;
  for (char i = 0; i < 20; ++i) {
    const std::string record(7, static_cast<char>('a' + i));
    ASSERT_TRUE(ClientRecordAppend(folder, "records.hist", record.data(), record.size(), 10));
    records += record;
    if (records.size() > 70) records.erase(0, records.size() - 49);  // 7 records: within 51 bytes
    ASSERT_EQ(ReadWholeFile(dir.File("Project/Smart/records.hist")), records) << int(i);
  }
}

TEST_F(ClientReportTest, TheHistoriesOfAReportStayWithinTheirLimits) {
  const auto report = [](const char* date) {
    const std::string block = SmartBlock(1, 0, 30, {{0x05, 100, 100, 36, {1, 0, 0, 0}}});
    return ClientDatagram(HostParts(
        DriveSection(kUsage, "PC-01[--]taro", StatusLine(date, "GOOD"), block), "DISK/////"));
  };
  ASSERT_EQ(Store(report(kDate)), 0);
  // Years of reports already stand in the drive's histories.
  const std::string line = "2020/01/01 00:00:00,100,100,36,00000001\r\n";
  std::string attribute;
  while (attribute.size() + line.size() <= kSmartLineHistoryMaxBytes) attribute += line;
  WriteWholeFile(Host("DISK/Attribute05.txt"), attribute);
  const std::string record = ReadWholeFile(Host("DISK/Smart_Data.hist"));
  ASSERT_EQ(record.size(), sizeof(SmartDataRecord));
  std::string data;
  for (uint32_t i = 0; i < kSmartRecordHistoryMax; ++i) data += record;
  WriteWholeFile(Host("DISK/Smart_Data.hist"), data);

  ASSERT_EQ(Store(report(kLaterDate)), 0);
  const std::string attributeAfter = ReadWholeFile(Host("DISK/Attribute05.txt"));
  EXPECT_LE(attributeAfter.size(), kSmartLineHistoryMaxBytes / 4 * 3);
  EXPECT_EQ(attributeAfter.substr(0, line.size()), line);
  EXPECT_TRUE(attributeAfter.ends_with("2024/05/07 10:11:12,100,100,36,00000001\r\n"));
  const std::string dataAfter = ReadWholeFile(Host("DISK/Smart_Data.hist"));
  EXPECT_EQ(dataAfter.size() % sizeof(SmartDataRecord), 0u);
  EXPECT_LE(dataAfter.size(), kSmartRecordHistoryMax * sizeof(SmartDataRecord) / 4 * 3);
  EXPECT_EQ(dataAfter.substr(dataAfter.size() - sizeof(SmartDataRecord), 19), kLaterDate);
}

// Each report of a new client (and each new drive) makes a folder: past the hour's budget the
// report stores nothing more for that client or drive, and the engine's log says so once.
TEST_F(ClientReportTest, NewFoldersAreMadeWithinTheHoursBudget) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  ClientFolderBudgetResetForTest(3);
  const auto report = [](const char* mac) {
    const std::string block = SmartBlock(1, 0, 30, {{0x05, 100, 100, 36, {1, 0, 0, 0}}});
    return ClientDatagram(
        HostParts(DriveSection(kUsage, "PC-01[--]taro", StatusLine(kDate, "GOOD"), block),
                  "DISK/////"),
        mac);
  };
  ASSERT_EQ(Store(report("00-00-00-00-00-01")), 0);  // the host's folder and DISK
  ASSERT_EQ(Store(report("00-00-00-00-00-02")), 0);  // the host's folder; DISK is one too many
  ASSERT_EQ(Store(report("00-00-00-00-00-03")), 0);  // nothing
  ASSERT_EQ(Store(report("00-00-00-00-00-01")), 0);  // its folders stand: stored
  EXPECT_EQ(ReadWholeFile(Host("DISK/Smart_Data.nows", "00-00-00-00-00-01")).size(),
            StatusLine(kDate, "GOOD").size() + 2);
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list", "00-00-00-00-00-01")).size(),
            2 * (StatusLine(kDate, "GOOD").size() + 2));
  EXPECT_TRUE(testing::FileExists(Host("Smart_Post.info", "00-00-00-00-00-02")));
  EXPECT_FALSE(testing::FileExists(Host("DISK", "00-00-00-00-00-02")));
  EXPECT_FALSE(testing::FileExists(Smart("00-00-00-00-00-03")));

  ClientFolderRefusalsFlush(true);
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(" Client folder not made: 3 new folders an hour at most (" +
                     Host("DISK", "00-00-00-00-00-02") + ")"),
            std::string::npos);
  EXPECT_NE(log.find(" Client reports not stored whole: 1 more since the last line"),
            std::string::npos);
  EngineLogForgetFolder();
}

// One sender that makes up clients with ten drives each spends its own share of the hour's new
// folders, not everybody's: real clients from other addresses, and new drives of known ones, are
// still stored.
TEST_F(ClientReportTest, OneSenderCannotSpendTheHoursFoldersForEverybody) {
  constexpr uint32_t kMadeUp = 0xC6120063;                                // 198.18.0.99
  ASSERT_EQ(Store(DrivesReport("00-1C-14-AB-CD-EF", 1), 0xC6120001), 0);  // a known client
  for (int i = 0; i < 10; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "00-00-00-00-00-%02X", i);
    ASSERT_EQ(Store(DrivesReport(mac, 10), kMadeUp), 0);
  }
  // Its share: the folders of two clients with ten drives each.
  EXPECT_TRUE(IsFolder(Smart("00-00-00-00-00-01/D9")));
  EXPECT_FALSE(IsFolder(Smart("00-00-00-00-00-02")));

  for (int i = 0; i < 5; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "00-1C-14-00-00-%02X", i);
    ASSERT_EQ(Store(DrivesReport(mac, 1), 0xC6120010 + static_cast<uint32_t>(i)), 0);
    EXPECT_TRUE(testing::FileExists(Smart(std::string(mac) + "/D0/Smart_Data.nows"))) << mac;
  }
  ASSERT_EQ(Store(DrivesReport("00-1C-14-AB-CD-EF", 2), 0xC6120001), 0);
  EXPECT_TRUE(testing::FileExists(Host("D1/Smart_Data.nows")));
}

// Forged senders spend every stranger's share of the hour: two ten-drive reports of made-up clients
// from each of five addresses. A client whose MAC is a stored device keeps a budget of its own: a
// new one is stored with all its drives, from whatever address, while a further stranger is not.
TEST_F(ClientReportTest, AKnownClientKeepsItsFoldersWhateverStrangersSend) {
  for (uint32_t sender = 0; sender < 5; ++sender) {
    for (int i = 0; i < 2; ++i) {
      char mac[18];
      std::snprintf(mac, sizeof mac, "02-00-00-00-%02X-%02X", sender, i);
      ASSERT_EQ(Store(DrivesReport(mac, 10), 0xC6120040 + sender), 0);
    }
  }
  ASSERT_EQ(Store(DrivesReport("00-1C-14-AB-CD-EF", 10), 0xC6120001, ClientTrust::kHome), 0);
  for (int drive = 0; drive < 10; ++drive) {
    EXPECT_TRUE(testing::FileExists(Host("D" + std::to_string(drive) + "/Smart_Data.nows")))
        << drive;
  }
  ASSERT_EQ(Store(DrivesReport("02-00-00-00-00-77", 1), 0xC6120050), 0);
  EXPECT_FALSE(testing::FileExists(Smart("02-00-00-00-00-77")));

  // A known client's own budget is spent only by reports that name it.
  ClientFolderBudgetResetForTest(kClientFoldersPerHour, kClientFoldersPerSenderHour, 3);
  ASSERT_EQ(Store(DrivesReport("00-1C-14-00-00-01", 10), 0xC6120002, ClientTrust::kHome), 0);
  EXPECT_TRUE(IsFolder(Smart("00-1C-14-00-00-01/D1")));
  EXPECT_FALSE(IsFolder(Smart("00-1C-14-00-00-01/D2")));
  ASSERT_EQ(Store(DrivesReport("00-1C-14-00-00-02", 1), 0xC6120002, ClientTrust::kHome), 0);
  EXPECT_TRUE(IsFolder(Smart("00-1C-14-00-00-02/D0")));
}

// Reports that pass for five known clients from home spend all of those clients' new folders of
// the hour, two ten-drive reports of new drives each: a sixth known client's new drive is still
// stored, since no budget is shared among known clients.
TEST_F(ClientReportTest, KnownClientsFromHomeShareNoBudgetOfNewFolders) {
  for (uint32_t client = 0; client < 5; ++client) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "00-1C-14-00-05-%02X", client);
    for (const char* prefix : {"A", "B"}) {
      ASSERT_EQ(Store(DrivesReport(mac, 10, kDate, "OK", prefix), 0xC6120040 + client,
                      ClientTrust::kHome),
                0);
    }
    EXPECT_TRUE(IsFolder(Smart(std::string(mac) + "/B9"))) << mac;
  }
  ASSERT_EQ(Store(DrivesReport("00-1C-14-AB-CD-EF", 1), 0xC6120001, ClientTrust::kHome), 0);
  EXPECT_TRUE(testing::FileExists(Host("D0/Smart_Data.nows")));
}

// A report that waited while a newer one of its host came is stored as well, before it: its lines
// reach the history files, and the files that are replaced hold the newer one.
TEST_F(ClientReportTest, AnEarlierReportOfAHostAddsItsHistoryBeforeTheLaterOne) {
  std::mutex gateLock;
  std::condition_variable gateChanged;
  bool open = false;
  std::vector<int> codes;
  {
    ClientReportPool pool(
        1, kClientReportQueue,
        [&](std::span<const uint8_t> datagram, const StampRecordA& at, const ClientOrigin& origin) {
          std::unique_lock hold(gateLock);
          gateChanged.wait(hold, [&] { return open; });
          hold.unlock();
          return ClientReport_Thread(datagram, at, origin);
        },
        [&](std::string_view, int code) {
          std::lock_guard hold(gateLock);
          codes.push_back(code);
          gateChanged.notify_all();
        });
    // The first report is taken by the worker; the next two wait, the third behind the second.
    ASSERT_TRUE(pool.Submit(DrivesReport("00-1C-14-AB-CD-EF", 1, "2024/05/06 07:00:00"), Received(),
                            ClientOrigin{kTestSender, ClientTrust::kStranger}));
    ASSERT_TRUE(pool.Submit(DrivesReport("00-1C-14-AB-CD-EF", 1, "2024/05/06 08:00:00"), Received(),
                            ClientOrigin{kTestSender, ClientTrust::kStranger}));
    ASSERT_TRUE(pool.Submit(DrivesReport("00-1C-14-AB-CD-EF", 1, "2024/05/06 09:00:00"), Received(),
                            ClientOrigin{kTestSender, ClientTrust::kStranger}));
    std::unique_lock hold(gateLock);
    open = true;
    gateChanged.notify_all();
    ASSERT_TRUE(
        gateChanged.wait_for(hold, std::chrono::seconds(30), [&] { return codes.size() == 3; }));
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 0}));
  std::string lines;
  for (const char* date : {"2024/05/06 07:00:00", "2024/05/06 08:00:00", "2024/05/06 09:00:00"}) {
    lines += StatusLine(date, "OK") + "\r\n";
  }
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list")), lines);
  EXPECT_EQ(ReadWholeFile(Host("D0/Attribute05.txt")),
            "2024/05/06 07:00:00,100,100,36,00000001\r\n"
            "2024/05/06 08:00:00,100,100,36,00000001\r\n"
            "2024/05/06 09:00:00,100,100,36,00000001\r\n");
  EXPECT_EQ(ReadWholeFile(Host("D0/Temperature.txt")).size(),
            3 * std::string("2024/05/06 07:00:00,55,50,0,1E\r\n").size());
  const std::string data = ReadWholeFile(Host("D0/Smart_Data.hist"));
  ASSERT_EQ(data.size(), 3 * sizeof(SmartDataRecord));
  EXPECT_EQ(data.substr(2 * sizeof(SmartDataRecord), 19), "2024/05/06 09:00:00");
  EXPECT_EQ(ReadWholeFile(Host("D0/Smart_drive.hist")).size(), 3 * sizeof(SmartUsageRecord));
  EXPECT_EQ(ReadWholeFile(Host("D0/Smart_Data.nows")),
            StatusLine("2024/05/06 09:00:00", "OK") + "\r\n");
}

// The Smart folder at its limit: made-up clients from forged addresses get no folder, no real
// client's folder is removed for them, and a real client's next report from home, while every
// client was seen this week, still replaces its latest values but adds nothing to its histories;
// the log says so.
TEST_F(ClientReportTest, AtItsLimitTheSmartFolderTakesNothingNewAndRemovesNothing) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  ClientFolderBudgetResetForTest(1000, 1000);
  std::vector<std::string> real;
  for (int i = 0; i < 20; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "00-1C-14-00-01-%02X", i);
    real.push_back(mac);
  }
  StoredDevicesAre(real);
  for (size_t i = 0; i < real.size(); ++i) {
    ASSERT_EQ(Store(DrivesReport(real[i], 2, "2024/05/06 07:00:00"), 0xC6120020 + uint32_t(i),
                    ClientTrust::kHome),
              0);
  }
  const std::set<std::string> before = PathsUnder(Smart(""), "");
  uint64_t total = SmartFolderUsedForTest(Folders.smart);
  SmartFolderLimitSet(total);  // reached

  for (int i = 0; i < 50; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "02-00-00-00-00-%02X", i);
    ASSERT_EQ(Store(DrivesReport(mac, 10), 0xC6120060 + uint32_t(i % 5)), 0);
  }
  EXPECT_EQ(PathsUnder(Smart(""), ""), before);

  // A real client reports again: its latest values are replaced, its histories stay as they were.
  const std::string history = ReadWholeFile(Host("Smart_Hist.list", real[3].c_str()));
  const std::string attributes = ReadWholeFile(Host("D0/Attribute05.txt", real[3].c_str()));
  ASSERT_EQ(Store(DrivesReport(real[3], 3, "2024/05/06 09:00:00"), 0xC6120023, ClientTrust::kHome),
            0);
  EXPECT_EQ(PathsUnder(Smart(""), ""), before);  // no new drive folder D2 either
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list", real[3].c_str())), history);
  EXPECT_EQ(ReadWholeFile(Host("D0/Attribute05.txt", real[3].c_str())), attributes);
  EXPECT_EQ(ReadWholeFile(Host("D0/Smart_Data.nows", real[3].c_str())),
            StatusLine("2024/05/06 09:00:00", "OK") + "\r\n");

  ClientFolderRefusalsFlush(true);
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(" Smart folder at its limit of "), std::string::npos);
  EXPECT_NE(log.find("no new client folder or history stored for 02-00-00-00-00-00"),
            std::string::npos);
  EXPECT_EQ(log.find(" removed"), std::string::npos);
  EngineLogForgetFolder();
}

// A local time `days` days ago as the 14 digits FileWrittenAt takes.
std::string DaysAgo(int days) {
  const time_t when = std::time(nullptr) - static_cast<time_t>(days) * 24 * 60 * 60;
  tm local{};
  ::localtime_r(&when, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
  return stamp;
}

// The Smart folder at its limit makes room for a known client reporting from home: the client
// seen longest ago that has more than its latest entries, and has not reported for a week, loses
// its oldest history, every history file keeping its newest line or record. A client whose history
// is only its latest entry, and a client seen this week, lose nothing; so do they all for
// strangers' reports and for stored devices' MACs from elsewhere. Once nothing is left to cut, a
// known client's report adds no history.
TEST_F(ClientReportTest, AtItsLimitTheOldestHistoryOfClientsNoLongerSeenMakesRoomForAKnownClient) {
  ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
  testing::EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
  EngineLogForgetFolder();
  ClientFolderBudgetResetForTest(1000, 1000, 1000);
  const std::string only = "00-1C-14-00-02-01";    // one report, 60 days ago
  const std::string old = "00-1C-14-00-02-02";     // ten reports, the latest 30 days ago
  const std::string recent = "00-1C-14-00-02-03";  // ten reports, the latest now
  const std::string home = "00-1C-14-00-02-04";
  StoredDevicesAre({only, old, recent, home});
  const auto date = [](int n) {
    char text[32];
    std::snprintf(text, sizeof text, "2024/05/%02d 07:00:00", n + 1);
    return std::string(text);
  };
  ASSERT_EQ(Store(DrivesReport(only, 2, date(0)), 0xC6120021, ClientTrust::kHome), 0);
  for (int n = 0; n < 10; ++n) {
    ASSERT_EQ(Store(DrivesReport(old, 2, date(n)), 0xC6120022, ClientTrust::kHome), 0);
    ASSERT_EQ(Store(DrivesReport(recent, 2, date(n)), 0xC6120023, ClientTrust::kHome), 0);
  }
  ASSERT_EQ(Store(DrivesReport(home, 2, date(0)), 0xC6120024, ClientTrust::kHome), 0);
  testing::FileWrittenAt(Host("Smart_Post.time", only.c_str()), DaysAgo(60).c_str());
  testing::FileWrittenAt(Host("Smart_Post.time", old.c_str()), DaysAgo(30).c_str());
  // Measured whole again, with the times of the latest reports.
  SmartFolderBoundResetForTest();
  StoredDevicesAre({only, old, recent, home});
  uint64_t total = SmartFolderUsedForTest(Folders.smart);
  SmartFolderLimitSet(total);

  // Every history file of a client, by its path under the client's folder.
  const auto histories = [&](const std::string& mac) {
    std::map<std::string, std::string> files;
    for (const std::string& path : PathsUnder(Smart(mac), "")) {
      if (path.ends_with(".hist") || path.ends_with(".txt") || path == "Smart_Hist.list") {
        files[path] = ReadWholeFile(Smart(mac + "/" + path));
      }
    }
    return files;
  };
  const auto onlyBefore = histories(only);
  const auto oldBefore = histories(old);
  const auto recentBefore = histories(recent);
  ASSERT_EQ(oldBefore.size(), 9u);  // the host's status lines, and four files of each drive

  ASSERT_EQ(Store(DrivesReport("02-00-00-00-00-01", 1), 0xC6120030), 0);
  ASSERT_EQ(Store(DrivesReport(recent, 2, date(20)), 0xC6120031, ClientTrust::kClaimed), 0);
  EXPECT_FALSE(IsFolder(Smart("02-00-00-00-00-01")));
  EXPECT_TRUE(histories(old) == oldBefore);
  EXPECT_TRUE(histories(recent) == recentBefore);

  ASSERT_EQ(Store(DrivesReport(home, 2, date(21)), 0xC6120024, ClientTrust::kHome), 0);
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list", home.c_str())),
            StatusLine(date(0), "OK") + "\r\n" + StatusLine(date(0), "OK") + "\r\n" +
                StatusLine(date(21), "OK") + "\r\n" + StatusLine(date(21), "OK") + "\r\n");
  EXPECT_TRUE(histories(only) == onlyBefore);
  EXPECT_TRUE(histories(recent) == recentBefore);
  const auto oldAfter = histories(old);
  ASSERT_EQ(oldAfter.size(), oldBefore.size());
  // The host's status lines: as many as a report may add (ten), here its five latest reports'.
  std::string latest;
  for (int n = 5; n < 10; ++n) {
    const std::string line = StatusLine(date(n), "OK") + "\r\n";
    latest += line + line;
  }
  EXPECT_EQ(oldAfter.at("Smart_Hist.list"), latest);
  for (const char* drive : {"D0/", "D1/"}) {
    SCOPED_TRACE(drive);
    const std::string d(drive);
    EXPECT_EQ(oldAfter.at(d + "Attribute05.txt"), date(9) + ",100,100,36,00000001\r\n");
    EXPECT_EQ(oldAfter.at(d + "Temperature.txt"), date(9) + ",55,50,0,1E\r\n");
    for (const auto& [name, size] : {std::pair{"Smart_Data.hist", sizeof(SmartDataRecord)},
                                     std::pair{"Smart_drive.hist", sizeof(SmartUsageRecord)}}) {
      const std::string& before = oldBefore.at(d + name);
      ASSERT_EQ(before.size(), 10 * size) << name;
      EXPECT_TRUE(oldAfter.at(d + name) == before.substr(9 * size)) << name;
    }
  }

  // Nothing is left to cut: the next report adds no history.
  total = SmartFolderUsedForTest(Folders.smart);
  SmartFolderLimitSet(total);
  const std::string homeHistory = ReadWholeFile(Host("Smart_Hist.list", home.c_str()));
  ASSERT_EQ(Store(DrivesReport(home, 2, date(22)), 0xC6120024, ClientTrust::kHome), 0);
  EXPECT_EQ(ReadWholeFile(Host("Smart_Hist.list", home.c_str())), homeHistory);
  EXPECT_TRUE(histories(only) == onlyBefore);
  EXPECT_TRUE(histories(recent) == recentBefore);

  ClientFolderRefusalsFlush(true);
  SmartFolderRoomLogFlush(true);
  const std::string log = ReadWholeFile(dir.File("Log/Holdvane.log"));
  EXPECT_NE(log.find(" 1 clients not seen for 7 days: their oldest history cut for " + home),
            std::string::npos);
  EXPECT_NE(log.find(" Smart folder at its limit of "), std::string::npos);
  EngineLogForgetFolder();
}

}  // namespace
}  // namespace kestrin
