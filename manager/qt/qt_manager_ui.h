#pragma once
// The manager's screen: ManagerUi over Qt widgets. Made on the GUI thread once QApplication
// exists; it owns the main window.
//
// Posted calls go through Qt's event queue to an object of the GUI thread, so they run in order
// on that thread, also inside modal dialogs and message boxes, as posted window messages did.
// Calls posted before the main window exists are held back and queued once it is shown.
//
// Message boxes are QMessageBoxes unless a sink is set: tests set one, so that no modal box ever
// waits for a hand that is not there.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "manager/link/message_log.h"
#include "manager/manager_ui.h"

class QMessageBox;
class QWidget;

namespace kestrin {

class MainWindow;
class ProgressDialog;

// The message box ShowMessageBox shows (not yet shown): its title by kind ("Warning-Message",
// "Error-Message", "Confirm-Message"), its icon, and its buttons named in Japanese.
std::unique_ptr<QMessageBox> MessageBoxMake(MessageKind kind, std::u16string_view text,
                                            MessageButtons buttons, QWidget* owner);
// Names a box's standard buttons in Japanese, as the rest of the manager reads: はい, いいえ, OK.
void MessageBoxButtonsName(QMessageBox& box);

class QtManagerUi : public ManagerUi {
 public:
  QtManagerUi();
  ~QtManagerUi() override;

  // ManagerUi
  void Post(std::function<void()> call, int delayMs = 0) override;
  int MessageBox(MessageKind kind, std::u16string_view text,
                 MessageButtons buttons = MessageButtons::kOk,
                 MessageOwner owner = MessageOwner::kMainWindow) override;
  void AppendMessageLog(std::u16string_view text, char kind) override;
  void SetCommandEnabled(uint32_t commandId, bool enabled) override;
  void SetCommandText(uint32_t commandId, std::u16string_view text) override;
  void SetCommandChecked(uint32_t commandId) override;
  void UpdateMenus(int step) override;
  void SearchLamp(bool on) override;
  void RedrawEngineIcons() override;
  void RefreshPane(Pane pane, int what, int64_t param) override;
  void ActivatePane(Pane pane, bool update) override;
  FocusTarget FocusedTarget() const override;
  void FocusSiteCombo() override;
  void ActivateSearchWindow(uint32_t window) override;
  int RunProgressDialog(Manager& manager, int mode) override;
  int CreateMainWindow(Manager& manager, int layoutRead, uint32_t* errOut) override;
  void ActivateMainWindow() override;
  void CloseMainWindow() override;
  void PaneCommand(Pane pane, uint32_t command, int64_t item) override;
  void ClearMessageLog() override;
  int RunDialog(Manager& manager, DialogId dialog, DialogParams& params) override;
  int RunSaveDialog(const SaveDialogRequest& request, std::u16string& file) override;
  void OpenDocument(const std::u16string& path) override;
  void ShowAbout(std::u16string_view text) override;
  void TreeRebuild(bool collapseRoot, bool expandSegments) override;
  void TreeSelect(uint32_t itemData) override;
  void TreeSetNodeText(uint32_t itemData, std::u16string_view text) override;

  // A box owned by `owner` (the main window when null and a window exists).
  int ShowMessageBox(MessageKind kind, std::u16string_view text, MessageButtons buttons,
                     QWidget* owner);

  using MessageSink = std::function<int(MessageKind, std::u16string_view, MessageButtons)>;
  void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
  // Tests: what stands in for the save dialog (the chosen file, or empty when cancelled).
  using SaveSink = std::function<std::u16string(const SaveDialogRequest&)>;
  void SetSaveSink(SaveSink sink) { saveSink_ = std::move(sink); }

  MainWindow* Window() const { return window_.get(); }
  // The message log's text, which the info pane shows.
  MessageLog& Log() { return log_; }
  // Shows what changed in the log since the window last took the changes. GUI thread.
  void FlushMessageLog();
  // The progress dialog while it is open, else null.
  ProgressDialog* OpenProgressDialog() const { return progress_; }

 private:
  void Queue(std::function<void()> call, int delayMs);

  std::unique_ptr<QObject> gui_;  // lives on the GUI thread; posted calls run in its context
  std::mutex lock_;               // guards windowShown_, early_ and earlyLog_
  bool windowShown_ = false;
  std::vector<std::pair<std::function<void()>, int>> early_;
  std::vector<std::pair<std::u16string, char>> earlyLog_;  // lines before the window
  MessageSink sink_;
  SaveSink saveSink_;
  std::unique_ptr<MainWindow> window_;
  MessageLog log_;
  ProgressDialog* progress_ = nullptr;
};

}  // namespace kestrin
