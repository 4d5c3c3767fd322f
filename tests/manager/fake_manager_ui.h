#pragma once
// A ManagerUi that shows nothing: it records what the core asks of the screen, answers message
// boxes from a script, and keeps posted calls in a queue that the test runs on its own thread (the
// test's thread plays the GUI thread). Its progress dialog runs the real controller over a
// recording view, with the 100 ms timer played by the test's clock.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "manager/link/progress_dialog.h"
#include "manager/manager_ui.h"

namespace kestrin::testing {

struct Box {
  MessageKind kind;
  std::u16string text;
  MessageButtons buttons;
  MessageOwner owner;
};

class FakeProgressView : public ProgressView {
 public:
  void SetText(std::u16string_view text) override { texts.emplace_back(text); }
  void RemoveStopButton() override { stopButtonRemoved = true; }
  void DisableStopButton() override { stopButtonDisabled = true; }
  bool StartTimer() override { return timerRunning = timerStarts; }
  void StopTimer() override { timerRunning = false; }
  void StopProgressBar() override { barStopped = true; }
  void MessageBox(MessageKind kind, std::u16string_view text) override {
    boxes.push_back({kind, std::u16string(text), MessageButtons::kOk, MessageOwner::kMainWindow});
  }
  void End(int code) override {
    ended = true;
    result = code;
  }

  std::vector<std::u16string> texts;
  std::vector<Box> boxes;
  bool timerStarts = true;
  bool stopButtonRemoved = false;
  bool stopButtonDisabled = false;
  bool timerRunning = false;
  bool barStopped = false;
  bool ended = false;
  int result = 0;
};

class FakeManagerUi : public ManagerUi {
 public:
  void Post(std::function<void()> call, int delayMs) override;
  int MessageBox(MessageKind kind, std::u16string_view text, MessageButtons buttons,
                 MessageOwner owner) override;
  void AppendMessageLog(std::u16string_view text, char kind) override;
  void SetCommandEnabled(uint32_t commandId, bool enabled) override {
    this->enabled[commandId] = enabled;
  }
  void SetCommandText(uint32_t commandId, std::u16string_view text) override {
    texts[commandId] = text;
  }
  void SetCommandChecked(uint32_t commandId) override { checked.push_back(commandId); }
  void UpdateMenus(int step) override { menuUpdates.push_back(step); }
  void SearchLamp(bool on) override { lamp.push_back(on); }
  void RedrawEngineIcons() override { ++iconRedraws; }
  void RefreshPane(Pane pane, int what, int64_t param) override {
    refreshes.push_back({pane, what, param});
  }
  void ActivatePane(Pane pane, bool update) override { activatedPanes.push_back({pane, update}); }
  FocusTarget FocusedTarget() const override { return focused; }
  void FocusSiteCombo() override { ++siteComboFocuses; }
  void ActivateSearchWindow(uint32_t window) override { searchWindowsActivated.push_back(window); }
  int RunProgressDialog(Manager& manager, int mode) override;
  int CreateMainWindow(Manager& manager, int layoutRead, uint32_t* errOut) override;
  void ActivateMainWindow() override { ++activations; }
  void CloseMainWindow() override { ++closes; }
  void PaneCommand(Pane pane, uint32_t command, int64_t item) override {
    paneCommands.push_back({pane, command, item});
  }
  void ClearMessageLog() override { log.clear(); }
  int RunDialog(Manager& manager, DialogId dialog, DialogParams& params) override;
  int RunSaveDialog(const SaveDialogRequest& request, std::u16string& file) override;
  void OpenDocument(const std::u16string& path) override { documents.push_back(path); }
  void ShowAbout(std::u16string_view text) override { about = text; }
  void TreeRebuild(bool collapseRoot, bool expandSegments) override {
    treeRebuilds.push_back({collapseRoot, expandSegments});
  }
  void TreeSelect(uint32_t itemData) override { treeSelections.push_back(itemData); }
  void TreeSetNodeText(uint32_t itemData, std::u16string_view text) override {
    treeTexts.emplace_back(itemData, std::u16string(text));
  }

  // Runs the posted calls that are due (all of them, delays ignored, when `ignoreDelays`), in
  // order, including those they post. Returns how many ran.
  int RunPosted(bool ignoreDelays = false);
  // Runs posted calls as they fall due until `done` holds or `wait` has passed; returns `done`.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds wait = std::chrono::seconds(20));

  // The log lines' texts, in order.
  std::vector<std::u16string> LogTexts() const;

  struct Refresh {
    Pane pane;
    int what;
    int64_t param;
    bool operator==(const Refresh&) const = default;
  };
  struct PaneCommandCall {
    Pane pane;
    uint32_t command;
    int64_t item;
    bool operator==(const PaneCommandCall&) const = default;
  };
  struct DialogCall {
    DialogId dialog;
    DialogParams params;  // as the dialog was given them
  };

  // Answers of the Yes/No boxes, in order; Yes when none is left.
  std::deque<int> answers;
  std::vector<Box> boxes;
  std::vector<std::pair<std::u16string, char>> log;
  std::map<uint32_t, bool> enabled;
  std::map<uint32_t, std::u16string> texts;  // the menu texts set, by command
  std::vector<uint32_t> checked;             // the radio marks set, in order
  std::vector<int> menuUpdates;
  std::vector<bool> lamp;
  std::vector<Refresh> refreshes;
  std::vector<std::pair<Pane, bool>> activatedPanes;
  FocusTarget focused = FocusTarget::kTree;  // what FocusedTarget answers
  int siteComboFocuses = 0;
  std::vector<PaneCommandCall> paneCommands;
  std::vector<uint32_t> searchWindowsActivated;
  int iconRedraws = 0;
  int activations = 0;
  int closes = 0;
  std::vector<std::u16string> documents;
  std::u16string about;
  std::vector<std::pair<bool, bool>> treeRebuilds;  // collapse the root, expand the segments
  std::vector<uint32_t> treeSelections;
  std::vector<std::pair<uint32_t, std::u16string>> treeTexts;

  // The dialogs: every one asked for, and what stands in for them. `dialogAnswer`, when set,
  // plays the dialog (it may change the manager's record and the parameters as the dialog would)
  // and returns its result; without it every dialog is cancelled.
  std::vector<DialogCall> dialogs;
  std::function<int(Manager&, DialogId, DialogParams&)> dialogAnswer;
  // The save dialog: the file it returns, or nothing (cancelled) when empty; the requests seen.
  std::u16string saveFile;
  // Runs on the posting thread before each posted call is queued (a thread of the core's that
  // the test holds at its post).
  std::function<void()> beforePost;
  std::vector<SaveDialogRequest> saveRequests;
  int createWindowResult = 0;
  int windowsCreated = 0;
  int layoutReadSeen = -1;

  // The progress dialog: every mode asked for, and what the last one did. `dialogScript`, when
  // set, stands in for the dialog (it returns the result); otherwise the real controller runs
  // over `lastView` until it ends or `dialogWait` passes (then the result is 0).
  std::vector<int> dialogModes;
  std::function<int(Manager&, int)> dialogScript;
  std::chrono::milliseconds dialogWait = std::chrono::seconds(60);
  FakeProgressView lastView;

 private:
  struct Posted {
    std::chrono::steady_clock::time_point due;
    std::function<void()> call;
  };
  std::mutex lock_;  // guards posted_
  std::condition_variable arrived_;
  std::deque<Posted> posted_;
};

}  // namespace kestrin::testing
