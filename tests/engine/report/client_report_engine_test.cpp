// The real engine receives a client disk report on the port of its configuration and stores it,
// and a datagram it must not take leaves nothing. A member of the group who arranges the Smart
// folder (a folder of their own with a link in it, or a Smart folder of their own in place of the
// engine's) leads it nowhere outside. The engine runs in this machine's own network namespace
// with no hub registered, so it sends nothing on the network; the reports go to 127.0.0.1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/run_folder.h"
#include "tests/engine/report/client_report_builder.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";

std::vector<uint8_t> Report(std::string_view mac) {
  return testing::ClientDatagram({"C:\\1,2,3\r\nPC-01[--]taro\r\n" + std::string(600, 'z'), "F0,F1",
                                  "G0", "H0:H1", "DISK/////", "", ""},
                                 mac);
}

// A report whose drive "DISK" has data, so that the engine writes the drive's folder.
std::vector<uint8_t> DriveReport(std::string_view mac) {
  const std::string block = testing::SmartBlock(1, 0, 30, {{0x05, 100, 100, 36, {1, 0, 0, 0}}});
  return testing::ClientDatagram(
      {testing::DriveSection("C:\\1,2,3", "PC-01[--]taro",
                             testing::StatusLine("2024/05/06 07:08:09", "GOOD"), block),
       "F0,F1", "G0", "H0:H1", "DISK/////", "", ""},
      mac);
}

class ClientReportEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = testing::FreeUdpPort();
    ASSERT_NE(port_, 0);
    testing::WriteWholeFile(
        dir.File("kestrin.conf"),
        testing::EngineConfigText(dir.File("Install"), dir.File("Project"), dir.File("Log")) +
            "ClientReportPort = " + std::to_string(port_) + "\n");
  }

  void TearDown() override {
    if (engine_ > 0) {
      ::kill(engine_, SIGKILL);
      ::waitpid(engine_, nullptr, 0);
    }
  }

  void Start() {
    engine_ = ::fork();
    if (engine_ == 0) {
      char* argv[] = {const_cast<char*>(kHoldvane.c_str()), nullptr};
      ::execv(kHoldvane.c_str(), argv);
      ::_exit(127);
    }
    ASSERT_GT(engine_, 0);
  }

  // Sends the datagrams again and again until `done` holds (30 s at most): the receiver opens a
  // few seconds after the start, and datagrams before it are lost. False when the engine ended
  // or the time ran out; `skip` then says whether this machine has no adapter for an engine.
  bool SendUntil(const std::vector<std::vector<uint8_t>>& datagrams,
                 const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      for (const auto& datagram : datagrams) testing::SendToLoopback(port_, datagram);
      std::this_thread::sleep_for(100ms);
      int status = 0;
      if (::waitpid(engine_, &status, WNOHANG) == engine_) {
        engine_ = 0;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        skip = code >= 8 && code <= 11;
        if (!skip) ADD_FAILURE() << "holdvane ended with status " << code;
        return false;
      }
    }
    return true;
  }

  // Stops the engine and expects a clean end.
  void Stop() {
    ASSERT_EQ(::kill(engine_, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(engine_, &status, 0), engine_);
    engine_ = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::string Smart(const std::string& name) const { return dir.File("Project/Smart/" + name); }
  std::string Log() const { return testing::ReadWholeFile(dir.File("Log/Holdvane.log")); }

  testing::TempDir dir;
  uint16_t port_ = 0;
  pid_t engine_ = 0;
  bool skip = false;

 private:
  testing::ScopedEnv config_{"KESTRIN_CONFIG", dir.File("kestrin.conf")};
  testing::ScopedEnv run_{platform::kRunFolderEnvVar, dir.File("run")};
};

TEST_F(ClientReportEngineTest, TheEngineStoresAReportSentToItsPort) {
  Start();
  // A malformed datagram goes first every time.
  const std::string host = Smart("00-1C-14-AB-CD-EF");
  if (!SendUntil({Report("00:1C:14:AB:CD:F0"), Report(testing::kClientMac)},
                 [&] { return testing::FileExists(host + "/Smart_Hddl.info"); })) {
    if (skip) GTEST_SKIP() << "no network adapter here";
    FAIL() << "the report was not stored";
  }
  Stop();

  EXPECT_EQ(testing::ReadWholeFile(host + "/Smart_Hddl.info"), "DISK");
  EXPECT_EQ(testing::ReadWholeFile(host + "/Smart_Post.info").substr(0, 8), "F0\r\nF1\r\n");
  EXPECT_FALSE(testing::FileExists(Smart("00:1C:14:AB:CD:F0")));
}

// A member makes a folder of their own (0755) where a client's folder goes, or puts a Smart folder
// of their own in place of the engine's, and puts in it a link "DISK" to a folder that only root
// may write. One report of that client must not make the root engine write there; the refusal is
// in the engine's log. A link in a folder of root's that nobody else may write still leads to its
// disk.
TEST_F(ClientReportEngineTest, AMembersOwnFolderLeadsTheEngineNowhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders of another user";
  constexpr uid_t kMember = 65534;
  ASSERT_EQ(::mkdir(dir.File("root-only").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.File("data-disk").c_str(), 0700), 0);
  const auto memberFolder = [&](const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    ASSERT_EQ(::chown(path.c_str(), kMember, kMember), 0);
  };
  const auto link = [&](const std::string& target, const std::string& path, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
  };

  Start();
  if (!SendUntil({Report(testing::kClientMac)},
                 [&] { return testing::FileExists(Smart("00-1C-14-AB-CD-EF/Smart_Hddl.info")); })) {
    if (skip) GTEST_SKIP() << "no network adapter here";
    FAIL() << "the engine stored no report";
  }

  // The member's own folder for client 0A, and root's folder for client 0C.
  memberFolder(Smart("00-00-00-00-00-0A"));
  link(dir.File("root-only"), Smart("00-00-00-00-00-0A/DISK"), kMember);
  ASSERT_EQ(::mkdir(Smart("00-00-00-00-00-0C").c_str(), 0755), 0);
  link(dir.File("data-disk"), Smart("00-00-00-00-00-0C/DISK"), 0);
  const std::string refusedOwn = "Refused " + Smart("00-00-00-00-00-0A/DISK") +
                                 ": it is a symbolic link in a folder that another user owns";
  ASSERT_TRUE(SendUntil({DriveReport("00-00-00-00-00-0A"), DriveReport("00-00-00-00-00-0C")},
                        [&] {
                          return Log().find(refusedOwn) != std::string::npos &&
                                 testing::FileExists(dir.File("data-disk/Smart_Data.nows"));
                        }))
      << "refusal: " << (Log().find(refusedOwn) != std::string::npos);

  // The engine's Smart folder renamed aside, the member's own in its place.
  ASSERT_EQ(::rename(Smart("").c_str(), dir.File("Project/Smart.engine").c_str()), 0);
  memberFolder(dir.File("Project/Smart"));
  memberFolder(Smart("00-00-00-00-00-0B"));
  link(dir.File("root-only"), Smart("00-00-00-00-00-0B/DISK"), kMember);
  const std::string refusedSwapped = "Refused " + Smart("00-00-00-00-00-0B/DISK") +
                                     ": it is a symbolic link in a folder that another user owns";
  ASSERT_TRUE(SendUntil({DriveReport("00-00-00-00-00-0B")},
                        [&] { return Log().find(refusedSwapped) != std::string::npos; }));
  Stop();

  EXPECT_EQ(::rmdir(dir.File("root-only").c_str()), 0) << "the engine wrote into root-only";
  EXPECT_TRUE(testing::FileExists(dir.File("data-disk/Attribute05.txt")));
}

}  // namespace
}  // namespace kestrin
