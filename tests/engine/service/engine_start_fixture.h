#pragma once
// The real holdvane started on folders of a test's own: its three configured folders (Install,
// Project and Log, made for the group) and its run folder in a temp folder, no systemd to report
// to, and the engine killed at the end of the test if it still runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/run_folder.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {

inline const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";
inline constexpr int kReady = -2;  // StartAndWait: the engine finished its start

class EngineStartTest : public ::testing::Test {
 protected:
  EngineStartTest()
      : config(dir.File("Install"), dir.File("Project"), dir.File("Log")),
        runFolder(platform::kRunFolderEnvVar, dir.File("run")),
        noNotify("NOTIFY_SOCKET", "") {
    for (const char* folder : {"Install", "Project", "Log"}) {
      ::mkdir(dir.File(folder).c_str(), 02770);
      ::chmod(dir.File(folder).c_str(), 02770);
    }
  }

  void TearDown() override {
    if (engine > 0) {
      ::kill(engine, SIGKILL);
      ::waitpid(engine, nullptr, 0);
    }
  }

  // Starts holdvane (through `starter` when given, such as setpriv with its options) and waits
  // until it is ready (kReady: its sign of a finished start in `install`, the fixture's Install
  // folder when empty) or has ended (its exit status); -1 when neither happened in time.
  int StartAndWait(std::vector<std::string> starter = {},
                   const std::string& install = std::string()) {
    const std::string signal = (install.empty() ? dir.File("Install") : install) + "/EngSignal.ctl";
    starter.push_back(kHoldvane);
    engine = ::fork();
    if (engine == 0) {
      std::vector<char*> argv;
      for (std::string& arg : starter) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (testing::FileExists(signal)) return kReady;
      int status = 0;
      if (::waitpid(engine, &status, WNOHANG) == engine) {
        engine = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  int StopAndWait() {
    ::kill(engine, SIGTERM);
    int status = 0;
    ::waitpid(engine, &status, 0);
    engine = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Statuses with which holdvane says that this machine offers it no network adapter.
  static bool NoAdapter(int status) { return status >= 8 && status <= 11; }

  std::string Log() const { return testing::ReadWholeFile(dir.File("Log/Holdvane.log")); }

  testing::TempDir dir;
  testing::EngineConfig config;
  testing::ScopedEnv runFolder;
  testing::ScopedEnv noNotify;
  pid_t engine = -1;
};

}  // namespace kestrin
