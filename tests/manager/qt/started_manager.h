#pragma once
// A manager started as quenlo starts it, on the offscreen platform: its folders in a temporary
// folder named by a configuration of the test's own, its sockets in a run folder of its own, its
// main window made, and every message box answered OK at once.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "manager/link/init_instance.h"
#include "manager/manager.h"
#include "manager/qt/main_window.h"
#include "manager/qt/qt_manager_ui.h"
#include "platform/run_folder.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

class StartedManagerTest : public ::testing::Test {
 protected:
  StartedManagerTest()
      : config(dir.File("Install"), dir.File("Project"), dir.File("Log")),
        runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  void SetUp() override {
    TestApplication();
    ui.SetMessageSink([](MessageKind, std::u16string_view, MessageButtons) { return kAnswerOk; });
    manager = std::make_unique<Manager>(ui);
    ASSERT_EQ(InitInstance(*manager), 0);
    window = ui.Window();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
  }
  void TearDown() override { CleanupInstance(*manager); }

  TempDir dir;
  EngineConfig config;
  ScopedEnv runFolder;
  QtManagerUi ui;
  std::unique_ptr<Manager> manager;
  MainWindow* window = nullptr;
};

}  // namespace kestrin::testing
