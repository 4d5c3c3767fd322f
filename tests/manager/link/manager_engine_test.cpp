// The manager's core with the real engine: a temporary configuration and run folder, holdvane
// started through the manager's own engine start, a manual search run from the core's command to
// its end notice, and the engine's sudden death noticed by the presence test. The engine runs in
// this machine's own network namespace; its one hub is registered on the loopback address.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/control_record.h"
#include "common/control_seal.h"
#include "common/security.h"
#include "common/service_control.h"
#include "common/settings_files.h"
#include "common/text_field.h"
#include "manager/command_ids.h"
#include "manager/link/engine_commands.h"
#include "manager/link/init_instance.h"
#include "manager/link/progress_dialog.h"
#include "manager/manager.h"
#include "platform/run_folder.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::FakeManagerUi;

const std::string kHoldvane = std::string(KESTRIN_BINARY_DIR) + "/engine/holdvane";

// The engine that runs with this run folder: a holdvane process whose environment names it.
pid_t EngineProcess(const std::string& runFolder) {
  const std::string mark = std::string(platform::kRunFolderEnvVar) + "=" + runFolder;
  DIR* proc = ::opendir("/proc");
  pid_t found = -1;
  while (dirent* entry = proc != nullptr ? ::readdir(proc) : nullptr) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    char exe[4096] = {};
    const std::string base = std::string("/proc/") + entry->d_name;
    if (::readlink((base + "/exe").c_str(), exe, sizeof exe - 1) <= 0 || kHoldvane != exe) {
      continue;
    }
    const std::string environment = testing::ReadWholeFile(base + "/environ");
    for (size_t at = 0; at < environment.size(); at += std::strlen(environment.c_str() + at) + 1) {
      if (std::string_view(environment.c_str() + at) == mark) found = pid;
    }
  }
  if (proc != nullptr) ::closedir(proc);
  return found;
}

class ManagerEngineTest : public ::testing::Test {
 protected:
  ManagerEngineTest()
      : config(dir.File("Install"), dir.File("Project"), dir.File("Log")),
        runFolder(platform::kRunFolderEnvVar, dir.File("run")),
        program(kEngineProgramEnvVar, kHoldvane) {}

  void SetUp() override {
    RegisterLoopbackHub();
    manager = std::make_unique<Manager>(ui);
    ASSERT_EQ(InitInstance(*manager), 0);
    ASSERT_EQ(manager->tables.switches.rows.size(), 1u);
  }

  void TearDown() override {
    CleanupInstance(*manager);
    if (const pid_t engine = EngineProcess(dir.File("run")); engine > 0) ::kill(engine, SIGKILL);
  }

  // The settings record with one hub at 127.0.0.1, as the registration dialog would write it.
  void RegisterLoopbackHub() {
    ControlRecord record = ControlRecordDefaults(StampNowSeconds());
    GroupRecord& group = record.groups[0];
    group.switchCount = 1;
    SwitchSlot& hub = group.switches[0];
    hub = SwitchSlotDefaults();
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(hub.address, loopback, 4);
    hub.addressKey = 0x7F000001;
    hub.addressClass = 1;
    hub.switchId = 1;
    hub.snmpTimeout = 300;
    SetFieldText(hub.readCommunity, kDefaultReadCommunity);
    SetFieldText(hub.name, "loopback");
    record.nextSwitchId = 2;
    SealControlRecord(record);
    uint32_t error = 0;
    ASSERT_EQ(FolderCreate(PathArg(dir.File("Install")), kFolderCreateLevels, &error), 0);
    ASSERT_EQ(
        SettingsFileWriteSecret(SettingsFilePath(PathArg(dir.File("Install")), kControlFileName),
                                &record, sizeof record, &error),
        0);
  }

  // Starts the engine from the manager's command; skips the test when this machine offers the
  // engine no network adapter.
  void StartEngine() {
    const int result = EngineStartCommand(*manager);
    if (result == kProgressFailed && !ui.lastView.boxes.empty() &&
        ui.lastView.boxes[0].text.find(u"（3 - ") != std::u16string::npos) {
      GTEST_SKIP() << "the engine did not start here (no usable network adapter?)";
    }
    ASSERT_EQ(result, kProgressDone);
    // Its ready notice is taken two seconds after it came.
    ASSERT_TRUE(ui.RunUntil([&] { return (manager->link.engineStatus & kEngineReady) != 0; }));
    EXPECT_EQ(manager->link.engineStatus & kEnginePresent, kEnginePresent);
  }

  testing::TempDir dir;
  testing::EngineConfig config;
  testing::ScopedEnv runFolder;
  testing::ScopedEnv program;
  FakeManagerUi ui;
  std::unique_ptr<Manager> manager;
};

TEST_F(ManagerEngineTest, AManualSearchRunsFromTheCommandToItsEndNotice) {
  StartEngine();
  if (HasFatalFailure() || IsSkipped()) return;

  EXPECT_EQ(ManualSearchCommand(*manager, false), kProgressDone);
  const std::vector<std::u16string> log = ui.LogTexts();
  const auto logged = [&](std::u16string_view text) {
    for (const std::u16string& line : log) {
      if (line.rfind(text, 0) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(logged(u"スイッチングハブ検索の開始要求を受け付けました。 - <"));
  EXPECT_TRUE(logged(u"スイッチングハブ検索処理を完了しました。 - <"));
  EXPECT_EQ(manager->link.searchCounters.registeredSwitches, 1u);
  EXPECT_EQ(manager->link.engineStatus & kEngineSearching, 0u);
  // The result box follows the dialog.
  ASSERT_TRUE(ui.RunUntil([&] { return !ui.boxes.empty(); }));
  EXPECT_EQ(ui.boxes.back().text.rfind(u"検索結果です。\r\n\r\n登録スイッチングハブ - (1)、", 0),
            0u);
}

TEST_F(ManagerEngineTest, AKilledEngineIsNoticedWithinOnePeriod) {
  StartEngine();
  if (HasFatalFailure() || IsSkipped()) return;
  const pid_t engine = EngineProcess(dir.File("run"));
  ASSERT_GT(engine, 0);
  ASSERT_EQ(::kill(engine, SIGKILL), 0);
  ASSERT_TRUE(ui.RunUntil([&] { return manager->link.engineStatus == 0; }, 7s));
  // The menus follow: recomputed once the engine has gone.
  EXPECT_FALSE(ui.menuUpdates.empty());
}

TEST_F(ManagerEngineTest, StoppingTheEngineEndsItsRun) {
  StartEngine();
  if (HasFatalFailure() || IsSkipped()) return;
  EXPECT_EQ(EngineStopCommand(*manager), kProgressDone);
  EXPECT_EQ(manager->link.engineStatus, 0u);
  EXPECT_FALSE(testing::FileExists(dir.File("Install/EngSignal.ctl")));
  EXPECT_EQ(ui.enabled[IDM_START_ENGINE], true);
  EXPECT_EQ(ui.enabled[IDM_STOP_ENGINE], false);
}

}  // namespace
}  // namespace kestrin
