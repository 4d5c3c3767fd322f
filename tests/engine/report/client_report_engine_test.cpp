// The real engine receives a client disk report on the port of its configuration and stores it,
// and a datagram it must not take leaves nothing. The engine runs in this machine's own network
// namespace with no hub registered, so it sends nothing on the network; the reports go to
// 127.0.0.1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

TEST(ClientReportEngineTest, TheEngineStoresAReportSentToItsPort) {
  testing::TempDir dir;
  const uint16_t port = testing::FreeUdpPort();
  ASSERT_NE(port, 0);
  testing::WriteWholeFile(
      dir.File("kestrin.conf"),
      testing::EngineConfigText(dir.File("Install"), dir.File("Project"), dir.File("Log")) +
          "ClientReportPort = " + std::to_string(port) + "\n");
  testing::ScopedEnv config("KESTRIN_CONFIG", dir.File("kestrin.conf"));
  testing::ScopedEnv run(platform::kRunFolderEnvVar, dir.File("run"));

  const pid_t engine = ::fork();
  if (engine == 0) {
    char* argv[] = {const_cast<char*>(kHoldvane.c_str()), nullptr};
    ::execv(kHoldvane.c_str(), argv);
    ::_exit(127);
  }
  ASSERT_GT(engine, 0);

  // The receiver opens a few seconds after the start; until then the datagrams are lost, so each
  // is sent again until the reports are there. A malformed one goes first every time.
  const std::string host = dir.File("Project/Smart/00-1C-14-AB-CD-EF");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  int status = 0;
  bool ended = false;
  while (!testing::FileExists(host + "/Smart_Hddl.info") &&
         std::chrono::steady_clock::now() < deadline) {
    testing::SendToLoopback(port, Report("00:1C:14:AB:CD:F0"));
    testing::SendToLoopback(port, Report(testing::kClientMac));
    std::this_thread::sleep_for(100ms);
    if (::waitpid(engine, &status, WNOHANG) == engine) {
      ended = true;
      break;
    }
  }
  if (ended) {
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code >= 8 && code <= 11) GTEST_SKIP() << "no network adapter here (status " << code << ")";
    FAIL() << "holdvane ended with status " << code;
  }
  ASSERT_EQ(::kill(engine, SIGTERM), 0);
  ASSERT_EQ(::waitpid(engine, &status, 0), engine);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(testing::ReadWholeFile(host + "/Smart_Hddl.info"), "DISK");
  EXPECT_EQ(testing::ReadWholeFile(host + "/Smart_Post.info").substr(0, 8), "F0\r\nF1\r\n");
  EXPECT_FALSE(testing::FileExists(dir.File("Project/Smart/00:1C:14:AB:CD:F0")));
}

}  // namespace
}  // namespace kestrin
