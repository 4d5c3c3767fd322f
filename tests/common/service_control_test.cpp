#include "common/service_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/run_folder.h"
#include "platform/win_error.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// A stand-in engine program: a shell script with the given body.
std::string Script(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.File(name);
  testing::WriteWholeFile(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0700);
  return path;
}

TEST(ServiceControlTest, TheEngineProgramFromTheEnvironmentIsStartedDirectly) {
  ScopedEnv program(kEngineProgramEnvVar, "/opt/x/holdvane");
  const EngineStartMethod method = EngineStartMethodChoose();
  EXPECT_FALSE(method.systemd);
  EXPECT_EQ(method.program, "/opt/x/holdvane");
}

TEST(ServiceControlTest, StartFailuresNameTheirStep) {
  TempDir dir;
  ScopedEnv run(platform::kRunFolderEnvVar, dir.File("run"));
  struct Case {
    const char* name;
    std::string program;
    int failure;
    uint32_t error;
  };
  const Case cases[] = {
      {"no such program", dir.File("missing"), kStartFailedProgram, platform::kErrorFileNotFound},
      {"ends at once with its status", Script(dir, "fails", "exit 8"), kStartFailedLaunch, 8},
      // Another engine already runs: that one counts as started.
      {"another engine runs", Script(dir, "second", "exit 99"), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> cancel{false};
    uint32_t error = 12345;
    EXPECT_EQ(EngineServiceStart({false, c.program}, cancel, &error), c.failure);
    EXPECT_EQ(error, c.error);
  }
}

TEST(ServiceControlTest, ACancelledStartOfAnEngineThatNeverAnswersGivesUp) {
  TempDir dir;
  ScopedEnv run(platform::kRunFolderEnvVar, dir.File("run"));
  const std::string program = Script(dir, "silent", "exec sleep 30");
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    cancel = true;
  });
  uint32_t error = 0;
  EXPECT_EQ(EngineServiceStart({false, program}, cancel, &error), kStartFailedNotRunning);
  canceller.join();
}

// No systemd runs here: a stand-in systemctl first on PATH records its arguments and ends with
// the status a case gives it.
TEST(ServiceControlTest, SystemctlStartsTheUnitAndItsStatusNamesTheFailure) {
  TempDir dir;
  ScopedEnv run(platform::kRunFolderEnvVar, dir.File("run"));
  ScopedEnv path("PATH", dir.Path());
  const std::string arguments = dir.File("arguments");
  struct Case {
    const char* name;
    const char* body;  // after the arguments are written
    int failure;
  };
  const Case cases[] = {
      {"started", "exit 0", 0},
      {"unit failed", "exit 1", kStartFailedSystemctl + 1},
      {"no such unit", "exit 5", kStartFailedSystemctl + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script(dir, "systemctl", "echo \"$@\" > " + arguments + "\n" + c.body);
    std::atomic<bool> cancel{false};
    uint32_t error = 12345;
    EXPECT_EQ(EngineServiceStart({true, ""}, cancel, &error), c.failure);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(testing::ReadWholeFile(arguments),
              "start --no-ask-password Velkarno-HoldvaneEngine.service\n");
  }

  ::unlink(dir.File("systemctl").c_str());
  std::atomic<bool> cancel{false};
  uint32_t error = 0;
  EXPECT_EQ(EngineServiceStart({true, ""}, cancel, &error), kStartFailedSystemctl);
  EXPECT_EQ(error, platform::kErrorFileNotFound);
}

TEST(ServiceControlTest, ACancelledSystemctlStartWithNoEngineIsCancelled) {
  TempDir dir;
  ScopedEnv run(platform::kRunFolderEnvVar, dir.File("run"));
  ScopedEnv path("PATH", dir.Path());
  Script(dir, "systemctl", "exec /bin/sleep 30");
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    cancel = true;
  });
  uint32_t error = 0;
  EXPECT_EQ(EngineServiceStart({true, ""}, cancel, &error), kStartFailedCancelled);
  canceller.join();
}

}  // namespace
}  // namespace kestrin
