// The commands that wait for the engine: the manual search's guards in their order, what the
// search command prepares for its dialog and does with the result, and the engine's start and
// stop.

#include "manager/link/engine_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/probe_faults.h"
#include "common/service_control.h"
#include "manager/link/engine_notice.h"
#include "manager/link/progress_dialog.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FakeManagerUi;

constexpr uint32_t kPresentReady = kEnginePresent | kEngineReady;

class EngineCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = std::make_unique<Manager>(ui);
    manager->tables.switches.rows.resize(1);
    manager->link.engineStatus = kPresentReady;
    ui.dialogScript = [this](Manager& m, int) {
      seen = m.link;
      return dialogResult;
    };
  }

  FakeManagerUi ui;
  std::unique_ptr<Manager> manager;
  EngineLinkState seen;  // the link's state when the dialog opened
  int dialogResult = kProgressDone;
};

TEST_F(EngineCommandsTest, TheFirstFailingGuardOfTheSearchWins) {
  struct Case {
    const char* name;
    int switches;
    uint32_t status;
    bool searchWindow;
    std::u16string box;  // "" : no box of the command's own
    bool dialog;
  };
  const Case cases[] = {
      {"no hub registered", 0, kEngineManualSearch, true,
       u"検索対象のスイッチングハブが未登録です。\r\n検索するスイッチングハブの登録を行って下さい"
       u"。",
       false},
      {"a search runs", 1, kPresentReady | kEngineTimerSearch, true,
       u"スイッチングハブ検索処理は、既に実行中です。", false},
      {"a device-search window is open", 1, 0, true,
       u"デバイス検索ウィンドウが起動中です。\r\n本操作を終えて下さい。", false},
      {"the engine does not run", 1, 0, false,
       u"検索エンジンは未起動です。検索エンジンの起動を行って下さい。", false},
      {"the engine is starting", 1, kEnginePresent | kEnginePaused, false,
       u"検索エンジン側で起動処理を実行中です。\r\n起動処理が完了するまで、暫くお待ち下さい。",
       false},
      {"the engine is paused", 1, kPresentReady | kEnginePaused, false,
       u"検索エンジンのステータスは一時停止状態です。\r\n一時停止モードの解除を行って下さい。",
       false},
      {"every guard passes", 1, kPresentReady, false, u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.boxes.clear();
    ui.dialogModes.clear();
    manager->tables.switches.rows.resize(c.switches);
    manager->link.engineStatus = c.status;
    manager->searchWindows[3] = c.searchWindow ? 7 : 0;
    ManualSearchCommand(*manager, false);
    if (c.box.empty()) {
      EXPECT_TRUE(ui.boxes.empty());
    } else {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].kind, MessageKind::kWarning);
      EXPECT_EQ(ui.boxes[0].text, c.box);
    }
    EXPECT_EQ(ui.dialogModes,
              c.dialog ? std::vector<int>{kProgressManualSearch} : std::vector<int>{});
  }
}

// The engine runs but the manager has not seen it ready: the search looks at the engine's sign of
// a finished start again. Missing: the engine is still starting. There: the search starts. There
// but closed to this user (as a folder not given to the group leaves it; a FIFO here, which
// nobody may open): the box names the file, the error and the fix, instead of asking the user to
// wait for ever.
TEST_F(EngineCommandsTest, AnEngineReadyButForItsSignSaysWhyTheSearchCannotStart) {
  testing::TempDir dir;
  manager->folders.settings.install = platform::Utf8ToUtf16(dir.Path());
  const std::string signal = dir.File("EngSignal.ctl");
  const struct {
    const char* name;
    std::function<void()> place;
    std::u16string boxStart;  // "" : the search starts
  } cases[] = {
      {"no sign yet", [] {},
       u"検索エンジン側で起動処理を実行中です。\r\n起動処理が完了するまで、暫くお待ち下さい。"},
      {"a sign this user may not open", [&] { ASSERT_EQ(::mkfifo(signal.c_str(), 0660), 0); },
       u"検索エンジンは起動を終えていますが、起動完了を示すファイル " +
           platform::Utf8ToUtf16(signal) + u" を開けません（5）。"},
      {"the sign",
       [&] {
         ASSERT_EQ(::unlink(signal.c_str()), 0);
         testing::WriteWholeFile(signal, "1");
       },
       u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.place();
    ui.boxes.clear();
    ui.dialogModes.clear();
    manager->link.engineStatus = kEnginePresent;
    ManualSearchCommand(*manager, false);
    if (c.boxStart.empty()) {
      EXPECT_TRUE(ui.boxes.empty());
      EXPECT_NE(manager->link.engineStatus & kEngineReady, 0u);
      EXPECT_EQ(ui.dialogModes, std::vector<int>{kProgressManualSearch});
      continue;
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, MessageKind::kWarning);
    EXPECT_EQ(ui.boxes[0].text.rfind(c.boxStart, 0), 0u) << platform::Utf16ToUtf8(ui.boxes[0].text);
    EXPECT_TRUE(ui.dialogModes.empty());
  }
  // The fix of the closed sign names the folder.
  manager->link.engineStatus = kEnginePresent;
  ASSERT_EQ(::unlink(signal.c_str()), 0);
  ASSERT_EQ(::mkfifo(signal.c_str(), 0660), 0);
  ui.boxes.clear();
  ManualSearchCommand(*manager, false);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].text.find(u"sudo chmod 2770 " + platform::Utf8ToUtf16(dir.Path())),
            std::u16string::npos);
}

TEST_F(EngineCommandsTest, ASearchThatEndsDoneShowsItsCounters) {
  manager->link.searchCounters.registeredSwitches = 5;
  manager->link.searchCounters.newDevices = 9;
  EXPECT_EQ(ManualSearchCommand(*manager, false), kProgressDone);
  // What the dialog found when it opened.
  EXPECT_EQ(seen.searchWaitState, kWaitSearching);
  EXPECT_TRUE(seen.searchDoneEvent.exists);
  EXPECT_EQ(seen.sharedMessageText, u"スイッチングハブ検索処理を開始します。");
  EXPECT_EQ(seen.searchCounters.registeredSwitches, 5u);
  EXPECT_EQ(seen.searchCounters.newDevices, 0u);
  ASSERT_EQ(ui.log.size(), 2u);
  EXPECT_EQ(ui.log[0].first, u" ");
  EXPECT_EQ(ui.log[1].first.rfind(u"スイッチングハブ検索処理を開始します。 - <", 0), 0u);
  EXPECT_EQ(ui.lamp, std::vector<bool>{true});
  EXPECT_TRUE(manager->link.sharedMessageText.empty());

  // The result is shown once the command has returned.
  EXPECT_TRUE(ui.boxes.empty());
  manager->link.searchCounters.newDevices = 3;  // the end notice's counters
  ui.RunPosted(true);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kConfirm);
  const std::u16string head = u"検索結果です。\r\n\r\n登録スイッチングハブ - (5)、\r\n";
  EXPECT_EQ(ui.boxes[0].text.substr(0, head.size()), head);
  EXPECT_NE(ui.boxes[0].text.find(u"新規検知のデバイス数 - (3)、"), std::u16string::npos);
  ASSERT_EQ(ui.refreshes.size(), 1u);
  EXPECT_EQ(ui.refreshes[0].pane, Pane::kList);
  EXPECT_EQ(ui.refreshes[0].what, kListRefreshAll);
  EXPECT_EQ(ui.refreshes[0].param, kListRefreshRebuilt);
}

TEST_F(EngineCommandsTest, ASearchThatFailsOrIsStoppedPutsTheLampOut) {
  for (int result : {kProgressFailed, kProgressStopped}) {
    SCOPED_TRACE(result);
    ui.lamp.clear();
    ui.refreshes.clear();
    dialogResult = result;
    EXPECT_EQ(ManualSearchCommand(*manager, false), result);
    EXPECT_EQ(ui.lamp, (std::vector<bool>{true, false}));
    ASSERT_EQ(ui.refreshes.size(), 1u);
    EXPECT_EQ(ui.refreshes[0].what, kListRefreshHistory);
    EXPECT_EQ(ui.RunPosted(true), 0);
  }
}

TEST_F(EngineCommandsTest, ASearchThatAlreadyRunsIsWatchedWithoutGuards) {
  manager->tables.switches.rows.clear();
  manager->link.engineStatus = kEnginePresent | kEngineManualSearch;
  EXPECT_EQ(ManualSearchCommand(*manager, true), kProgressDone);
  EXPECT_EQ(ui.dialogModes, std::vector<int>{kProgressWatchSearch});
  EXPECT_TRUE(ui.log.empty());
  EXPECT_EQ(seen.searchWaitState, kWaitSearching);

  // Ended before its dialog could open: nothing opens.
  manager->link.engineStatus = kEnginePresent;
  EXPECT_EQ(ManualSearchCommand(*manager, true), 0);
  EXPECT_EQ(ui.dialogModes.size(), 1u);
}

TEST_F(EngineCommandsTest, StoppingTheEngineDuringASearchAsksFirst) {
  manager->link.engineStatus = kPresentReady | kEngineTimerSearch;
  ui.answers = {kAnswerNo};
  EXPECT_EQ(EngineStopCommand(*manager), 0);
  EXPECT_TRUE(ui.dialogModes.empty());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(ui.boxes[0].text, u"スイッチングハブ検索処理を中止しますか？");

  ui.answers = {kAnswerYes};
  EXPECT_EQ(EngineStopCommand(*manager), kProgressDone);
  EXPECT_EQ(ui.dialogModes, std::vector<int>{kProgressStopEngine});
  EXPECT_EQ(seen.searchWaitState, kWaitEngineStop);
  EXPECT_EQ(seen.sharedMessageText, u"検索エンジンの終了処理を開始します。");
  EXPECT_TRUE(seen.searchDoneEvent.exists);
  EXPECT_EQ(ui.log.back().first.rfind(u"検索エンジンの終了処理を開始します。 - <", 0), 0u);
  EXPECT_GT(ui.iconRedraws, 0);
}

TEST_F(EngineCommandsTest, StartingTheEngineOpensTheStartDialog) {
  manager->link.engineStatus = 0;
  EXPECT_EQ(EngineStartCommand(*manager), kProgressDone);
  EXPECT_EQ(ui.dialogModes, std::vector<int>{kProgressStartEngine});
  EXPECT_EQ(seen.searchWaitState, kWaitEngineStart);
  EXPECT_EQ(seen.sharedMessageText, u"検索エンジンの起動処理を開始します。");

  manager->searchWindows[3] = 7;
  EXPECT_EQ(EngineStartCommand(*manager), 0);
  EXPECT_EQ(ui.dialogModes.size(), 1u);
  EXPECT_EQ(ui.searchWindowsActivated, std::vector<uint32_t>{7});
}

// A manager that is not root and starts the engine program itself would start an engine without
// the rights its probes need: it asks first, and starts nothing unless told to.
TEST_F(EngineCommandsTest, StartingTheEngineAsAnOrdinaryUserAsksFirst) {
  testing::ScopedEnv program(kEngineProgramEnvVar, "/usr/sbin/holdvane");
  struct Uid {
    explicit Uid(uid_t (*uid)()) { ManagerEffectiveUid = uid; }
    ~Uid() { ManagerEffectiveUid = ::geteuid; }
  } ordinary([]() -> uid_t { return 1000; });
  manager->link.engineStatus = 0;
  ui.answers = {kAnswerNo};
  EXPECT_EQ(EngineStartCommand(*manager), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kConfirm);
  EXPECT_EQ(ui.boxes[0].text.rfind(u"検索エンジンを管理者（root）の権限なしで起動します。", 0), 0u);
  EXPECT_TRUE(ui.dialogModes.empty());

  ui.answers = {kAnswerYes};
  EXPECT_EQ(EngineStartCommand(*manager), kProgressDone);
  EXPECT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.dialogModes, std::vector<int>{kProgressStartEngine});

  // Root starts it without a word.
  ManagerEffectiveUid = []() -> uid_t { return 0; };
  EXPECT_EQ(EngineStartCommand(*manager), kProgressDone);
  EXPECT_EQ(ui.boxes.size(), 2u);
}

// A search that lost a phase says which in its result box, a warning, before the counters.
TEST_F(EngineCommandsTest, TheResultOfASearchThatLostAPhaseNamesIt) {
  manager->link.searchFailedPhases = kPhaseIcmp;
  SearchResultCommand(*manager);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kWarning);
  const std::u16string head =
      u"スイッチングハブ検索処理は終了しましたが、次の処理が実行できませんでした：PING（ICMP）によ"
      u"る検索"
      u"\r\n\r\n検索結果です。\r\n\r\n登録スイッチングハブ - (0)、";
  EXPECT_EQ(ui.boxes[0].text.substr(0, head.size()), head);

  // So does one whose new-alert mail did not go out.
  manager->link.searchFailedPhases = kPhaseNewAlertMail;
  SearchResultCommand(*manager);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].kind, MessageKind::kWarning);
  EXPECT_EQ(ui.boxes[1].text.rfind(u"スイッチングハブ検索処理は終了しましたが、次の処理が実行できま"
                                   u"せんでした：新規アラートデバイスの通知メールの送信",
                                   0),
            0u);
}

}  // namespace
}  // namespace kestrin
