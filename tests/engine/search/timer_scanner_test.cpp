// Timer_Scanner as its files and its request slot see it, on a clock the test sets: the timer
// search asked for through the engine's own slot, only the next-time bytes of the settings file
// rewritten, the hub histories of a new month and the Tmp folder of a new day emptied.

#include "engine/search/timer_scanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "common/control_file.h"
#include "common/engine_files.h"
#include "common/mailslot_message.h"
#include "common/settings_files.h"
#include "common/switch_port_files.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/core/timer_schedule.h"
#include "engine/core/worker_latch.h"
#include "platform/codepage.h"
#include "platform/mailslot.h"
#include "platform/run_folder.h"
#include "tests/support/engine_config.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {
namespace {

using namespace std::chrono_literals;

std::atomic<uint32_t> clockSeconds{0};

uint32_t Seconds(const char* stamp) { return StampToSecondsA(stamp, kStampBaseYear); }

// A file with `content`, as the engine left it at a local time.
void WrittenAt(const std::string& path, const char* content, const char* stamp) {
  WriteWholeFile(path, content);
  FileWrittenAt(path, stamp);
}

class TimerScannerTest : public ::testing::Test {
 protected:
  TimerScannerTest()
      : config(dir.File("Install"), dir.File("Project"), dir.File("Log")),
        runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  void SetUp() override {
    for (const char* folder : {"Install", "Tmp", "Project", "Project/Devs", "Log", "run"}) {
      ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0770), 0) << folder;
    }
    EngineLogForgetFolder();
    ASSERT_TRUE(EngineFoldersRead(Folders));
    ASSERT_EQ(engineSlot.Create(platform::RunObjectPath(kEngineSlotName), sizeof(MailslotMessage)),
              0u);
    EngineSettings = ControlRecord{};
    SwitchTable = {};
    SwitchCount = 0;
    EngineStopping = 0;
    ThreadControlWord[kNetworkScannerWord] = 0;
    TimerScannerStartPauseMs = 0;
    TimerClockRead = [](StampRecordA* now) {
      return SecondsToStampA(now, clockSeconds.load(), kStampBaseYear);
    };
  }

  void TearDown() override {
    Stop();
    TimerScannerStartPauseMs = kTimerScannerStartPauseMs;
    TimerClockRead = StampNowA;
    ThreadControlWord[kTimerScannerWord] = 0;
    EngineSettings = ControlRecord{};
    SwitchCount = 0;
    Folders = EngineFolders{};
    EngineLogForgetFolder();
  }

  // The settings as the manager saved them, in memory and in the file.
  void Saved(uint8_t timer, uint16_t basis, uint8_t code, const char* next) {
    EngineSettings.timerSearch = timer;
    EngineSettings.timerBasis = basis;
    EngineSettings.timerInterval = code;
    EngineSettings.nextTimerSearch = Seconds(next);
    std::strcpy(EngineSettings.siteName, "Local Kestrin");
    ASSERT_EQ(ControlFileWrite(PathArg(SettingsFile()), EngineSettings, nullptr), 0);
  }
  // The first turn writes the history settings' defaults (in full: the replace first puts an
  // empty file in their place).
  bool FirstTurnDone() { return ReadWholeFile(dir.File("Install/hist_dele.ctl")).size() == 80; }
  bool Logged(const std::string& text) {
    return ReadWholeFile(dir.File("Log/Holdvane.log")).find(text) != std::string::npos;
  }
  std::string SettingsFile() { return dir.File("Install/KestrinBase.ctl"); }

  ControlRecord FileRecord() {
    ControlRecord r{};
    const std::string bytes = ReadWholeFile(SettingsFile());
    EXPECT_EQ(bytes.size(), sizeof r);
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
  }

  void HubAdd(uint32_t key) {
    SwitchEntry& hub = SwitchTable[size_t(SwitchCount++)];
    hub.key = key;
    hub.switchNumber = static_cast<uint16_t>(SwitchCount);
  }

  void Start(const char* now) {
    clockSeconds = Seconds(now);
    ThreadControlWord[kTimerScannerWord] = kWorkerRunning;
    WorkersRelease();
    timer = std::thread(Timer_Scanner);
  }
  void Stop() {
    EngineStopping = kEngineStoppingBit;
    if (timer.joinable()) timer.join();
    EngineStopping = 0;
    WorkersLatchReset();
  }

  // The code of the next message on the engine's slot, or "none".
  std::string NextRequest(int waitMs) {
    MailslotMessage message{};
    if (MailslotRead(engineSlot, message, waitMs, nullptr, nullptr) != 0) return "none";
    return std::string(&message.letter, 4);
  }

  TempDir dir;
  EngineConfig config;
  ScopedEnv runFolder;
  platform::MailslotReceiver engineSlot;
  std::thread timer;
};

TEST_F(TimerScannerTest, ADueSearchIsAskedForAndOnlyTheNextTimeIsWritten) {
  HubAdd(0xC6124601);
  // Every 10 minutes, next at 10:40; the engine starts at 10:39:50.
  Saved(kOptionOn, kTimerBasisMinutes, 0, "20250303104000");
  Start("20250303103950");
  ASSERT_TRUE(Eventually([&] { return FirstTurnDone(); }));
  EXPECT_EQ(ReadWholeFile(dir.File("Install/hist_dele.ctl")).substr(0, 6), "200104");
  EXPECT_EQ(NextRequest(50), "none") << "not yet due";

  // The manager saves other settings meanwhile.
  ControlRecord manager = FileRecord();
  std::strcpy(manager.siteName, "Renamed site");
  ASSERT_EQ(ControlFileWrite(PathArg(SettingsFile()), manager, nullptr), 0);

  clockSeconds = Seconds("20250303104000");
  EXPECT_EQ(NextRequest(20000), "S1T0");
  ASSERT_TRUE(
      Eventually([&] { return FileRecord().nextTimerSearch == Seconds("20250303105000"); }));
  const ControlRecord after = FileRecord();
  EXPECT_STREQ(after.siteName, "Renamed site");
  EXPECT_EQ(std::memcmp(&after, &manager, offsetof(ControlRecord, nextTimerSearch)), 0);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&after) + 28,
                        reinterpret_cast<const char*>(&manager) + 28, sizeof after - 28),
            0);
  EXPECT_EQ(EngineSettings.nextTimerSearch, Seconds("20250303105000"));
  EXPECT_EQ(NextRequest(50), "none") << "one request per due time";
  EXPECT_TRUE(Eventually([&] { return Logged(" TimeScanner Ready Go"); }));
  EXPECT_TRUE(Logged(" Timer_Scanner Service standby"));
  // The first turn's line: timer on (1), minutes basis (3), next 10:40, now 10:39:50.
  char setdata[80];
  std::snprintf(setdata, sizeof setdata, " TimeScan Setdata ( 1 : 3 )( %08X : %08X )",
                Seconds("20250303104000"), Seconds("20250303103950"));
  EXPECT_TRUE(Logged(setdata)) << setdata;
}

TEST_F(TimerScannerTest, ADueSearchWithoutHubsOrWhileOneRunsIsDropped) {
  Saved(kOptionOn, kTimerBasisMinutes, 0, "20250303104000");
  Start("20250303103950");
  ASSERT_TRUE(Eventually([&] { return FirstTurnDone(); }));
  clockSeconds = Seconds("20250303104000");
  ASSERT_TRUE(
      Eventually([&] { return FileRecord().nextTimerSearch == Seconds("20250303105000"); }));
  EXPECT_EQ(NextRequest(50), "none");

  HubAdd(0xC6124601);
  ThreadControlWord[kNetworkScannerWord] = kWorkerRunning | kWorkerManualSearch;
  clockSeconds = Seconds("20250303105000");
  ASSERT_TRUE(
      Eventually([&] { return FileRecord().nextTimerSearch == Seconds("20250303110000"); }));
  EXPECT_EQ(NextRequest(50), "none");
}

TEST_F(TimerScannerTest, AnOverdueSearchAtStartIsNotRunButMovedOn) {
  HubAdd(0xC6124601);
  Saved(kOptionOn, kTimerBasisHourOfDay, 22, "20250302220000");
  Start("20250303103700");
  ASSERT_TRUE(
      Eventually([&] { return FileRecord().nextTimerSearch == Seconds("20250304220000"); }));
  EXPECT_EQ(NextRequest(50), "none");
}

TEST_F(TimerScannerTest, ANewMonthEmptiesItsHubHistoriesAndANewDayTheTmpFolder) {
  HubAdd(0xC6124601);
  HubAdd(0xC6124602);
  Saved(kOptionOff, kTimerBasisMinutes, 0, "20250101000000");
  const std::string february1 =
      dir.File("Log/" + SwitchMonthFileName(0xC6124601, kSwitchInterfaceSuffix, 2));
  const std::string february2 = dir.File("Log/" + SwitchTrafficHistoryName(0xC6124602, 2));
  const std::string march = dir.File("Log/" + SwitchTrafficHistoryName(0xC6124602, 3));
  for (const std::string& f : {february1, february2}) WrittenAt(f, "last year", "20240228120000");
  WrittenAt(march, "last year", "20240331120000");
  WriteWholeFile(dir.File("Tmp/m3-40000001.ini"), "a mail");
  Start("20250131235958");
  ASSERT_TRUE(Eventually([&] { return FirstTurnDone(); }));
  EXPECT_TRUE(FileExists(february1));
  EXPECT_TRUE(FileExists(dir.File("Tmp/m3-40000001.ini")));

  clockSeconds = Seconds("20250201000001");
  ASSERT_TRUE(Eventually([&] { return !FileExists(february1) && !FileExists(february2); }));
  EXPECT_TRUE(Eventually([&] { return !FileExists(dir.File("Tmp/m3-40000001.ini")); }));
  EXPECT_TRUE(FileExists(march));
}

// The month's hub histories hold what the hubs counted this month: a clock set back over the
// month's end (NTP correcting a clock that ran ahead) must not empty the month it comes back to,
// nor the one it left when it reaches it again.
TEST_F(TimerScannerTest, AClockSetBackOverTheMonthsEndKeepsTheMonthsHubHistories) {
  HubAdd(0xC6124601);
  Saved(kOptionOff, kTimerBasisMinutes, 0, "20250101000000");
  const std::string january =
      dir.File("Log/" + SwitchMonthFileName(0xC6124601, kSwitchInterfaceSuffix, 1));
  const std::string february = dir.File("Log/" + SwitchTrafficHistoryName(0xC6124601, 2));
  WrittenAt(january, "this january", "20250131235900");
  WrittenAt(february, "this february", "20250201000010");
  Start("20250201000030");
  ASSERT_TRUE(Eventually([&] { return FirstTurnDone(); }));

  clockSeconds = Seconds("20250131235950");
  ASSERT_TRUE(Eventually([&] { return Logged("Timer_Scanner Service standby"); }));
  std::this_thread::sleep_for(50ms);
  clockSeconds = Seconds("20250201000000");
  std::this_thread::sleep_for(50ms);
  Stop();
  EXPECT_EQ(ReadWholeFile(january), "this january");
  EXPECT_EQ(ReadWholeFile(february), "this february");
}

// An engine stopped over the month's end finds the new month's files of a year ago at its start:
// they go, so that the month does not continue last year's; a file written this month stays.
TEST_F(TimerScannerTest, AStartInANewMonthEmptiesLastYearsFilesOfTheMonth) {
  HubAdd(0xC6124601);
  HubAdd(0xC6124602);
  Saved(kOptionOff, kTimerBasisMinutes, 0, "20250101000000");
  const std::string lastYear =
      dir.File("Log/" + SwitchMonthFileName(0xC6124601, kSwitchInterfaceSuffix, 3));
  const std::string thisMonth = dir.File("Log/" + SwitchTrafficHistoryName(0xC6124602, 3));
  WrittenAt(lastYear, "last year", "20240331120000");
  WrittenAt(thisMonth, "this month", "20250301080000");
  Start("20250302090000");
  ASSERT_TRUE(Eventually([&] { return FirstTurnDone(); }));
  EXPECT_TRUE(Eventually([&] { return !FileExists(lastYear); }));
  Stop();
  EXPECT_EQ(ReadWholeFile(thisMonth), "this month");
}

TEST_F(TimerScannerTest, APausedEngineDoesNoTurns) {
  HubAdd(0xC6124601);
  Saved(kOptionOn, kTimerBasisMinutes, 0, "20250303104000");
  ThreadControlWord[kTimerScannerWord] = kWorkerRunning | kWorkerPausePending;
  clockSeconds = Seconds("20250303104500");
  WorkersRelease();
  timer = std::thread(Timer_Scanner);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(FileExists(dir.File("Install/hist_dele.ctl")));
  EXPECT_EQ(NextRequest(0), "none");
  // Continued: the first turn finds the search overdue and moves it on.
  ThreadControlWord[kTimerScannerWord] = kWorkerRunning;
  ASSERT_TRUE(
      Eventually([&] { return FileRecord().nextTimerSearch == Seconds("20250303105000"); }));
  EXPECT_EQ(NextRequest(50), "none");
}

}  // namespace
}  // namespace kestrin::testing
