// The service main, its control handler and the command loop, run in this process by the real
// dispatcher (control socket and $NOTIFY_SOCKET included), with a test manager on the other end of
// the mailslots and the work of later parts replaced by recorders. Here the engine's control words
// and flags can be set and read directly; engine_service_test drives the real holdvane.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/mailslot_message.h"
#include "common/poll_marker.h"
#include "common/probe_faults.h"
#include "common/record_file.h"
#include "common/stamp.h"
#include "engine/core/device_table.h"
#include "engine/core/folders.h"
#include "engine/core/locks.h"
#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/core/switch_table.h"
#include "engine/core/worker_latch.h"
#include "engine/probes/probe_rights.h"
#include "engine/search/network_scanner.h"
#include "engine/service/command_work.h"
#include "engine/service/init.h"
#include "engine/service/process_objects.h"
#include "engine/service/request_flood.h"
#include "engine/service/service_control.h"
#include "engine/service/service_dispatch.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_hooks.h"
#include "engine/snmp/snmp_layer.h"
#include "engine/store/stored_data_maintain.h"
#include "engine/store/white_list_apply.h"
#include "engine/switch_poll/switch_poll_scan.h"
#include "platform/creation_policy.h"
#include "platform/run_folder.h"
#include "platform/service.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "tests/engine/service/test_manager.h"
#include "tests/support/engine_config.h"
#include "tests/support/fake_snmp_agent.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::CodeOf;
using testing::EngineConfig;
using testing::FileExists;
using testing::NotifyListener;
using testing::ReadWholeFile;
using testing::Request;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TestManager;

// ---- The work of later parts, recorded -------------------------------------------------------

std::mutex workLock;  // guards workCalls
std::vector<std::string> workCalls;

void Note(const std::string& call) {
  std::lock_guard guard(workLock);
  workCalls.push_back(call);
}

// The number of lines in a ring log that has not wrapped.
uint32_t EngineLogLines(const std::string& bytes) {
  EngineLogHeader header{};
  if (bytes.size() < sizeof header) return 0;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header.nextIndex;
}

// How often `what` stands in `log`.
int Occurrences(const std::string& log, const std::string& what) {
  int found = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++found;
  return found;
}

// The sum of the counts that the lines beginning with `countText` (a flood gate's summary, its
// count right after it) give in `log`.
int CountsIn(const std::string& log, const std::string& countText) {
  int total = 0;
  for (size_t at = log.find(countText); at != std::string::npos; at = log.find(countText, at + 1)) {
    total += std::atoi(log.c_str() + at + countText.size());
  }
  return total;
}

std::string WorkCalls() {
  std::lock_guard guard(workLock);
  std::string all;
  for (const std::string& call : workCalls) all += (all.empty() ? "" : "; ") + call;
  workCalls.clear();
  return all;
}

void MaintainRecorded(int mode, const MailslotMessage& request) {
  // Moving and removing stored data takes DataLock, as the maintenance itself does.
  if (request.third == 'B' || request.third == 'F' || request.third == 'G') {
    std::lock_guard guard(DataLock);
    Note("maintain " + std::to_string(mode) + " " + CodeOf(request).substr(0, 4));
    return;
  }
  Note("maintain " + std::to_string(mode) + " " + CodeOf(request).substr(0, 4));
}

// A white list that the engine cannot read: the read's code and its error.
std::atomic<int> whiteListResult{0};

int WhiteListRecorded(uint32_t* errOut) {
  Note("white list");
  *errOut = whiteListResult != 0 ? platform::kErrorAccessDenied : 0;
  return whiteListResult;
}

std::atomic<uint32_t> lastScanTime{0};

// A poll notes the recognised marks of the table. A poll that marks no hub is a fence's (below)
// and is not noted.
int PollRecorded(uint32_t scanTime, uint32_t noLink) {
  std::string marks;
  for (int i = 0; i < SwitchCount; ++i) marks += char('0' + SwitchTable[size_t(i)].recognised);
  if (marks.find('1') == std::string::npos) return 0;
  lastScanTime = scanTime;
  Note("poll " + std::to_string(noLink) + " " + marks);
  return 0;
}

// ---- The fixture ------------------------------------------------------------------------------

constexpr uint32_t kBothSearchBits = kWorkerTimerSearch | kWorkerManualSearch;

class CommandLoopTest : public ::testing::Test {
 protected:
  CommandLoopTest()
      : config(dir.File("Install"), dir.File("Project"), dir.File("Log")),
        runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  void SetUp() override {
    EngineLogForgetFolder();
    // Every accepted request is logged, unless a test floods the loop on purpose.
    RequestLogResetForTest(0ms);
    ASSERT_TRUE(EngineFoldersRead(Folders));
    ASSERT_EQ(::mkdir(dir.File("Install").c_str(), 0770), 0);
    ASSERT_EQ(::mkdir(dir.File("Log").c_str(), 0770), 0);
    ResetEngineState();
    ASSERT_EQ(EngineStopEvent.Create(), 0u);
    uint32_t error = 0;
    ASSERT_EQ(MailslotCreate(MailslotOwner::kEngine, EngineSlot, &error), 0) << error;
    manager = std::make_unique<TestManager>();
    EngineCommandWork = {MaintainRecorded, WhiteListRecorded, PollRecorded};
    WorkCalls();
  }

  void TearDown() override {
    Stop();
    EngineCommandWork = CommandWorkDefaults();
    whiteListResult = 0;
    manager.reset();
    EngineSlot.Close();
    EngineStopEvent.Close();
    ResetEngineState();
    Folders = EngineFolders{};
    platform::ResetSharedGroupForTest();
    EngineLogForgetFolder();
  }

  static void ResetEngineState() {
    EngineStopping = 0;
    EngineRunning = 0;
    SearchAbort = 0;
    SearchReplyPending = 0;
    for (auto& word : ThreadControlWord) word = 0;
    SwitchCount = 0;
    if (EngineStopEvent.Valid()) EngineStopEvent.Reset();
  }

  // Runs the service through the dispatcher, as holdvane's main does, with its status reports
  // going to a listener of our own, and waits until it reports RUNNING.
  void Start(int argc = 1) {
    notify = std::make_unique<NotifyListener>(dir.File("notify." + std::to_string(++starts)));
    notifyEnv = std::make_unique<ScopedEnv>("NOTIFY_SOCKET", notify->Path());
    static char program[] = "holdvane", first[] = "a", second[] = "b";
    static char* argv[] = {program, first, second, nullptr};
    service = std::thread([argc] { ServiceDispatch(argc, argv); });
    for (int i = 0; i < 2000; ++i) {
      platform::ServiceStatus status{};
      if (platform::ServiceControlSend(ControlSocket(), platform::kServiceControlInterrogate,
                                       &status) == 0 &&
          status.currentState == platform::kServiceRunning) {
        EXPECT_TRUE(notify->Sync());
        notify->TakeStates();
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    FAIL() << "the service did not report RUNNING";
  }

  // Stops the service when it still runs and waits for its end.
  void Stop() {
    if (service.joinable()) {
      if (!EngineIsStopping()) Control(platform::kServiceControlStop);
      service.join();
    }
    if (manager) manager->Drain();
    notifyEnv.reset();
    notify.reset();
  }

  // Sends a control code and returns the status the service reported afterwards.
  platform::ServiceStatus Control(uint32_t control) {
    platform::ServiceStatus status{};
    EXPECT_EQ(platform::ServiceControlSend(ControlSocket(), control, &status), 0u) << control;
    return status;
  }

  std::string ControlSocket() const { return platform::RunObjectPath(kServiceControlSocketName); }
  std::string Log() const { return ReadWholeFile(dir.File("Log/Holdvane.log")); }

  // Starts the loop, waits until it has logged its start and writes a line of the test's own:
  // the log as it stands before a flood.
  std::string LogBeforeAFlood() {
    Start();
    EXPECT_EQ(manager->NextCode(), "R1..00");
    EXPECT_EQ(manager->UntilStateReply(), "");  // the loop runs and has logged its start
    EngineLogWrite(kLogWarning, u"0000", u" the last line before the flood", u"0000", u"Test");
    return Log();
  }
  // The first `lines` lines of `before` (past the line that holds the ring's header) are where
  // they were.
  static void EarlierLinesKept(const std::string& before, const std::string& after,
                               uint32_t lines) {
    EXPECT_EQ(after.substr(kEngineLogLineBytes, lines * kEngineLogLineBytes),
              before.substr(kEngineLogLineBytes, lines * kEngineLogLineBytes));
  }

  // An "A1" request for hub `switchId` with a marker in the markers folder.
  static MailslotMessage PollRequest(uint32_t switchId, const std::string& markerPath) {
    MailslotMessage request = Request("A1");
    request.body.pollRequest.switchId = switchId;
    EXPECT_TRUE(SetFieldText(request.body.pollRequest.markerPath, markerPath));
    return request;
  }
  static std::string MarkerPath(const std::string& name) {
    return PollMarkerFolderPath() + "/" + name;
  }
  static bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 2000; ++i) {
      if (FileExists(path)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Waits until the DataLock worker has run every request sent before: it runs them in order, so
  // the marker of a poll request sent now appears after all of them.
  void WorkerFence() {
    const std::string marker = MarkerPath("fence");
    ASSERT_EQ(manager->Send(PollRequest(0xFFFFFFFF, marker)), 0);
    ASSERT_TRUE(WaitForFile(marker));
    ::unlink(marker.c_str());
  }

  TempDir dir;
  EngineConfig config;
  ScopedEnv runFolder;
  std::unique_ptr<TestManager> manager;
  std::unique_ptr<NotifyListener> notify;
  std::unique_ptr<ScopedEnv> notifyEnv;
  std::thread service;
  int starts = 0;
};

// ---- Requests ---------------------------------------------------------------------------------

struct RequestCase {
  const char* name;
  bool paused;
  uint32_t scannerBits;  // Network_Scanner's search bits before the request
  uint32_t abortBefore;
  const char* request;  // code and result bytes
  const char* reply;    // CodeOf the reply; "" when none is due
  uint32_t scannerBitsAfter;
  uint32_t abortAfter;
  const char* work;     // the work handed on, in order
  const char* outside;  // CodeOf what reached the outside slot; "" nothing
};

TEST_F(CommandLoopTest, EveryRequestGetsItsReplyFlagsAndWork) {
  const RequestCase cases[] = {
      {"manual search", false, 0, 0, "S1M0", "S1M050", kWorkerManualSearch, 0, "", ""},
      {"timer search", false, 0, 0, "S1T0", "S1T050", kWorkerTimerSearch, 0, "", ""},
      {"any third but M is a timer search", false, 0, 0, "S1X0", "S1X050", kWorkerTimerSearch, 0,
       "", ""},
      {"manual search while paused", true, 0, 0, "S1M0", "S1M001", 0, 0, "", ""},
      {"manual while manual runs", false, kWorkerManualSearch, 0, "S1M0", "S1M002",
       kWorkerManualSearch, 0, "", ""},
      {"manual while a timer search runs", false, kWorkerTimerSearch, 0, "S1M0", "S1T002",
       kWorkerTimerSearch, 0, "", ""},
      {"timer while manual runs", false, kWorkerManualSearch, 0, "S1T0", "S1M002",
       kWorkerManualSearch, 0, "", ""},
      {"manual while a timer search runs, paused", true, kWorkerTimerSearch, 0, "S1M0", "S1T001",
       kWorkerTimerSearch, 0, "", ""},
      {"abort", false, kWorkerManualSearch, 0, "S2M0", "S2M003", kWorkerManualSearch, 1, "", ""},
      {"abort again", false, kWorkerManualSearch, 1, "S2M0", "S2M000", kWorkerManualSearch, 1, "",
       ""},
      // A stop that comes after the end must not stop the next search.
      {"abort with no search changes nothing", false, 0, 0, "S200", "S20000", 0, 0, "", ""},
      {"abort of a timer search", false, kWorkerTimerSearch, 0, "S2T0", "S2T003",
       kWorkerTimerSearch, 1, "", ""},
      {"abort while paused", true, kWorkerManualSearch, 0, "S2M0", "S2M001", kWorkerManualSearch, 1,
       "", ""},
      {"relay of a timer start failure", false, 0, 0, "S3T091", "S3T091", 0, 0, "", ""},
      {"relay while paused", true, 0, 0, "S3T091", "S3T001", 0, 0, "", ""},
      {"search conditions saved", false, 0, 0, "S410", "", 0, 0, "maintain 0 S410", "S41000"},
      // Applying the white list is answered once it is done; one the engine cannot read, an alert
      // list it leaves as it is and lists it cannot write are told.
      {"white list", false, 0, 0, "S420", "S42000", 0, 0, "white list", ""},
      {"white list the engine cannot read", false, 0, 0, "S420", "S42093", 0, 0, "white list", ""},
      {"alert list the engine leaves as it is", false, 0, 0, "S420", "S42094", 0, 0, "white list",
       ""},
      {"lists the engine cannot write", false, 0, 0, "S420", "S42095", 0, 0, "white list", ""},
      {"white list during a search", false, kWorkerManualSearch, 0, "S420", "", kWorkerManualSearch,
       0, "", ""},
      {"S43 does nothing", false, 0, 0, "S430", "", 0, 0, "", ""},
      {"S4A", false, 0, 0, "S4A0", "", 0, 0, "maintain 1 S4A0", ""},
      {"S4B", false, 0, 0, "S4B0", "", 0, 0, "maintain 1 S4B0", ""},
      {"S4C", false, 0, 0, "S4C0", "", 0, 0, "maintain 1 S4C0", ""},
      {"S4D", false, 0, 0, "S4D0", "", 0, 0, "maintain 1 S4D0", ""},
      {"S4E", false, 0, 0, "S4E0", "", 0, 0, "maintain 1 S4E0", ""},
      {"S4F during a search waits its turn", false, kWorkerManualSearch, 0, "S4F0", "",
       kWorkerManualSearch, 0, "maintain 1 S4F0", ""},
      {"S4G", false, 0, 0, "S4G0", "", 0, 0, "maintain 1 S4G0", ""},
      {"S4H while paused", true, 0, 0, "S4H0", "", 0, 0, "maintain 1 S4H0", ""},
      {"S4I", false, 0, 0, "S4I0", "", 0, 0, "maintain 1 S4I0", ""},
      {"S4J is no change", false, 0, 0, "S4J0", "", 0, 0, "", ""},
      {"S5 is nothing", false, 0, 0, "S500", "", 0, 0, "", ""},
      {"state, idle", false, 0, 0, "I1XY", "I10000", 0, 0, "", ""},
      {"state, manual search", false, kWorkerManualSearch, 0, "I100", "I1M002", kWorkerManualSearch,
       0, "", ""},
      {"state, timer search", false, kWorkerTimerSearch, 0, "I100", "I1T002", kWorkerTimerSearch, 0,
       "", ""},
      {"state, paused", true, 0, 0, "I1XY", "I1XY01", 0, 0, "", ""},
      {"I2 is nothing", false, 0, 0, "I200", "", 0, 0, "", ""},
      {"A2 is nothing", false, 0, 0, "A200", "", 0, 0, "", ""},
      {"R is only logged", false, 0, 0, "R100", "", 0, 0, "", ""},
      {"unknown letter", false, 0, 0, "B100", "", 0, 0, "", ""},
  };
  Start();
  ASSERT_EQ(manager->NextCode(), "R1..00");
  EXPECT_EQ(manager->UntilStateReply(), "");  // the manager is told, so no timer notice comes

  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRunning = c.paused ? 0 : 1;
    ThreadControlWord[kNetworkScannerWord] = kWorkerRunning | c.scannerBits;
    SearchAbort = c.abortBefore;

    const std::string_view name = c.name;
    whiteListResult = name == "white list the engine cannot read"       ? -43
                      : name == "alert list the engine leaves as it is" ? kWhiteListAlertListRefused
                      : name == "lists the engine cannot write"         ? kWhiteListNotStored
                                                                        : kWhiteListApplied;
    MailslotMessage request = Request(c.request);
    MailslotErrorSet(request, 5);
    ASSERT_EQ(manager->Send(request), 0);
    if (c.reply[0] != '\0') {
      const auto reply = manager->Next();
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(CodeOf(*reply), c.reply);
      EXPECT_EQ(std::string(reply->sender), "Holdvane");
      // Only the relay carries the request's error code on; a white list that cannot be read
      // gives the read's error.
      const bool carries = c.request[1] == '3' || CodeOf(*reply) == "S42093";
      EXPECT_EQ(std::string(reply->errorCode), carries ? "0005" : "");
    }
    EXPECT_EQ(manager->UntilStateReply(), "");  // nothing else, and no reply where none is due
    WorkerFence();
    EXPECT_EQ(ThreadControlWord[kNetworkScannerWord], kWorkerRunning | c.scannerBitsAfter);
    EXPECT_EQ(SearchAbort, c.abortAfter);
    EXPECT_EQ(SearchReplyPending, 0u);  // set by S1, cleared when the reply went out
    EXPECT_EQ(WorkCalls(), c.work);
    EXPECT_EQ(manager->NextOutsideCode(c.outside[0] != '\0' ? 20s : 0ms),
              c.outside[0] != '\0' ? c.outside : "none");
  }

  const std::string log = Log();
  EXPECT_NE(log.find("Request([S1-M][50])"), std::string::npos);
  EXPECT_NE(log.find("Request([S4-B][])"), std::string::npos);
  EXPECT_NE(log.find("Request([R1])"), std::string::npos);
  EXPECT_NE(log.find("Unknown request????? ([B1])"), std::string::npos);
  EXPECT_EQ(log.find("([I1"), std::string::npos);  // "I" and "A" are not logged
  EXPECT_EQ(log.find("([A"), std::string::npos);
}

TEST_F(CommandLoopTest, RepliesReachAManagerThatAppearsAfterTheEngine) {
  manager->Leave();
  Start();
  EngineRunning = 1;
  // No manager: the request is carried out, the reply is lost, and the search waits for it.
  ASSERT_EQ(manager->Send("S1M0"), 0);
  WorkerFence();
  EXPECT_EQ(ThreadControlWord[kNetworkScannerWord] & kBothSearchBits, kWorkerManualSearch);
  EXPECT_EQ(SearchReplyPending, 1u);
  // The manager starts and asks at once: it is answered without waiting for a presence check.
  ASSERT_TRUE(manager->Enter());
  ASSERT_EQ(manager->Send("I100"), 0);
  EXPECT_EQ(manager->NextCode(), "I1M002");  // nothing came before it: no R1, no reply to S1
  EXPECT_EQ(manager->UntilStateReply(), "");
  EXPECT_EQ(SearchReplyPending, 0u);
}

// An engine without the rights of its probes names them to a manager that asks for its state
// (a manager started after the engine), as its ready notice does.
TEST_F(CommandLoopTest, TheStateAnswerNamesTheRightsTheEngineLacks) {
  Start(3);
  EXPECT_EQ(manager->NextCode(), "R1..00");  // the start has looked at the rights
  ProbeRightsMissingAtStart = kRightIcmpEcho | kRightArpFlush;
  EngineRunning = 1;
  ASSERT_EQ(manager->Send("I100"), 0);
  const auto reply = manager->Next();
  ProbeRightsMissingAtStart = 0;
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(CodeOf(*reply), "I10000");
  EXPECT_EQ(reply->body.ready.rightsMissing, kRightIcmpEcho | kRightArpFlush);
}

TEST_F(CommandLoopTest, StartedByTheManagerTellsItAtOnce) {
  manager->Leave();  // its slot is there, its mutex not yet
  Start(3);
  EXPECT_EQ(manager->NextCode(), "R1..00");
  EXPECT_EQ(ReadWholeFile(dir.File("Install/EngSignal.ctl")), "1");
  EXPECT_TRUE(platform::IsFolder(PollMarkerFolderPath()));
}

TEST_F(CommandLoopTest, TimerSearchIsToldOnTheFiveSecondClockAgainAfterARelay) {
  ThreadControlWord[kNetworkScannerWord] = kWorkerTimerSearch;
  Start();
  ASSERT_EQ(manager->NextCode(), "R1..00");
  EXPECT_EQ(manager->NextCode(), "I1T002");  // within one period of the clock
  // The relay of a failed timer start clears the mark; the next check tells it again.
  ASSERT_EQ(manager->Send("S3T091"), 0);
  EXPECT_EQ(manager->NextCode(), "S3T091");
  EXPECT_EQ(manager->NextCode(), "I1T002");
}

TEST_F(CommandLoopTest, HubPollMarksTheHubPollsAndWritesTheMarker) {
  SwitchCount = 3;
  for (int i = 0; i < 3; ++i) {
    SwitchEntry& entry = SwitchTable[size_t(i)];
    entry = SwitchEntry{};
    entry.switchNumber = uint16_t(i + 1);
    entry.recognised = 1;
    entry.snmpRequestState = 3;
    entry.snmpRequestId = 77;
    SwitchRequests[size_t(i)].requestId = 77;
  }
  Start();
  ASSERT_EQ(manager->NextCode(), "R1..00");
  const uint32_t before = StampNowSeconds();

  struct Case {
    const char* name;
    uint32_t scannerWord;
    const char* work;
  } cases[] = {
      {"idle: the hub is polled", kWorkerRunning, "poll 1 010"},
      {"during a manual search: no poll", kWorkerRunning | kWorkerManualSearch, ""},
      {"during a timer search: no poll", kWorkerRunning | kWorkerTimerSearch, ""},
      {"pause pending: no poll", kWorkerRunning | kWorkerPausePending, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadControlWord[kNetworkScannerWord] = c.scannerWord;
    const std::string marker = MarkerPath("snmp_set.0000ABCD.tmp");
    ASSERT_EQ(manager->Send(PollRequest(2, marker)), 0);
    ASSERT_TRUE(WaitForFile(marker));
    EXPECT_EQ(ReadWholeFile(marker), "1");
    ::unlink(marker.c_str());
    EXPECT_EQ(WorkCalls(), c.work);
    EXPECT_EQ(manager->UntilStateReply(), "");  // no reply
  }
  EXPECT_GE(lastScanTime, before);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SwitchTable[size_t(i)].snmpRequestState, 0);
    EXPECT_EQ(uint32_t{SwitchTable[size_t(i)].snmpRequestId}, 0u);
    EXPECT_EQ(SwitchRequests[size_t(i)].requestId, 0u);
  }
}

// A port switch that the manager tells of in its poll request reaches the log: who switched which
// port of which hub on or off, how the hub took it and what became of the poll; a switch whose
// SET failed only has its line, and asks for no poll and no marker.
TEST_F(CommandLoopTest, PortSwitchesAreLoggedWithWhoWhatAndTheResult) {
  SwitchCount = 1;
  SwitchTable[0] = SwitchEntry{};
  SwitchTable[0].switchNumber = 2;
  std::strcpy(SwitchTable[0].addressText, "198.18.0.2");
  Start();
  ASSERT_EQ(manager->NextCode(), "R1..00");
  std::string who = " by user " + std::to_string(::getuid());
  if (const passwd* user = ::getpwuid(::getuid())) who += std::string(" (") + user->pw_name + ")";

  const struct Case {
    const char* name;
    uint32_t scannerWord, switchId, newState, setStep, setError, shown;
    bool marker;
    const char* work;
    std::string line;
  } cases[] = {
      {"switched off and polled", kWorkerRunning, 2, kPortSwitchOff, 0, 0, kPortShownChange, true,
       "poll 1 1",
       " Port 3 (ifIndex 7) of hub 198.18.0.2 switched off" + who +
           ": the hub shows it; the hub polled again"},
      {"switched on during a search", kWorkerRunning | kWorkerTimerSearch, 2, kPortSwitchOn, 0, 0,
       kPortShownNotYet, true, "",
       " Port 3 (ifIndex 7) of hub 198.18.0.2 switched on" + who +
           ": the hub does not show it yet; the hub not polled now (a search runs, or the "
           "engine pauses or stops)"},
      {"the SET refused", kWorkerRunning, 2, kPortSwitchOn, 12, 2, 0, false, "",
       " Port 3 (ifIndex 7) of hub 198.18.0.2 not switched on" + who + ": the SET failed (12, 2)"},
      {"the SET unanswered", kWorkerRunning, 2, kPortSwitchOff, 11, 1460, 0, false, "",
       " Port 3 (ifIndex 7) of hub 198.18.0.2 perhaps switched off" + who +
           ": the SET went out but its answer never came"},
      {"a hub not registered", kWorkerRunning, 5, kPortSwitchOff, 0, 0, kPortShownLeft, true, "",
       " Port 3 (ifIndex 7) of hub 5 (not registered) switched off" + who +
           ": the wait for the hub to show it was left"},
      // A request the manager never sends: the line tells the numbers as they came.
      {"a state and a read the manager never sends", kWorkerRunning, 2, 7, 0, 0, 99, true,
       "poll 1 1",
       " Port 3 (ifIndex 7) of hub 198.18.0.2 switched to state 7" + who +
           ": the port's state was not read; the hub polled again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadControlWord[kNetworkScannerWord] = c.scannerWord;
    const std::string marker = MarkerPath("snmp_set.0000ABCD.tmp");
    MailslotMessage request = PollRequest(c.switchId, c.marker ? marker : "");
    PollRequestBody& body = request.body.pollRequest;
    body.portIfIndex = 7;
    body.portNumber = 3;
    body.portNewState = c.newState;
    body.portSetStep = c.setStep;
    body.portSetError = c.setError;
    body.portShown = c.shown;
    ASSERT_EQ(manager->Send(request), 0);
    WorkerFence();
    EXPECT_EQ(FileExists(marker), c.marker);
    ::unlink(marker.c_str());
    EXPECT_EQ(WorkCalls(), c.work);
    const std::string log = Log();
    EXPECT_EQ(Occurrences(log, c.line), 1) << log;
  }
  // A poll alone tells of no switch.
  ThreadControlWord[kNetworkScannerWord] = kWorkerRunning;
  ASSERT_EQ(manager->Send(PollRequest(2, MarkerPath("again"))), 0);
  WorkerFence();
  Stop();
  EXPECT_EQ(Occurrences(Log(), " Port "), int(std::size(cases)));
}

// A member floods the engine with port switches whose SET failed, which ask for no poll: their
// lines come from the member's budget as any other request's, so the lines before the flood stay.
TEST_F(CommandLoopTest, AFloodOfPortSwitchLinesSharesTheSendersBudget) {
  RequestLogResetForTest();
  const std::string before = LogBeforeAFlood();
  const uint32_t linesBefore = EngineLogLines(before);

  MailslotMessage request = PollRequest(2, "");
  PollRequestBody& body = request.body.pollRequest;
  body.portIfIndex = 7;
  body.portNumber = 3;
  body.portNewState = kPortSwitchOff;
  body.portSetStep = 12;
  body.portSetError = 2;
  constexpr int kRequests = 3000;
  ASSERT_EQ(testing::SendFromChild({request}, {.count = kRequests}), kRequests);
  EXPECT_EQ(manager->UntilStateReply(), "");  // every request has been read
  Stop();                                     // and every one that waited has been carried out

  const std::string after = Log();
  EarlierLinesKept(before, after, linesBefore);
  EXPECT_LE(EngineLogLines(after), linesBefore + kRequestLogBurst + 10);
  // Every switch is a line or in a count, as are the requests dropped while the queue was full.
  const int counted = CountsIn(after, " Requests of user " + std::to_string(::getuid()) + ": ");
  EXPECT_GT(counted, 0);
  EXPECT_EQ(Occurrences(after, " not switched off by user ") +
                Occurrences(after, "Request dropped") + counted,
            kRequests);
  EXPECT_EQ(WorkCalls(), "");  // and no hub was polled for them
}

// The poll that a port switch asks for, of a hub whose agent no longer answers, says in the log
// why it ended every time: its lines are written whole while the user's budget lasts, so a second
// switch within the budget's interval still logs that the agent stopped answering and that the hub
// gives no port.
TEST_F(CommandLoopTest, APortSwitchsPollOfASilentHubLogsWhyItEndedEveryTime) {
  RequestLogResetForTest();  // the budget the engine keeps
  testing::FakeSnmpAgent agent;
  agent.SetResponder(
      [](testing::FakeSnmpAgent&, const platform::SnmpMessage&, const sockaddr_in&) {});
  SnmpHooksConnect();
  SnmpSetLayerSettings({agent.Port(), platform::SnmpVersion::kV2c, 10});
  ASSERT_TRUE(DeviceTableAllocate());
  EngineCommandWork.switchPollScan = SwitchPollScan;
  SwitchCount = 1;
  SwitchEntry& hub = SwitchTable[0];
  hub = SwitchEntry{};
  hub.switchNumber = 1;
  std::strcpy(hub.addressText, "127.0.0.1");
  hub.addressNet = htonl(INADDR_LOOPBACK);
  hub.key = INADDR_LOOPBACK;
  hub.snmpTimeout = 200;
  std::strcpy(hub.readCommunity, "public");
  Start();
  ASSERT_EQ(manager->NextCode(), "R1..00");
  ThreadControlWord[kNetworkScannerWord] = kWorkerRunning;

  for (const char* name : {"switch.1", "switch.2"}) {
    SCOPED_TRACE(name);
    const std::string marker = MarkerPath(name);
    ASSERT_EQ(testing::SendFromChild({PollRequest(1, marker)}, {.count = 1}), 1);
    ASSERT_TRUE(WaitForFile(marker));
    ::unlink(marker.c_str());
  }
  Stop();
  SnmpSessionClose();
  SnmpSetLayerSettings({});
  SnmpSetEngineHooks({});
  DeviceTableFree();
  const std::string log = Log();
  EXPECT_EQ(Occurrences(log, "SNMP poll ended, the agent stopped answering:[127.0.0.1"), 2);
  EXPECT_EQ(Occurrences(log, "Hub gives no port for any MAC:[127.0.0.1"), 2);
}

// A flood of hub polls, each with a marker of its own name that nobody deletes: the markers folder
// keeps within its bound, and the dropped requests cost the ring log the sender's budget, not a
// line each, so what was logged before the flood is still there.
TEST_F(CommandLoopTest, AFloodOfPollRequestsKeepsTheMarkersAndTheLogBounded) {
  RequestLogResetForTest();
  const std::string before = LogBeforeAFlood();
  const uint32_t linesBefore = EngineLogLines(before);
  ASSERT_GT(linesBefore, 0u);

  constexpr int kRequests = 20000;
  std::vector<MailslotMessage> polls;
  for (int i = 0; i < kRequests; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "flood.%08X", i);
    polls.push_back(PollRequest(1, MarkerPath(name)));
  }
  ASSERT_EQ(testing::SendFromChild(polls, {.count = kRequests}), kRequests);
  // The fence's own request may be dropped while the queue is full: send it until it is taken.
  const std::string fence = MarkerPath("fence");
  bool fenced = false;
  for (int i = 0; i < 200 && !fenced; ++i) {
    ASSERT_EQ(manager->Send(PollRequest(1, fence)), 0);
    for (int j = 0; j < 10 && !fenced; ++j) {
      fenced = FileExists(fence);
      if (!fenced) std::this_thread::sleep_for(10ms);
    }
  }
  ASSERT_TRUE(fenced);
  size_t markers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PollMarkerFolderPath())) {
    (void)entry;
    ++markers;
  }
  EXPECT_LE(markers, kPollMarkerCapacity);
  EXPECT_GE(markers, 1u);

  Stop();
  const std::string after = Log();
  // The lines before the flood are where they were.
  EarlierLinesKept(before, after, linesBefore);
  // The sender's budget of dropped lines at once and a count, beside the stop's own lines.
  EXPECT_LE(EngineLogLines(after), linesBefore + kRequestLogBurst + 10);
}

// A flood of requests that an allowed sender may send, each of them carried out: the sender's
// budget of lines and then a count, so what was logged before the flood (a refusal's warning, say)
// is still there. Another kind from the same sender draws on the same budget.
TEST_F(CommandLoopTest, AFloodOfAcceptedRequestsLeavesTheEarlierLinesInTheLog) {
  RequestLogResetForTest();
  const std::string before = LogBeforeAFlood();
  const uint32_t linesBefore = EngineLogLines(before);

  constexpr int kRequests = 10000;
  ASSERT_EQ(testing::SendFromChild({Request("S430"), Request("S500")}, {.count = kRequests}),
            kRequests);
  ASSERT_EQ(testing::SendFromChild({Request("R100")}, {.count = 1}), 1);
  EXPECT_EQ(manager->UntilStateReply(), "");  // every request before it has been read

  Stop();
  const std::string after = Log();
  EarlierLinesKept(before, after, linesBefore);
  // The budget's lines at once, then a line and a count a minute at most, and the stop's own
  // lines; every request is either a line or in a count.
  EXPECT_LE(EngineLogLines(after), linesBefore + kRequestLogBurst + 10);
  const std::string counts = " Requests of user " + std::to_string(::getuid()) + ": ";
  EXPECT_EQ(Occurrences(after, "Request([S4-3][])"), int(kRequestLogBurst) / 2);
  EXPECT_EQ(Occurrences(after, "Request([R1])"), 0) << "counted, as the rest of the flood";
  EXPECT_EQ(Occurrences(after, "Request([S4-3][])") + Occurrences(after, "Request([S5-0][])") +
                CountsIn(after, counts),
            kRequests + 1);
}

// A flood of stored-data changes that the engine carries out and that each make it warn (hub
// removals without a hub number, with no settings file to read again): the warnings count against
// the same budget as the requests' own lines, so the lines before the flood are still there.
TEST_F(CommandLoopTest, TheWarningsOfAFloodOfRequestsShareTheRequestsLimit) {
  RequestLogResetForTest();
  EngineCommandWork.storedDataMaintain = StoredDataMaintain;
  const std::string before = LogBeforeAFlood();
  const uint32_t linesBefore = EngineLogLines(before);

  constexpr int kRequests = 3000;
  ASSERT_EQ(testing::SendFromChild({Request("S4F0")}, {.count = kRequests}), kRequests);
  EXPECT_EQ(manager->UntilStateReply(), "");  // every request has been read
  Stop();                                     // and every one that waited has been carried out

  const std::string after = Log();
  EarlierLinesKept(before, after, linesBefore);
  // The budget's lines at once (the requests', their warnings', those of the requests dropped
  // while the queue was full), then a line and a count a minute at most, and the stop's own
  // lines.
  EXPECT_LE(EngineLogLines(after), linesBefore + kRequestLogBurst + 10);
  // Every request's line is written or counted, and so are the warnings of those carried out:
  // together more than one a request.
  EXPECT_GT(Occurrences(after, "Request([S4-F][])") +
                Occurrences(after, "Hub removal without a hub number ignored") +
                Occurrences(after, "Settings not read again") +
                Occurrences(after, "Request dropped") +
                CountsIn(after, " Requests of user " + std::to_string(::getuid()) + ": "),
            kRequests);
}

// A member of the group sends every kind of request, as fast as the engine reads them, for a whole
// day on a clock run 6,000 times faster: searches asked for again and again (each running as the
// engine's, the next one merged while it runs) and stopped, stored data changed, hubs polled,
// requests refused and dropped. Every line of it, the searches' own among them, comes from the
// member's one budget: its burst, then a line and a count an interval, so the lines before the
// flood are still in the 10,000-line log at its end.
TEST_F(CommandLoopTest, AMembersFloodOfEveryRequestKindKeepsTheEarlierLinesForADay) {
  constexpr int64_t kFaster = 6000;
  const auto interval = std::chrono::milliseconds(kRequestLogInterval) / kFaster;
  RequestLogResetForTest(interval);
  // A hub poll writes lines of its own, as one of a hub that stopped answering does.
  EngineCommandWork.switchPollScan = [](uint32_t, uint32_t) {
    for (int i = 0; i < 3; ++i) {
      EngineLogWrite(kLogSnmp, u"0001", u" a line of the hub's poll", u"0001", u"Test");
    }
    return 0;
  };
  NetworkScannerStartPauseMs = 0;
  WorkersRelease();
  const std::string before = LogBeforeAFlood();
  const uint32_t linesBefore = EngineLogLines(before);
  ThreadControlWord[kNetworkScannerWord] = kWorkerRunning;
  std::thread scanner(Network_Scanner);

  const std::vector<MailslotMessage> everyKind = {
      Request("S1M0"),
      Request("S1T0"),
      Request("S2M0"),
      Request("S3T091"),  // refused: only the engine relays
      Request("S410"),
      Request("S420"),
      Request("S4F0"),
      Request("S430"),
      Request("S500"),
      Request("I100"),
      PollRequest(1, MarkerPath("flood")),
      Request("R100"),
      Request("B100")};
  // The manager reads what the engine tells it, so that searches follow each other at full speed.
  std::atomic<bool> flooding{true};
  std::thread reader([&] {
    while (flooding) manager->Next(10ms);
  });
  const auto began = std::chrono::steady_clock::now();
  const auto day = std::chrono::milliseconds(std::chrono::hours(24)) / kFaster;
  const long sent = testing::SendFromChild(everyKind, {.duration = day});
  flooding = false;
  reader.join();
  ASSERT_GT(sent, 0);
  manager->UntilStateReply();  // every request has been read
  Stop();
  scanner.join();
  // The budget's intervals run until the last line is written, at the stop: on a loaded machine
  // the engine is still reading requests well after the last was sent.
  const auto took = std::chrono::steady_clock::now() - began;
  WorkersLatchReset();
  NetworkScannerStartPauseMs = kNetworkScannerStartPauseMs;

  const std::string after = Log();
  const uint32_t linesAfter = EngineLogLines(after);
  ASSERT_GT(linesAfter, linesBefore) << "the ring turned over";
  EarlierLinesKept(before, after, linesBefore);
  EXPECT_GT(Occurrences(after, "Search start"), 0);
  // Each search appends its line of 88 bytes to the month's search log.
  uintmax_t searchLogBytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("Log"))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("Scan") && name.ends_with(".log")) searchLogBytes += entry.file_size();
  }
  // How many searches follow each other depends on the machine's speed: at least two show that
  // one asked for while another ran started after it.
  EXPECT_GE(searchLogBytes / 88, 2u) << "searches, one after the other";
  const int64_t intervals = took / interval + 1;
  const int64_t searchIntervals =
      took / (interval * (std::chrono::milliseconds(kSearchLogInterval) / kRequestLogInterval)) + 1;
  // The budget's burst, a line and a count an interval, the same of the gate of the user's
  // searches, and the engine's own lines at the stop.
  EXPECT_LE(int64_t{linesAfter - linesBefore},
            kRequestLogBurst + 2 * intervals + kSearchLogBurst + 2 * searchIntervals + 20)
      << sent << " requests";
}

// ---- The stop through "E", and DataLock -------------------------------------------------------

TEST_F(CommandLoopTest, StopIsObeyedWhileARequestWaitsForDataLock) {
  Start();
  ASSERT_EQ(manager->NextCode(), "R1..00");
  const std::string marker = MarkerPath("held");
  {
    // A search holds DataLock: the stored-data change and the poll behind it wait for it.
    std::unique_lock search(DataLock);
    ASSERT_EQ(manager->Send("S4F0"), 0);
    ASSERT_EQ(manager->Send(PollRequest(1, marker)), 0);
    // The loop still reads and answers.
    EXPECT_EQ(manager->UntilStateReply(), "");
    ASSERT_EQ(manager->Send("E1"), 0);
    for (int i = 0; i < 2000 && !EngineIsStopping(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(EngineIsStopping());
    EXPECT_EQ(SearchAbort, 1u);  // the search is told to end
    EXPECT_FALSE(FileExists(marker));
    EXPECT_EQ(WorkCalls(), "");
    // While the service waits to end, a late pause and continue change nothing.
    Control(platform::kServiceControlPause);
    Control(platform::kServiceControlContinue);
    EXPECT_EQ(EngineRunning, 1u);
    EXPECT_EQ(ThreadControlWord[kNetworkScannerWord] & kWorkerPausePending, 0u);
  }
  // The search ended: the waiting requests run in order, the poll no longer (the engine stops),
  // and only then does the service end.
  EXPECT_EQ(manager->NextOutsideCode(), "E1..00");
  EXPECT_TRUE(FileExists(marker));
  EXPECT_EQ(WorkCalls(), "maintain 1 S4F0");
  EXPECT_EQ(manager->NextCode(), "E1....");  // the last reply, and no notice before it
  service.join();
  EXPECT_FALSE(FileExists(dir.File("Install/EngSignal.ctl")));
}

TEST_F(CommandLoopTest, StopAndStoredDataChangesAreObeyedOnlyFromAllowedSenders) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  testing::EngineSlotOpenToAll(dir.Path());
  Start();
  ASSERT_EQ(manager->NextCode(), "R1..00");

  platform::SetSharedGroupForTest(std::nullopt);
  ASSERT_TRUE(testing::SendAsNobody(Request("S410")));
  ASSERT_TRUE(testing::SendAsNobody(Request("E1")));
  ASSERT_TRUE(testing::SendAsNobody(Request("S3T091")));
  EXPECT_EQ(manager->UntilStateReply(), "");  // still running and answering; no relay
  WorkerFence();
  EXPECT_EQ(WorkCalls(), "");
  EXPECT_FALSE(EngineIsStopping());
  // Each refusal is logged (here every line fits the sender's budget).
  EXPECT_NE(Log().find("Request refused: sender user 65534, group 65534 ([S4])"),
            std::string::npos);
  EXPECT_NE(Log().find("Request refused: sender user 65534, group 65534 ([E1])"),
            std::string::npos);
  EXPECT_NE(Log().find("is not the engine ([S3])"), std::string::npos);

  // A member of the shared group may stop the engine and change stored data, but the relay of the
  // engine's own notice is taken only from the engine itself.
  platform::SetSharedGroupForTest(65534);
  ASSERT_TRUE(testing::SendAsNobody(Request("S3T091")));
  EXPECT_EQ(manager->UntilStateReply(), "");
  ASSERT_TRUE(testing::SendAsNobody(Request("S410")));
  WorkerFence();
  EXPECT_EQ(WorkCalls(), "maintain 0 S410");
  ASSERT_TRUE(testing::SendAsNobody(Request("E1")));
  EXPECT_EQ(manager->NextOutsideCode(), "S41000");
  EXPECT_EQ(manager->NextOutsideCode(), "E1..00");
  service.join();
}

// ---- Control codes ----------------------------------------------------------------------------

struct ControlCase {
  const char* name;
  bool paused;       // paused first
  bool reportsFail;  // systemd's socket gone before the control
  uint32_t control;
  const char* notice;  // CodeOf the notice to the manager; "" none
  bool stops;
  uint32_t state;       // state reported afterwards
  uint32_t checkPoint;  // its check point
  uint32_t waitHint;
  const char* reports;  // the STATUS values sent to systemd for this control, comma-separated
  uint32_t workerBits;  // bits 0x02 and 0x04 of each worker's control word afterwards
  uint32_t running;     // EngineRunning afterwards
};

TEST_F(CommandLoopTest, ControlCodesInRunningAndPausedStates) {
  using namespace platform;
  constexpr uint32_t kRun = kWorkerRunning;
  constexpr uint32_t kHeld = kWorkerRunning | kWorkerPausePending;
  const ControlCase cases[] = {
      {"stop", false, false, kServiceControlStop, "C1..01", true, kServiceStopPending, 3, 2000,
       "stopping,stopping,stopping", kHeld, 0},
      {"stop, paused", true, false, kServiceControlStop, "C1..01", true, kServiceStopPending, 3,
       2000, "stopping,stopping,stopping", kHeld, 0},
      {"pause", false, false, kServiceControlPause, "C2..01", false, kServicePaused, 4, 3000,
       "pausing,pausing,pausing,paused", kHeld, 0},
      {"pause, paused", true, false, kServiceControlPause, "C2..01", false, kServicePaused, 5, 3000,
       "paused", kHeld, 0},
      {"continue, running", false, false, kServiceControlContinue, "C3..00", false, kServiceRunning,
       0, 0, "running", kRun, 1},
      {"continue", true, false, kServiceControlContinue, "C3..00", false, kServiceRunning, 0, 0,
       "continuing,continuing,continuing,running,running", kRun, 1},
      {"continue that cannot be reported", true, true, kServiceControlContinue, "C1..01", true,
       kServiceStopPending, 1, 2000, "", kHeld, 0},
      {"interrogate", false, false, kServiceControlInterrogate, "", false, kServiceRunning, 0, 0,
       "running", kRun, 1},
      {"interrogate, paused", true, false, kServiceControlInterrogate, "", false, kServicePaused, 4,
       3000, "paused", kHeld, 0},
      {"shutdown", false, false, kServiceControlShutdown, "", true, kServiceStopPending, 3, 2000,
       "stopping,stopping,stopping", kHeld, 0},
      {"shutdown, paused", true, false, kServiceControlShutdown, "", true, kServicePaused, 4, 3000,
       "", kHeld, 0},
      {"stop from the manager screen", false, false, kControlStopFromManager, "", true,
       kServiceStopPending, 3, 2000, "stopping,stopping,stopping", kHeld, 0},
      {"stop from the manager screen, paused", true, false, kControlStopFromManager, "", true,
       kServicePaused, 4, 3000, "", kHeld, 0},
      {"device event", false, false, kServiceControlDeviceEvent, "", false, kServiceRunning, 0, 0,
       "", kRun, 1},
      {"session change", true, false, kServiceControlSessionChange, "", false, kServicePaused, 5,
       3000, "paused", kHeld, 0},
      {"any other code", true, false, 200, "", false, kServicePaused, 0, 3000, "paused", kHeld, 0},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEngineState();
    Start();
    ASSERT_EQ(manager->NextCode(), "R1..00");
    if (c.paused) {
      ASSERT_EQ(Control(kServiceControlPause).currentState, kServicePaused);
      ASSERT_EQ(manager->NextCode(), "C2..01");
    }
    EXPECT_EQ(manager->UntilStateReply(), "");
    const std::string lastReply = c.paused ? "I1..01" : "I10000";
    ASSERT_TRUE(notify->Sync());
    notify->TakeStates();
    if (c.reportsFail) ::unlink(notify->Path().c_str());

    const ServiceStatus status = Control(c.control);
    if (c.stops && status.currentState == kServiceStopped) {
      // The service may already have ended by the time the dispatcher answered.
    } else {
      EXPECT_EQ(status.currentState, c.state);
      EXPECT_EQ(status.checkPoint, c.checkPoint);
      EXPECT_EQ(status.waitHint, c.waitHint);
      EXPECT_EQ(status.controlsAccepted, kControlsAccepted);
    }
    // The reports of the control are in once the stopped service's report is, or, for a service
    // that goes on, once the listener is in step with its socket.
    if (c.reportsFail) {
      // Nothing can reach systemd.
    } else if (c.stops) {
      EXPECT_TRUE(notify->WaitFor("STATUS=stopped"));
    } else {
      EXPECT_TRUE(notify->Sync());
    }
    std::string reports;
    for (const std::string& s : notify->TakeStates()) {
      if (s != "stopped") reports += (reports.empty() ? "" : ",") + s;
    }
    EXPECT_EQ(reports, c.reports);
    for (uint32_t word :
         {ThreadControlWord[0].load(), ThreadControlWord[1].load(), ThreadControlWord[2].load()}) {
      EXPECT_EQ(word & (kWorkerRunning | kWorkerPausePending), c.workerBits);
    }
    EXPECT_EQ(EngineRunning, c.running);
    EXPECT_EQ(EngineIsStopping(), c.stops);
    EXPECT_EQ(SearchAbort, c.stops ? 1u : 0u);  // every stop ends a running search

    if (c.notice[0] != '\0') {
      EXPECT_EQ(manager->NextCode(), c.notice);
    }
    if (c.stops) {
      EXPECT_EQ(manager->NextCode(), lastReply);
      EXPECT_EQ(manager->NextOutsideCode(), "E1..00");
      service.join();
    } else {
      EXPECT_EQ(manager->UntilStateReply(), "");
    }
    Stop();
  }
  EXPECT_NE(Log().find("?\?\?(3, "), std::string::npos);  // the failed reports are logged
}

// ---- A stop is final ----------------------------------------------------------------------------

// Log writers that meet a busy log sleep between their tries until the test frees it; the test
// sees how many are asleep.
std::mutex logHoldLock;
std::condition_variable logHoldChanged;
bool logHeld = false;
int logSleepers = 0;

void SleepWhileLogHeld(uint32_t) {
  std::unique_lock lock(logHoldLock);
  ++logSleepers;
  logHoldChanged.notify_all();
  logHoldChanged.wait(lock, [] { return !logHeld; });
  --logSleepers;
}

// Whether the states reported after a pause show the engine stopping and never running again.
void ExpectStopIsLast(const std::vector<std::string>& states) {
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), "stopped");
  const auto stopping = [](const std::string& s) { return s == "stopping" || s == "stopped"; };
  const auto firstStop = std::find_if(states.begin(), states.end(), stopping);
  EXPECT_TRUE(std::all_of(firstStop, states.end(), stopping));
}

// A continue that is under way when an "E" stops the engine: it has passed the handler's first
// look at the stop (its log line waits for a busy log) when the stop begins. It then reports
// nothing, lets no worker go and leaves the engine paused.
TEST_F(CommandLoopTest, AContinueUnderWayWhenTheStopBeginsChangesNothing) {
  Start();
  ASSERT_EQ(manager->NextCode(), "R1..00");
  // The loop logs its start after the ready notice: held, the log would stop the loop before the
  // "E" and leave the continue's line as the one that waits for nothing.
  ASSERT_EQ(manager->UntilStateReply(), "");
  ASSERT_EQ(Control(platform::kServiceControlPause).currentState, platform::kServicePaused);
  ASSERT_EQ(manager->NextCode(), "C2..01");
  ASSERT_TRUE(notify->Sync());
  notify->TakeStates();

  platform::UniqueFd holder(::open(dir.File("Log/Holdvane.log").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  {
    std::lock_guard lock(logHoldLock);
    logHeld = true;
  }
  SetFileRetrySleep(&SleepWhileLogHeld);
  std::thread resume([this] {
    platform::ServiceStatus status{};
    platform::ServiceControlSend(ControlSocket(), platform::kServiceControlContinue, &status);
  });
  {
    std::unique_lock lock(logHoldLock);
    ASSERT_TRUE(logHoldChanged.wait_for(lock, 20s, [] { return logSleepers > 0; }));
  }
  ASSERT_EQ(manager->Send("E1"), 0);
  for (int i = 0; i < 2000 && !EngineIsStopping(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(EngineIsStopping());

  holder.Reset();
  {
    std::lock_guard lock(logHoldLock);
    logHeld = false;
  }
  logHoldChanged.notify_all();
  resume.join();
  service.join();
  SetFileRetrySleep(nullptr);

  ASSERT_TRUE(notify->Sync());
  const std::vector<std::string> states = notify->TakeStates();
  ExpectStopIsLast(states);
  EXPECT_EQ(std::count(states.begin(), states.end(), "stopped"), 1);
  EXPECT_EQ(std::count(states.begin(), states.end(), "continuing"), 0);
  EXPECT_EQ(EngineRunning, 0u);
  for (const auto& word : ThreadControlWord) {
    EXPECT_NE(word.load() & kWorkerPausePending, 0u);  // still held
  }
  EXPECT_EQ(manager->NextCode(), "E1....");  // no "C3" before the last reply
}

// The same race left to chance, many times over: whichever comes first, nothing is reported
// after the stop but the stop.
TEST_F(CommandLoopTest, AContinueRacingAStopNeverOutlivesIt) {
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    ResetEngineState();
    Start();
    ASSERT_EQ(manager->NextCode(), "R1..00");
    ASSERT_EQ(Control(platform::kServiceControlPause).currentState, platform::kServicePaused);
    ASSERT_TRUE(notify->Sync());
    notify->TakeStates();

    std::thread resume([this] {
      platform::ServiceStatus status{};
      // The service may have ended before the control reaches it.
      platform::ServiceControlSend(ControlSocket(), platform::kServiceControlContinue, &status);
    });
    ASSERT_EQ(manager->Send("E1"), 0);
    resume.join();
    service.join();
    ASSERT_TRUE(notify->Sync());
    const std::vector<std::string> states = notify->TakeStates();
    ExpectStopIsLast(states);
    if (std::find(states.begin(), states.end(), "running") == states.end()) {
      EXPECT_EQ(EngineRunning, 0u);
    }
    Stop();
  }
}

}  // namespace
}  // namespace kestrin
