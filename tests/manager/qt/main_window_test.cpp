// The manager's main window on the offscreen platform: where it opens, what is kept when it
// closes, the engine's commands in its menus, calls posted before it exists, a second start, and
// a screenshot of it left in the build tree.

#include "manager/qt/main_window.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QMenuBar>
#include <QScreen>
#include <chrono>
#include <thread>

#include "common/instance_mutex.h"
#include "manager/command_ids.h"
#include "manager/link/init_instance.h"
#include "manager/manager.h"
#include "manager/qt/qt_manager_ui.h"
#include "platform/process_spawn.h"
#include "platform/run_folder.h"
#include "tests/manager/qt/qt_test_environment.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest()
      : config(dir.File("Install"), dir.File("Project"), dir.File("Log")),
        runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  void SetUp() override { testing::TestApplication(); }

  // A manager started as quenlo starts it, with message boxes recorded instead of shown.
  struct Running {
    QtManagerUi ui;
    std::unique_ptr<Manager> manager;
    std::vector<std::u16string> boxes;
    Running() {
      ui.SetMessageSink([this](MessageKind, std::u16string_view text, MessageButtons) {
        boxes.emplace_back(text);
        return kAnswerOk;
      });
      manager = std::make_unique<Manager>(ui);
    }
    ~Running() { CleanupInstance(*manager); }
  };

  // Whether the window has this size and its centre is the screen's (within the frame's
  // margin, which the platform may add when the window is larger than the screen).
  static bool CentredOnTheScreen(const QRect& window, int width, int height) {
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    return window.size() == QSize(width, height) &&
           std::abs(window.center().x() - centre.x()) <= 2 &&
           std::abs(window.center().y() - centre.y()) <= 2;
  }

  testing::TempDir dir;
  testing::EngineConfig config;
  testing::ScopedEnv runFolder;
};

TEST_F(MainWindowTest, WithoutALayoutFileItOpens1000By700CentredAndKeepsItsPlaceAtClose) {
  {
    Running run;
    ASSERT_EQ(InitInstance(*run.manager), 0);
    MainWindow* window = run.ui.Window();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(CentredOnTheScreen(window->geometry(), 1000, 700)) << window->geometry().x();
    EXPECT_TRUE(run.boxes.empty());

    // The engine does not run: it can be started, not searched or stopped.
    EXPECT_TRUE(window->Action(IDM_START_ENGINE)->isEnabled());
    EXPECT_FALSE(window->Action(IDM_STOP_ENGINE)->isEnabled());
    EXPECT_FALSE(window->Action(IDM_START_SEARCH)->isEnabled());
    EXPECT_EQ(window->Action(IDM_START_SEARCH)->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(window->menuBar()->actions().at(4)->text(),
              QString::fromStdU16String(u"ネットワーク検索エンジン/検索状況(&S)"));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP")));

    window->AppendMessageLog(u"検索エンジンはスタンバイ状態です。", kLogNormal);
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(1000, 700));
    EXPECT_TRUE(shot.save(QString::fromStdString(testing::ArtifactPath("quenlo_main_window.png"))));

    window->setGeometry(60, 50, 900, 640);
    window->close();
  }
  EXPECT_TRUE(testing::FileExists(dir.File("Install/KestrinShow.ctl")));
  EXPECT_TRUE(testing::FileExists(dir.File("Install/KestrinView.ctl")));

  Running again;
  ASSERT_EQ(InitInstance(*again.manager), 0);
  QApplication::processEvents();
  EXPECT_EQ(again.ui.Window()->geometry(), QRect(60, 50, 900, 640));
}

TEST_F(MainWindowTest, CallsPostedBeforeTheWindowExistsRunOnceItIsShown) {
  Running run;
  int ran = 0;
  std::thread([&] { run.ui.Post([&] { ++ran; }); }).join();
  QApplication::processEvents();
  EXPECT_EQ(ran, 0);
  uint32_t error = 0;
  ASSERT_EQ(run.ui.CreateMainWindow(*run.manager, -1, &error), 0);
  QApplication::processEvents();
  EXPECT_EQ(ran, 1);
}

TEST_F(MainWindowTest, ASecondStartRestoresTheMinimisedWindow) {
  Running run;
  ASSERT_EQ(InitInstance(*run.manager), 0);
  MainWindow* window = run.ui.Window();
  window->showMinimized();
  QApplication::processEvents();

  Running second;
  EXPECT_EQ(InitInstance(*second.manager), kInitSecondInstance);
  EXPECT_TRUE(second.boxes.empty());
  // The first manager's reader hands the wish to its window.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (window->isMinimized() && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents();
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(window->isMinimized());
}

TEST_F(MainWindowTest, ASecondQuenloEndsWhileTheFirstRuns) {
  const std::string quenlo = std::string(KESTRIN_BINARY_DIR) + "/manager/qt/quenlo";
  pid_t first = -1;
  ASSERT_EQ(platform::ProcessSpawn({quenlo}, {}, first), 0u);
  uint32_t error = 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (InstanceMutexExists(kManagerMutexName, &error) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(InstanceMutexExists(kManagerMutexName, &error), 1);

  pid_t second = -1;
  ASSERT_EQ(platform::ProcessSpawn({quenlo}, {}, second), 0u);
  EXPECT_EQ(platform::ProcessWait(second), 254);  // -2
  int status = 0;
  EXPECT_FALSE(platform::ProcessEnded(first, status));
  ::kill(first, SIGTERM);
  platform::ProcessWait(first);
}

TEST_F(MainWindowTest, WithoutADisplayQuenloSaysSoAndEnds) {
  const std::string quenlo = std::string(KESTRIN_BINARY_DIR) + "/manager/qt/quenlo";
  testing::ScopedEnv noPlatform("QT_QPA_PLATFORM", "");
  testing::ScopedEnv noX("DISPLAY", "");
  testing::ScopedEnv noWayland("WAYLAND_DISPLAY", "");
  pid_t pid = -1;
  ASSERT_EQ(platform::ProcessSpawn({quenlo}, {}, pid), 0u);
  EXPECT_EQ(platform::ProcessWait(pid), 255);  // -1
  uint32_t error = 0;
  EXPECT_EQ(InstanceMutexExists(kManagerMutexName, &error), 0);
}

}  // namespace
}  // namespace kestrin
