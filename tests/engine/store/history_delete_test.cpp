// The history deletion: which monthly search logs and reports go, and the device expiry.

#include "engine/store/history_delete.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/alert_device_record.h"
#include "common/record_file.h"
#include "common/stamp.h"
#include "engine/core/data_writes.h"
#include "engine/core/locks.h"
#include "engine/core/log.h"
#include "engine/store/device_expiry.h"
#include "engine/store/device_fields.h"
#include "platform/unique_fd.h"
#include "tests/engine/store/maintain_fixture.h"

namespace kestrin {
namespace {

using testing::DeviceFiles;
using testing::FileExists;
using testing::MacName;
using testing::ReadWholeFile;
using testing::Seconds;
using testing::WriteWholeFile;

// Year slots of 2021..2025, as the monthly file names carry them.
constexpr int k2021 = 2, k2022 = 3, k2023 = 4, k2024 = 5, k2025 = 1;

std::vector<ScanMonth> Months(int slot, int first, int last) {
  std::vector<ScanMonth> months;
  for (int month = first; month <= last; ++month) months.push_back({slot, month});
  return months;
}

std::vector<ScanMonth> Join(std::initializer_list<std::vector<ScanMonth>> parts) {
  std::vector<ScanMonth> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::pair<int, int>> Sorted(const std::vector<ScanMonth>& months) {
  std::vector<std::pair<int, int>> pairs;
  for (const ScanMonth& m : months) pairs.emplace_back(m.slot, m.month);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

TEST(HistoryDeleteMonthsTest, BasisPeriodAndMonthGiveTheSlotMonths) {
  struct Case {
    const char* name;
    char basis;
    int period;
    int deletionMonth;
    int month;  // of 2025
    std::vector<ScanMonth> expected;
  };
  const Case cases[] = {
      {"one year, in May after an April deletion month: three years back go", '2', 1, 4, 5,
       Join({Months(k2021, 1, 12), Months(k2022, 1, 12), Months(k2023, 1, 12)})},
      {"one year, in July: outside the deletion months", '2', 1, 4, 7, {}},
      {"one year, in February: outside the deletion months", '2', 1, 4, 2, {}},
      {"two years, in the deletion month", '2', 2, 4, 4,
       Join({Months(k2021, 1, 12), Months(k2022, 1, 12)})},
      {"three years, the month before", '2', 3, 4, 3, Months(k2021, 1, 12)},
      {"five years keep what five slots can: only next year's slot goes", '2', 5, 4, 4,
       Months(k2021, 1, 12)},
      {"a period of 0 years counts as one", '2', 0, 12, 11,
       Join({Months(k2021, 1, 12), Months(k2022, 1, 12), Months(k2023, 1, 12)})},
      {"six months in March: last year's months 1..8 go, September on stays", '1', 6, 0, 3,
       Join({Months(k2021, 1, 12), Months(k2022, 1, 12), Months(k2023, 1, 12),
             Months(k2024, 1, 8)})},
      {"twelve months in December: all of last year, none of this year", '1', 12, 0, 12,
       Join({Months(k2021, 1, 12), Months(k2022, 1, 12), Months(k2023, 1, 12),
             Months(k2024, 1, 12)})},
      {"six months in December: this year's months 1..4 go", '1', 6, 0, 12,
       Join({Months(k2021, 1, 12), Months(k2022, 1, 12), Months(k2023, 1, 12), Months(k2024, 1, 12),
             Months(k2025, 1, 4)})},
      {"fourteen months in March: two years back goes, last year stays", '1', 14, 0, 3,
       Join({Months(k2021, 1, 12), Months(k2022, 1, 12), Months(k2023, 1, 12)})},
      {"eighteen months in March: two years back keeps September on", '1', 18, 0, 3,
       Join({Months(k2021, 1, 12), Months(k2022, 1, 12), Months(k2023, 1, 8)})},
      {"a period of 0 months counts as six", '1', 0, 0, 3,
       Join({Months(k2021, 1, 12), Months(k2022, 1, 12), Months(k2023, 1, 12),
             Months(k2024, 1, 8)})},
      {"basis 0: no deletion", '\0', 1, 4, 4, {}},
      {"an unknown basis: no deletion", '3', 1, 4, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sorted(HistoryDeleteMonths(c.basis, c.period, c.deletionMonth, 2025, c.month)),
              Sorted(c.expected));
  }
}

// Little-endian bytes, for records written out by hand.
std::string Le32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}
std::string Le16(uint16_t value) { return Le32(value).substr(0, 2); }

constexpr uint32_t kDay = 86400;

class HistoryDeleteTest : public testing::MaintainTest {
 protected:
  // hist_dele.ctl: the first 24 bytes as given, spaces to 80.
  void Settings(const std::string& head) const {
    std::string bytes = head;
    bytes.resize(80, ' ');
    WriteWholeFile(Install("hist_dele.ctl"), bytes);
  }

  void WriteAlerts(const std::vector<DeviceListRecord>& heads) const {
    std::string alerts;
    for (const DeviceListRecord& head : heads) {
      AlertSlots slots;
      slots[kSlotDnsName] = "host.lab";
      ASSERT_TRUE(AlertRecordAppend(head, slots, alerts));
    }
    WriteWholeFile(Project("alert_dev.List"), alerts);
  }

  std::vector<uint8_t> AlertMacs() const {
    std::vector<uint8_t> macs;
    for (const AlertRecord& record : ReadAlerts()) macs.push_back(record.head.mac[5]);
    return macs;
  }
};

TEST_F(HistoryDeleteTest, MonthlyLogsAndReportsGoByTheMonthsBasis) {
  // Months basis, six months, run in March 2025: the files of 2021..2023 and of 2024's months
  // 1..8 go; the rest stays.
  Settings("1006040000000000000000");
  for (int slot = 1; slot <= 5; ++slot) {
    for (int month = 1; month <= 12; ++month) {
      char name[32];
      std::snprintf(name, sizeof name, "Scan%d%02d.log", slot, month);
      Touch(Log(name));
      std::snprintf(name, sizeof name, "Scan%d%02d.report", slot, month);
      Touch(Log(name));
    }
  }
  Touch(Log("Holdvane.log"));
  // A link at a name that goes is deleted as a link; what it points at stays.
  ASSERT_EQ(::unlink(Log("Scan201.log").c_str()), 0);
  Touch(Outside("victim"));
  ASSERT_EQ(::symlink(Outside("victim").c_str(), Log("Scan201.log").c_str()), 0);

  HistoryDeleteAt(Seconds("20250315120000"));

  std::set<std::pair<int, int>> gone;
  for (int slot : {k2021, k2022, k2023}) {
    for (int month = 1; month <= 12; ++month) gone.insert({slot, month});
  }
  for (int month = 1; month <= 8; ++month) gone.insert({k2024, month});
  for (int slot = 1; slot <= 5; ++slot) {
    for (int month = 1; month <= 12; ++month) {
      SCOPED_TRACE(std::to_string(slot) + "/" + std::to_string(month));
      char log[32], report[32];
      std::snprintf(log, sizeof log, "Scan%d%02d.log", slot, month);
      std::snprintf(report, sizeof report, "Scan%d%02d.report", slot, month);
      const bool kept = gone.count({slot, month}) == 0;
      EXPECT_EQ(FileExists(Log(log)), kept);
      EXPECT_EQ(FileExists(Log(report)), kept);
    }
  }
  EXPECT_TRUE(FileExists(Log("Holdvane.log")));
  EXPECT_EQ(ReadWholeFile(Outside("victim")), "kept");
}

TEST_F(HistoryDeleteTest, ExpiredDeviceLeavesBothListsWithItsFiles) {
  const uint32_t now = Seconds("20250715120000");
  // Years basis outside its deletion months, device expiry on with 90 days.
  Settings("200104000000000000001090");
  DeviceListRecord old = StoredRecord(0x41, 65, 0x40000041);
  old.lastAlive = now - 91 * kDay;
  DeviceListRecord recent = StoredRecord(0x42, 66, 0x40000042);
  recent.lastAlive = now - 89 * kDay;
  DeviceListRecord edge = StoredRecord(0x43, 67, 0x40000043);
  edge.lastAlive = now - 90 * kDay;  // exactly 90 days: not yet expired
  WriteDeviceList({old, recent, edge});
  WriteAlerts({old, recent});
  for (uint8_t mac : {0x41, 0x42}) {
    for (const std::string& name : DeviceFiles(mac)) Touch(Devs(name));
  }
  Touch(Devs(MacName(0x41, ".notes")));  // not a device file: it stays

  // A group member's traps among the expired device's files: a link to a file outside, a FIFO
  // and a folder.
  ASSERT_EQ(::unlink(Devs(MacName(0x41, ".name.dev")).c_str()), 0);
  Touch(Outside("victim"));
  ASSERT_EQ(::symlink(Outside("victim").c_str(), Devs(MacName(0x41, ".name.dev")).c_str()), 0);
  ASSERT_EQ(::unlink(Devs(MacName(0x41, ".mail.srv")).c_str()), 0);
  ASSERT_EQ(::mkfifo(Devs(MacName(0x41, ".mail.srv")).c_str(), 0660), 0);
  ASSERT_EQ(::unlink(Devs(MacName(0x41, ".sys.res")).c_str()), 0);
  ASSERT_EQ(::mkdir(Devs(MacName(0x41, ".sys.res")).c_str(), 0770), 0);

  HistoryDeleteAt(now);

  const std::vector<DeviceListRecord> list = ReadDeviceList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].deviceId, 0x40000042u);
  EXPECT_EQ(list[1].deviceId, 0x40000043u);
  EXPECT_EQ(AlertMacs(), std::vector<uint8_t>{0x42});

  for (const std::string& name : DeviceFiles(0x41)) {
    SCOPED_TRACE(name);
    if (name == MacName(0x41, ".sys.res")) continue;
    EXPECT_FALSE(FileExists(Devs(name)));
  }
  for (const std::string& name : DeviceFiles(0x42)) EXPECT_TRUE(FileExists(Devs(name))) << name;
  EXPECT_TRUE(FileExists(Devs(MacName(0x41, ".notes"))));
  EXPECT_EQ(ReadWholeFile(Outside("victim")), "kept");
  struct stat st {};
  ASSERT_EQ(::lstat(Devs(MacName(0x41, ".sys.res")).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  // One record of 44 bytes: removal time, group, hub, first stored, id, last seen, address, MAC.
  const std::string expected = Le32(now) + Le16(1) + Le16(7) + Le32(700000000) + Le32(0x40000041) +
                               Le32(now - 91 * kDay) + std::string("198.18.0.65\0\0\0\0\0", 16) +
                               std::string("\x02\x00\x00\x00\x00\x41\x00\x00", 8);
  EXPECT_EQ(ReadWholeFile(Install("delete_hist.list")), expected);

  // A second run finds nothing more to remove and appends nothing.
  HistoryDeleteAt(now);
  EXPECT_EQ(ReadWholeFile(Install("delete_hist.list")), expected);
  EXPECT_EQ(ReadDeviceList().size(), 2u);
}

// Files and alert records are named by the MAC alone, and the device list may hold two records of
// one MAC: one that expires while the other was seen today. The expired record goes and is
// recorded, but its MAC keeps its alert record and every file while a record of it stays; a MAC
// of which no record stays loses both. An alert list that cannot be read keeps every file, since
// it may hold any of the MACs, and one that cannot be rewritten keeps those of the MACs it holds.
TEST_F(HistoryDeleteTest, AMacKeepsItsAlertRecordAndFilesWhileARecordOfItStays) {
  const uint32_t now = Seconds("20250715120000");
  Settings("200104000000000000001030");
  DeviceListRecord seenToday = StoredRecord(0x41, 65, 1);
  seenToday.lastAlive = now;
  DeviceListRecord expiredTwin = StoredRecord(0x41, 66, 2);
  expiredTwin.lastAlive = now - 31 * kDay;
  DeviceListRecord expired = StoredRecord(0x42, 67, 3);
  expired.lastAlive = now - 31 * kDay;
  enum class Alerts { kRead, kDamaged, kHeld };
  for (const Alerts alerts : {Alerts::kRead, Alerts::kDamaged, Alerts::kHeld}) {
    SCOPED_TRACE(static_cast<int>(alerts));
    ::unlink(Install("delete_hist.list").c_str());
    WriteDeviceList({seenToday, expiredTwin, expired});
    WriteAlerts({seenToday, expired});
    std::string before = ReadWholeFile(Project("alert_dev.List"));
    if (alerts == Alerts::kDamaged) {
      before[0] = before[1] = 0;
      WriteWholeFile(Project("alert_dev.List"), before);
    }
    for (uint8_t mac : {0x41, 0x42}) {
      for (const std::string& name : DeviceFiles(mac)) Touch(Devs(name));
    }
    // Another writer that holds the alert list: its rewrite fails once the tries are spent.
    platform::UniqueFd held;
    if (alerts == Alerts::kHeld) {
      held = platform::UniqueFd(::open(Project("alert_dev.List").c_str(), O_RDONLY));
      ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
      SetFileRetrySleep([](uint32_t) {});
    }

    HistoryDeleteAt(now);
    SetFileRetrySleep(nullptr);

    const std::vector<DeviceListRecord> list = ReadDeviceList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].deviceId, 1u);
    EXPECT_EQ(ReadWholeFile(Install("delete_hist.list")).size(), 2u * 44);
    if (alerts == Alerts::kRead) {
      EXPECT_EQ(AlertMacs(), std::vector<uint8_t>{0x41});
    } else {
      EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), before);
    }
    for (const std::string& name : DeviceFiles(0x41)) EXPECT_TRUE(FileExists(Devs(name))) << name;
    for (const std::string& name : DeviceFiles(0x42)) {
      EXPECT_EQ(FileExists(Devs(name)), alerts != Alerts::kRead) << name;
    }
  }
}

// A port switch's poll (a search alike) that asks for DataLock while the deletion removes the
// files of expired devices takes it as soon as the file under way is deleted, and the deletion
// goes on after it; a batch that nobody waits for ends by the time it held the lock, not by the
// number of files. What the poll finds stored agrees with itself (the device list, the alert list
// and delete_hist.list all rewritten), and a device that such a search stored again meanwhile
// keeps its files.
TEST_F(HistoryDeleteTest, APortSwitchWaitsForOneFileAndBatchesEndByTime) {
  const uint32_t now = Seconds("20250715120000");
  Settings("200104000000000000001030");
  static std::vector<DeviceListRecord> expired;
  expired.clear();
  for (uint32_t i = 0; i < 10; ++i) {
    DeviceListRecord record = FloodRecord(i);
    record.lastAlive = now - 31 * kDay;
    expired.push_back(record);
  }
  WriteDeviceList(expired);
  WriteAlerts(expired);
  static std::string devs, listPath, alertPath, removedPath;
  devs = Devs("");
  listPath = Install("device_list.all");
  alertPath = Project("alert_dev.List");
  removedPath = Install("delete_hist.list");
  const auto nameFile = [](const DeviceListRecord& r) { return MacText(r.mac) + ".name.dev"; };
  for (const DeviceListRecord& record : expired) Touch(Devs(nameFile(record)));

  // The poll: it waits for the lock, counts the name files left while it holds it, and, as a
  // search would, stores again a device whose file is left.
  static std::atomic<int> leftWhilePolling{-1};
  static std::string storedAgain;
  static bool listsAgreed = false;
  static std::thread poll;
  leftWhilePolling = -1;
  listsAgreed = false;
  const auto pollStart = [] {
    poll = std::thread([] {
      const std::unique_lock lock = DataLockTake();
      // Every device expired: no device list, no alert list, a removal record (44 bytes) each.
      listsAgreed = !FileExists(listPath) && !FileExists(alertPath) &&
                    ReadWholeFile(removedPath).size() == 44 * expired.size();
      int left = 0;
      for (const auto& entry : std::filesystem::directory_iterator(devs)) {
        if (!entry.path().string().ends_with(".name.dev")) continue;
        ++left;
        storedAgain = entry.path().filename().string();
      }
      leftWhilePolling = left;
      for (const DeviceListRecord& record : expired) {
        if (storedAgain.starts_with(MacText(record.mac))) {
          WriteWholeFile(listPath,
                         std::string(reinterpret_cast<const char*>(&record), sizeof record));
        }
      }
    });
    while (!DataLockWanted()) std::this_thread::yield();
  };
  // A clock by which each file takes 40 ms: a batch of 100 ms deletes three files, the third
  // taking it past. The poll asks for the lock after the first file of the second batch.
  static std::function<void()> startPoll;
  startPoll = pollStart;
  static int looks = 0;
  looks = 0;
  SetHistoryDeleteClockForTest([] {
    static std::chrono::steady_clock::time_point at{};
    if (++looks == 6) startPoll();
    return at += std::chrono::milliseconds(40);
  });
  static std::vector<size_t> batches;
  batches.clear();
  SetHistoryDeleteBatchHookForTest([](size_t deleted) { batches.push_back(deleted); });
  HistoryDeleteAt(now);
  SetHistoryDeleteBatchHookForTest(nullptr);
  SetHistoryDeleteClockForTest(nullptr);
  poll.join();

  EXPECT_TRUE(listsAgreed);
  EXPECT_EQ(leftWhilePolling.load(), 6);
  // Three files, one before the poll, then three and the last two but the one stored again.
  EXPECT_EQ(batches, (std::vector<size_t>{3, 4, 7, 9}));
  const std::vector<DeviceListRecord> list = ReadDeviceList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(storedAgain.starts_with(MacText(list[0].mac)));
  EXPECT_TRUE(FileExists(Devs(storedAgain)));
  for (const DeviceListRecord& record : expired) {
    const std::string name = nameFile(record);
    if (name != storedAgain && FileExists(Devs(name))) ADD_FAILURE() << name;
  }
}

// The lists are read without DataLock, and a search may run meanwhile: what it stored is never
// written over. A search that ran while the lists were read (it saw an expiring device again and
// stored a new one) makes the deletion read them again; one that ran while Devs was listed (it
// stored an expired device again) keeps that device's files.
TEST_F(HistoryDeleteTest, ASearchWhileTheListsOrDevsAreReadLosesNothing) {
  Settings("200104000000000000001030");
  static uint32_t now;
  now = Seconds("20250715120000");
  static DeviceListRecord seenAgain, expired, fresh;
  seenAgain = StoredRecord(0x41, 65, 1);
  expired = StoredRecord(0x42, 66, 2);
  fresh = StoredRecord(0x43, 67, 3);
  seenAgain.lastAlive = expired.lastAlive = now - 31 * kDay;
  fresh.lastAlive = now;
  static std::string listPath;
  listPath = Install("device_list.all");
  const struct {
    const char* name;
    int searchAt;  // the part done without DataLock after which the search runs
    std::vector<uint32_t> listed;
    std::vector<uint8_t> filesKept;
  } cases[] = {
      {"while the lists are read", 1, {1, 3}, {0x41}},
      {"while Devs is listed", 2, {2}, {0x42}},
  };
  static int parts = 0, searchAt = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDeviceList({seenAgain, expired});
    WriteAlerts({seenAgain, expired});
    for (uint8_t mac : {0x41, 0x42}) Touch(Devs(MacName(mac, ".name.dev")));
    parts = 0;
    searchAt = c.searchAt;
    SetHistoryDeleteUnlockedHookForTest([] {
      if (++parts != searchAt) return;
      const std::unique_lock lock = DataLockTake();
      // Before the deletion wrote its lists, the search finds both devices and stores a new one;
      // after, it finds the expired device alone.
      std::vector<DeviceListRecord> stored{seenAgain, expired, fresh};
      if (searchAt == 1) stored[0].lastAlive = now;
      if (searchAt == 2) stored = {expired};
      if (searchAt == 2) stored[0].lastAlive = now;
      WriteWholeFile(listPath, std::string(reinterpret_cast<const char*>(stored.data()),
                                           stored.size() * sizeof(DeviceListRecord)));
    });
    HistoryDeleteAt(now);
    SetHistoryDeleteUnlockedHookForTest(nullptr);

    std::vector<uint32_t> ids;
    for (const DeviceListRecord& record : ReadDeviceList()) ids.push_back(record.deviceId);
    EXPECT_EQ(ids, c.listed);
    for (uint8_t mac : {0x41, 0x42}) {
      EXPECT_EQ(FileExists(Devs(MacName(mac, ".name.dev"))),
                std::count(c.filesKept.begin(), c.filesKept.end(), mac) == 1)
          << int{mac};
    }
  }
}

// The alert records go by the whole MAC of a removed device: every record of it (a list may hold
// two), and no record whose MAC differs from a removed one in any of its six bytes; the records
// that stay keep their order.
TEST_F(HistoryDeleteTest, ExpiredDevicesTakeEveryAlertRecordOfTheirMacAndNoOther) {
  const uint32_t now = Seconds("20250715120000");
  Settings("200104000000000000001030");
  const auto record = [now](uint8_t macLast, uint32_t id, bool expired) {
    DeviceListRecord r = StoredRecord(macLast, macLast, id);
    r.lastAlive = expired ? now - 31 * kDay : now;
    return r;
  };
  const DeviceListRecord gone1 = record(0x41, 1, true), gone2 = record(0x47, 2, true);
  const DeviceListRecord stays = record(0x42, 3, false);
  WriteDeviceList({gone1, stays, gone2});
  std::vector<DeviceListRecord> alerts;
  for (size_t byte = 0; byte < 6; ++byte) {  // a MAC beside 0x41's in each byte
    DeviceListRecord near = record(0x41, static_cast<uint32_t>(10 + byte), false);
    near.mac[byte] ^= 0x80;
    alerts.push_back(near);
  }
  alerts.insert(alerts.begin() + 2, gone1);
  alerts.insert(alerts.begin() + 4, gone2);
  alerts.push_back(stays);
  alerts.push_back(gone1);  // a second record of it, from a list written before ids were unique
  WriteAlerts(alerts);

  HistoryDeleteAt(now);

  std::vector<uint32_t> ids;
  for (const AlertRecord& r : ReadAlerts()) ids.push_back(r.head.deviceId);
  EXPECT_EQ(ids, (std::vector<uint32_t>{10, 11, 12, 13, 14, 15, 3}));
  EXPECT_EQ(ReadDeviceList().size(), 1u);
}

TEST_F(HistoryDeleteTest, EveryDeviceExpiredDeletesBothLists) {
  const uint32_t now = Seconds("20250715120000");
  Settings("200104000000000000001030");
  DeviceListRecord a = StoredRecord(0x41, 65, 1), b = StoredRecord(0x42, 66, 2);
  a.lastAlive = b.lastAlive = now - 31 * kDay;
  WriteDeviceList({a, b});
  WriteAlerts({a, b});
  WriteWholeFile(Install("delete_hist.list"), std::string(44, 'x') + "torn");

  HistoryDeleteAt(now);

  EXPECT_FALSE(FileExists(Install("device_list.all")));
  EXPECT_FALSE(FileExists(Project("alert_dev.List")));
  // Appended after the last whole record: the torn tail is overwritten.
  const std::string history = ReadWholeFile(Install("delete_hist.list"));
  ASSERT_EQ(history.size(), 3u * 44);
  EXPECT_EQ(history.substr(0, 44), std::string(44, 'x'));
  EXPECT_EQ(history.substr(44 + 12, 4), Le32(1));
  EXPECT_EQ(history.substr(88 + 12, 4), Le32(2));
}

// A record of the removals that cannot be appended (a group member put a folder at its name) is
// logged with why in words; the devices expire all the same.
TEST_F(HistoryDeleteTest, ARemovalsRecordNotWrittenIsLoggedWithWhy) {
  const uint32_t now = Seconds("20250715120000");
  Settings("200104000000000000001030");
  DeviceListRecord a = StoredRecord(0x41, 65, 1), b = StoredRecord(0x42, 66, 2);
  a.lastAlive = now - 31 * kDay;
  b.lastAlive = now - kDay;
  WriteDeviceList({a, b});
  WriteAlerts({a, b});
  ASSERT_EQ(::mkdir(Install("delete_hist.list").c_str(), 0770), 0);
  EngineLogForgetFolder();
  DataWriteLogResetForTest();

  HistoryDeleteAt(now);

  EXPECT_EQ(ReadDeviceList().size(), 1u);
  const std::string log = ReadWholeFile(Log("Holdvane.log"));
  const size_t line = log.find("delete_hist.list not written (");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_NE(log.find("refused, it is a folder", line), std::string::npos) << log;
  EngineLogForgetFolder();
}

TEST_F(HistoryDeleteTest, NothingHappensWithoutSettingsOrWithBasisZero) {
  const uint32_t now = Seconds("20250515120000");
  DeviceListRecord old = StoredRecord(0x41, 65, 1);
  old.lastAlive = now - 400 * kDay;
  WriteDeviceList({old});
  Touch(Log("Scan201.log"));

  HistoryDeleteAt(now);  // no hist_dele.ctl
  std::string zero = "200104000000000000001090";
  zero[0] = '\0';
  Settings(zero);
  HistoryDeleteAt(now);

  EXPECT_EQ(ReadDeviceList().size(), 1u);
  EXPECT_TRUE(FileExists(Log("Scan201.log")));
  EXPECT_FALSE(FileExists(Install("delete_hist.list")));
}

TEST_F(HistoryDeleteTest, ShortDeviceListAndDamagedAlertListAreLeftAlone) {
  const uint32_t now = Seconds("20250715120000");
  Settings("200104000000000000001090");
  WriteWholeFile(Install("device_list.all"), std::string(300, '\1'));
  HistoryDeleteAt(now);
  EXPECT_EQ(ReadWholeFile(Install("device_list.all")), std::string(300, '\1'));

  // An alert list whose third record claims a length below a record head: the walk ends there
  // instead of looping, and the list, which cannot be read whole, is left as it is (a rewrite from
  // what was read would lose what follows); the device list still loses its old device.
  DeviceListRecord old = StoredRecord(0x41, 65, 1), recent = StoredRecord(0x42, 66, 2);
  old.lastAlive = now - 91 * kDay;
  recent.lastAlive = now;
  WriteDeviceList({old, recent});
  WriteAlerts({recent, old});
  std::string alerts = ReadWholeFile(Project("alert_dev.List"));
  DeviceListRecord broken = recent;
  broken.alertLength = 4;
  alerts.append(reinterpret_cast<const char*>(&broken), kAlertHeadBytes);
  WriteWholeFile(Project("alert_dev.List"), alerts);

  HistoryDeleteAt(now);

  EXPECT_EQ(ReadWholeFile(Project("alert_dev.List")), alerts);
  EXPECT_EQ(ReadDeviceList().size(), 1u);
}

}  // namespace
}  // namespace kestrin
