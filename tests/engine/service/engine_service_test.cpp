// holdvane itself, driven as the manager and systemd drive it: a temp configuration and run
// folder, a test manager on the mailslots (tests/engine/service/test_manager.h), systemd's notify
// socket, the control socket and signals. The engine runs in this machine's own network namespace
// with no hub registered, so it sends nothing on the network.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "common/mailslot_message.h"
#include "common/poll_marker.h"
#include "engine/service/service_control.h"
#include "engine/service/service_dispatch.h"
#include "platform/run_folder.h"
#include "platform/service.h"
#include "tests/engine/service/test_manager.h"
#include "tests/support/engine_config.h"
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
using testing::SendRawToEngine;
using testing::TempDir;
using testing::TestManager;
using testing::WriteWholeFile;

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";

// Exit statuses with which holdvane says that this machine offers it no network adapter.
bool NoAdapterStatus(int status) { return status >= 8 && status <= 11; }

class EngineServiceTest : public ::testing::Test {
 protected:
  EngineServiceTest()
      : config(dir.File("Install"), dir.File("Project"), dir.File("Log")),
        runFolder(platform::kRunFolderEnvVar, dir.File("run")),
        notify(dir.File("notify")),
        notifyEnv("NOTIFY_SOCKET", notify.Path()) {}

  void SetUp() override { manager = std::make_unique<TestManager>(); }

  void TearDown() override {
    if (engine > 0) {
      ::kill(engine, SIGKILL);
      ::waitpid(engine, nullptr, 0);
    }
  }

  // Starts holdvane and waits for its ready notice. Skips the test when the machine has no
  // network adapter the engine could use.
  // `inChild` runs in the child between fork and exec.
  void Start(const std::function<void()>& inChild = {}) {
    engine = ::fork();
    if (engine == 0) {
      if (inChild) inChild();
      char* argv[] = {const_cast<char*>(kHoldvane.c_str()), nullptr};
      ::execv(kHoldvane.c_str(), argv);
      ::_exit(127);
    }
    ASSERT_GT(engine, 0);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto ready = manager->Next(100ms)) {
        ASSERT_EQ(CodeOf(*ready), "R1..00");
        return;
      }
      int status = 0;
      if (::waitpid(engine, &status, WNOHANG) == engine) {
        engine = -1;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (NoAdapterStatus(code))
          GTEST_SKIP() << "no network adapter here (status " << code << ")";
        FAIL() << "holdvane ended with status " << code << "\n" << Log();
      }
    }
    FAIL() << "holdvane did not tell the manager that it is ready";
  }

  // Waits for the engine to end and returns its exit status (-1 when it did not end in time).
  int WaitExit() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(engine, &status, WNOHANG) == engine) {
        engine = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  platform::ServiceStatus Control(uint32_t control) {
    platform::ServiceStatus status{};
    EXPECT_EQ(platform::ServiceControlSend(platform::RunObjectPath(kServiceControlSocketName),
                                           control, &status),
              0u);
    return status;
  }

  static MailslotMessage PollRequest(const std::string& markerPath) {
    MailslotMessage request = Request("A1");
    request.body.pollRequest.switchId = 1;
    std::memcpy(request.body.pollRequest.markerPath, markerPath.data(),
                std::min(markerPath.size(), sizeof request.body.pollRequest.markerPath));
    return request;
  }
  static bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 2000 && !FileExists(path); ++i) std::this_thread::sleep_for(10ms);
    return FileExists(path);
  }

  std::string Log() const { return ReadWholeFile(dir.File("Log/Holdvane.log")); }
  std::string ReadyMark() const { return dir.File("Install/EngSignal.ctl"); }

  // Every path under the temp folder, as relative names.
  std::set<std::string> Tree() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
      names.insert(entry.path().lexically_relative(dir.Path()).string());
    }
    return names;
  }

  TempDir dir;
  EngineConfig config;
  ScopedEnv runFolder;
  NotifyListener notify;
  ScopedEnv notifyEnv;
  std::unique_ptr<TestManager> manager;
  pid_t engine = -1;
};

TEST_F(EngineServiceTest, TheManagersSideOfTheProtocol) {
  Start();
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_TRUE(notify.WaitFor("READY=1"));
  EXPECT_EQ(ReadWholeFile(ReadyMark()), "1");

  ASSERT_EQ(manager->Send("I1"), 0);
  EXPECT_EQ(manager->NextCode(), "I10000");

  // Paused: the manager is told, systemd too, and a search is not started.
  EXPECT_EQ(Control(platform::kServiceControlPause).currentState, platform::kServicePaused);
  EXPECT_EQ(manager->NextCode(), "C2..01");
  EXPECT_TRUE(notify.WaitFor("STATUS=paused"));
  ASSERT_EQ(manager->Send("S1M0"), 0);
  EXPECT_EQ(manager->NextCode(), "S1M001");
  ASSERT_EQ(manager->Send("I1"), 0);
  EXPECT_EQ(manager->NextCode(), "I1..01");

  EXPECT_EQ(Control(platform::kServiceControlContinue).currentState, platform::kServiceRunning);
  EXPECT_EQ(manager->NextCode(), "C3..00");
  ASSERT_EQ(manager->Send("S1M0"), 0);
  EXPECT_EQ(manager->NextCode(), "S1M050");
  ASSERT_EQ(manager->Send("S1T0"), 0);
  EXPECT_EQ(manager->NextCode(), "S1M002");
  ASSERT_EQ(manager->Send("I1"), 0);
  EXPECT_EQ(manager->NextCode(), "I1M002");
  ASSERT_EQ(manager->Send("S2M0"), 0);
  EXPECT_EQ(manager->NextCode(), "S2M003");
  ASSERT_EQ(manager->Send("S2M0"), 0);
  EXPECT_EQ(manager->NextCode(), "S2M000");

  // The port-change dialog's marker is written although a search is requested.
  const std::string marker = PollMarkerFolderPath() + "/snmp_set.00012345.tmp";
  ASSERT_EQ(manager->Send(PollRequest(marker)), 0);
  ASSERT_TRUE(WaitForFile(marker));
  EXPECT_EQ(ReadWholeFile(marker), "1");

  ASSERT_EQ(manager->Send("S410"), 0);
  EXPECT_EQ(manager->NextOutsideCode(), "S41000");

  ASSERT_EQ(manager->Send("B1"), 0);
  EXPECT_EQ(manager->UntilStateReply(), "");  // no reply to an unknown letter, only a log line
  EXPECT_NE(Log().find("Unknown request????? ([B1])"), std::string::npos);
}

// The three ways the engine is stopped while the manager runs.
TEST_F(EngineServiceTest, StopsTellTheManagerAndTheOutsideComponent) {
  struct Case {
    const char* name;
    const char* notice;     // "" when the manager is not told at once
    const char* lastReply;  // the reply buffer as the exit sends it again
  } cases[] = {
      {"SIGTERM from systemd", "C1..01", "I10000"},
      {"stop from the manager screen", "", "I10000"},
      {"E from the manager", "", "E1...."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(manager->UntilStateReply(), "");
    if (c.name[0] == 'S' && c.name[1] == 'I') {
      ASSERT_EQ(::kill(engine, SIGTERM), 0);
    } else if (c.name[0] == 's') {
      Control(kControlStopFromManager);
    } else {
      ASSERT_EQ(manager->Send("E1"), 0);
    }
    if (c.notice[0] != '\0') {
      EXPECT_EQ(manager->NextCode(), c.notice);
    }
    EXPECT_EQ(manager->NextCode(), c.lastReply);
    EXPECT_EQ(manager->NextOutsideCode(), "E1..00");
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_TRUE(notify.WaitFor("STOPPING=1"));
    EXPECT_FALSE(FileExists(ReadyMark()));
    EXPECT_FALSE(FileExists(platform::RunObjectPath(kEngineSlotName)));
    EXPECT_FALSE(FileExists(platform::RunObjectPath(kServiceControlSocketName)));
    manager->Drain();
    notify.TakeStates();
  }
}

// Whatever its starter left open is closed as the engine starts, but for what systemd passes.
TEST_F(EngineServiceTest, DescriptorsOfTheStarterAreClosedButSystemdsAreKept) {
  int passed[2];
  int leaked[2];
  ASSERT_EQ(::pipe2(passed, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(leaked, O_CLOEXEC), 0);
  Start([&] {
    // Descriptor 3 as systemd passes it, 50 as a careless starter leaves it; neither
    // close-on-exec.
    ::dup2(passed[1], 3);
    ::dup2(leaked[1], 50);
    const std::string pid = std::to_string(::getpid());
    ::setenv("LISTEN_PID", pid.c_str(), 1);
    ::setenv("LISTEN_FDS", "1", 1);
  });
  ::close(passed[1]);
  ::close(leaked[1]);
  if (IsSkipped() || HasFatalFailure()) return;

  // The engine runs: the leaked write end is closed (end of file), the passed one is still open.
  pollfd closed{leaked[0], POLLIN, 0};
  ASSERT_EQ(::poll(&closed, 1, 0), 1);
  char byte;
  EXPECT_EQ(::read(leaked[0], &byte, 1), 0);
  pollfd stillOpen{passed[0], POLLIN, 0};
  EXPECT_EQ(::poll(&stillOpen, 1, 0), 0);
  ::close(passed[0]);
  ::close(leaked[0]);
}

TEST_F(EngineServiceTest, HostileInputLeavesTheEngineRunningAndWritesNothingElsewhere) {
  Start();
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string markers = PollMarkerFolderPath();
  WriteWholeFile(dir.File("target"), "keep");
  ASSERT_EQ(::symlink(dir.File("target").c_str(), (markers + "/link").c_str()), 0);
  const std::set<std::string> before = Tree();

  // Datagrams of the wrong size are dropped.
  const std::string shortDatagram(10, 'S');
  const std::string longDatagram(400, 'E');
  EXPECT_EQ(SendRawToEngine(shortDatagram.data(), shortDatagram.size()), 0u);
  EXPECT_EQ(SendRawToEngine(longDatagram.data(), longDatagram.size()), 0u);
  // Marker paths outside the markers folder, or not plain names, are refused.
  for (const std::string& path :
       {markers + "/../escaped", markers + "/../../Install/KestrinBase.ctl", markers + "/sub/x",
        dir.File("outside"), markers + "/..", std::string(80, 'a')}) {
    ASSERT_EQ(manager->Send(PollRequest(path)), 0);
  }
  // A link at a marker's name is replaced, not followed.
  ASSERT_EQ(manager->Send(PollRequest(markers + "/link")), 0);
  const std::string fence = markers + "/fence";
  ASSERT_EQ(manager->Send(PollRequest(fence)), 0);
  ASSERT_TRUE(WaitForFile(fence));

  EXPECT_EQ(manager->UntilStateReply(), "");  // still answering, and nothing answered before
  std::set<std::string> after = Tree();
  after.erase("run/markers/fence");
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadWholeFile(dir.File("target")), "keep");
  EXPECT_EQ(ReadWholeFile(markers + "/link"), "1");
  struct stat st {};
  ASSERT_EQ(::lstat((markers + "/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_NE(Log().find("Poll marker not written (123)"), std::string::npos);
}

TEST_F(EngineServiceTest, ASenderOutsideTheSharedGroupCannotStopTheEngine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  Start();
  if (IsSkipped() || HasFatalFailure()) return;
  // Let the folder and the socket's mode pass, so that only the engine's own check remains.
  testing::EngineSlotOpenToAll(dir.Path());
  for (const char* code : {"E1", "S410"}) ASSERT_TRUE(testing::SendAsNobody(Request(code))) << code;
  EXPECT_EQ(manager->UntilStateReply(), "");  // still running
  const std::string fence = PollMarkerFolderPath() + "/fence";
  ASSERT_EQ(manager->Send(PollRequest(fence)), 0);
  ASSERT_TRUE(WaitForFile(fence));
  EXPECT_EQ(manager->NextOutsideCode(0ms), "none");  // "S410" was not obeyed either
  EXPECT_NE(Log().find("Request refused: sender user 65534"), std::string::npos);
  EXPECT_EQ(::waitpid(engine, nullptr, WNOHANG), 0);
}

}  // namespace
}  // namespace kestrin
