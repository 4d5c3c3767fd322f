// The progress dialog's controller in its four modes: what it sends to the engine, what it shows
// and how it ends, driven by the engine's notices and its 100 ms timer. The engine's slot is a
// real socket in a temporary run folder, so every request is read as the engine would read it.

#include "manager/link/progress_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "common/mailslot_message.h"
#include "common/service_control.h"
#include "manager/link/engine_notice.h"
#include "manager/link/engine_status.h"
#include "manager/manager.h"
#include "platform/run_folder.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FakeManagerUi;
using testing::FakeProgressView;

MailslotMessage Notice(std::string_view code, std::string_view result, int errorCode = -1) {
  MailslotMessage message{};
  MailslotCodeSet(message, code, result);
  if (errorCode >= 0) MailslotErrorSet(message, errorCode);
  return message;
}

class ProgressDialogTest : public ::testing::Test {
 protected:
  ProgressDialogTest() : runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  void SetUp() override {
    manager = std::make_unique<Manager>(ui);
    manager->link.engineStatus = kEnginePresent | kEngineReady;
  }

  // The engine's slot, so that requests can be sent and read.
  void EngineListens() {
    ASSERT_EQ(platform::RunFolderEnsure(), 0u);
    ASSERT_EQ(engineSlot.Create(platform::RunObjectPath(kEngineSlotName), kMailslotMessageSize),
              0u);
  }

  // The code characters of the next request the engine's slot holds, "none" when none waits.
  std::string NextRequest(int waitMs = 0) {
    MailslotMessage request;
    uint32_t error = 0;
    if (MailslotRead(engineSlot, request, waitMs, nullptr, &error) != 0) return "none";
    return std::string(&request.letter, strnlen(&request.letter, 4));
  }

  // Opens the dialog as the engine commands do: the wait state set, the event made.
  std::shared_ptr<ProgressController> Open(int mode, uint32_t waitState) {
    manager->link.searchWaitState = waitState;
    manager->link.searchDoneEvent.Create();
    auto controller = std::make_shared<ProgressController>(*manager, view, mode);
    controller->Init();
    return controller;
  }

  // A notice arrives and the dialog's timer looks at it; posted endings run.
  void Arrives(ProgressController& controller, const MailslotMessage& notice) {
    EngineNoticeApply(*manager, notice);
    controller.Tick();
    ui.RunPosted(true);
  }

  void ExpectEnded(int result) {
    EXPECT_TRUE(view.ended);
    EXPECT_EQ(view.result, result);
    EXPECT_TRUE(view.barStopped);
    EXPECT_FALSE(view.timerRunning);
    EXPECT_EQ(manager->link.searchWaitState, kWaitNone);
    EXPECT_FALSE(manager->link.searchDoneEvent.exists);
    EXPECT_FALSE(manager->link.modalDialogFlag);
  }

  testing::TempDir dir;
  testing::ScopedEnv runFolder;
  FakeManagerUi ui;
  std::unique_ptr<Manager> manager;
  FakeProgressView view;
  platform::MailslotReceiver engineSlot;
};

TEST_F(ProgressDialogTest, WatchingARunningSearchSendsNothingAndEndsDoneWithItsEnd) {
  EngineListens();
  manager->link.sharedMessageText = u"running";
  auto dialog = Open(kProgressWatchSearch, kWaitSearching);
  EXPECT_TRUE(manager->link.modalDialogFlag);
  EXPECT_FALSE(view.stopButtonRemoved);
  EXPECT_EQ(view.texts.at(0), u"running");
  EXPECT_EQ(NextRequest(100), "none");

  Arrives(*dialog, Notice("S1M0", "52"));
  EXPECT_EQ(view.texts.back(), u"取得デバイスの基本スキャンを実施しています。");
  EXPECT_FALSE(view.ended);
  Arrives(*dialog, Notice("S5M0", "60"));
  ExpectEnded(kProgressDone);
  EXPECT_TRUE(view.boxes.empty());
}

// The search thread says its work is done a little before Network_Scanner sends the end notice
// with the counters: the dialog waits for that one, so the result box that follows it shows them.
TEST_F(ProgressDialogTest, AManualSearchEndsWithTheEndNoticeNotWithTheWorkDoneStep) {
  EngineListens();
  auto dialog = Open(kProgressManualSearch, kWaitSearching);
  EXPECT_EQ(NextRequest(1000), "S1M");
  Arrives(*dialog, Notice("S1M0", "60"));
  EXPECT_FALSE(view.ended);
  EXPECT_TRUE(view.stopButtonDisabled);

  MailslotMessage end = Notice("S5M0", "60");
  const uint32_t counters[10] = {3, 2, 41, 0, 30, 5, 40, 10, 1, 0};
  std::memcpy(end.body.searchEnd.counters, counters, sizeof counters);
  Arrives(*dialog, end);
  ExpectEnded(kProgressDone);
  EXPECT_EQ(manager->link.searchCounters.registeredSwitches, 3u);
  EXPECT_EQ(manager->link.searchCounters.devicesInTable, 41u);
  EXPECT_EQ(NextRequest(100), "none");
}

TEST_F(ProgressDialogTest, TheUsersStopSendsOneStopAndTheSearchsEndGivesSeven) {
  EngineListens();
  auto dialog = Open(kProgressManualSearch, kWaitSearching);
  EXPECT_EQ(NextRequest(1000), "S1M");
  dialog->StopPressed();
  EXPECT_TRUE(view.stopButtonDisabled);
  EXPECT_EQ(view.texts.back(), u"ネットワーク検索処理を停止中です。");
  EXPECT_EQ(NextRequest(1000), "S2");

  Arrives(*dialog, Notice("S2M0", "03"));
  EXPECT_EQ(view.texts.back(), u"スイッチングハブ検索の中断要求が受け付けられました。");
  Arrives(*dialog, Notice("S2M0", "60"));
  ExpectEnded(kProgressStopped);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].kind, MessageKind::kWarning);
  EXPECT_EQ(view.boxes[0].text, u"ネットワーク検索処理は中断で完了しました。");
  EXPECT_EQ(ui.log.back().first.rfind(u"ネットワーク検索処理は中断で完了しました。 - <", 0), 0u);
  EXPECT_EQ(NextRequest(100), "none");
}

TEST_F(ProgressDialogTest, ASearchFailureShowsItsTextAndEndsThree) {
  EngineListens();
  auto dialog = Open(kProgressManualSearch, kWaitSearching);
  EXPECT_EQ(NextRequest(1000), "S1M");
  Arrives(*dialog, Notice("S5M0", "92", 5));
  ExpectEnded(kProgressFailed);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].kind, MessageKind::kError);
  EXPECT_EQ(view.boxes[0].text, u"スイッチングハブ検索の検索中にエラーが発生しました。[0005] ");
  EXPECT_EQ(NextRequest(100), "none");
}

TEST_F(ProgressDialogTest, AFailureWhileTheSearchRunsAsksTheEngineToStopItFirst) {
  EngineListens();
  auto dialog = Open(kProgressManualSearch, kWaitSearching);
  EXPECT_EQ(NextRequest(1000), "S1M");
  dialog->Ending(kProgressFailed);
  EXPECT_FALSE(view.ended);
  EXPECT_EQ(NextRequest(1000), "S2");
  Arrives(*dialog, Notice("S2M0", "60"));
  ExpectEnded(kProgressStopped);
}

TEST_F(ProgressDialogTest, ARequestThatCannotBeSentEndsThree) {
  // Nobody reads the engine's slot: the engine does not run.
  ASSERT_EQ(platform::RunFolderEnsure(), 0u);
  auto dialog = Open(kProgressManualSearch, kWaitSearching);
  ui.RunPosted(true);
  ExpectEnded(kProgressFailed);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, u"検索エンジンが起動していないと思われます。（1 - 2）");
}

TEST_F(ProgressDialogTest, TheEngineVanishingDuringTheSearchEndsThree) {
  EngineListens();
  auto dialog = Open(kProgressManualSearch, kWaitSearching);
  EXPECT_EQ(NextRequest(1000), "S1M");
  // The presence test found the engine's mutex gone.
  EnginePresenceApply(*manager, false);
  dialog->Tick();
  ui.RunPosted(true);
  ExpectEnded(kProgressFailed);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, u"検索エンジンが起動していないと思われます。（1 - 2）");
  EXPECT_EQ(NextRequest(100), "none");
}

TEST_F(ProgressDialogTest, TheLastPhaseTakesTheStopButtonAway) {
  EngineListens();
  auto dialog = Open(kProgressManualSearch, kWaitSearching);
  Arrives(*dialog, Notice("S1M0", "5E"));
  EXPECT_TRUE(view.stopButtonDisabled);
  EXPECT_EQ(view.texts.back(), u"取得デバイスの収集情報を管理データに反映しています。");
  EXPECT_FALSE(view.ended);
  EXPECT_FALSE(manager->link.searchDoneEvent.set);
}

TEST_F(ProgressDialogTest, StoppingTheEngineEndsDoneWhenItHasGone) {
  struct Case {
    const char* name;
    bool notice;  // the engine says goodbye; otherwise it only vanishes
  };
  for (const Case& c : {Case{"its last notice", true}, Case{"its mutex gone", false}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    view = FakeProgressView{};
    EngineListens();
    auto dialog = Open(kProgressStopEngine, kWaitEngineStop);
    EXPECT_TRUE(view.stopButtonRemoved);
    EXPECT_EQ(NextRequest(1000), "E1");
    if (c.notice) {
      Arrives(*dialog, Notice("E1", ""));
    } else {
      EnginePresenceApply(*manager, false);
      dialog->Tick();
      ui.RunPosted(true);
    }
    ExpectEnded(kProgressDone);
    EXPECT_EQ(manager->link.engineStatus, 0u);
    engineSlot.Close();
  }
}

TEST_F(ProgressDialogTest, EngineStartFailuresAreShownWithTheirCodes) {
  manager->link.engineStatus = 0;
  const auto script = [&](const std::string& name, const std::string& body) {
    const std::string path = dir.File(name);
    testing::WriteWholeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0700);
    return path;
  };
  struct Case {
    const char* name;
    std::string program;
    int result;
    std::u16string box;
  };
  const Case cases[] = {
      {"no engine program", dir.File("missing"), kProgressFailed,
       u"検索エンジンの起動でエラーが発生しました。（2 - 2）"},
      {"the engine ends at once", script("ends", "exit 8"), kProgressFailed,
       u"検索エンジンの起動でエラーが発生しました。（3 - 8）"},
      {"another engine already runs", script("second", "exit 99"), kProgressDone, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScopedEnv program(kEngineProgramEnvVar, c.program);
    ui.lastView = FakeProgressView{};
    manager->link.searchWaitState = kWaitEngineStart;
    manager->link.searchDoneEvent.Create();
    EXPECT_EQ(ui.RunProgressDialog(*manager, kProgressStartEngine), c.result);
    EXPECT_TRUE(ui.lastView.stopButtonRemoved);
    if (c.box.empty()) {
      EXPECT_TRUE(ui.lastView.boxes.empty());
    } else {
      ASSERT_EQ(ui.lastView.boxes.size(), 1u);
      EXPECT_EQ(ui.lastView.boxes[0].text, c.box);
    }
  }
}

}  // namespace
}  // namespace kestrin
