#pragma once
// Dialog 401 on the screen: the current text, "暫くお待ち下さい。", the moving bar and the stop
// button, over the core's ProgressController (manager/link/progress_dialog.h). It cannot be closed
// by the user: only the controller ends it.

#include <QDialog>
#include <QTimer>
#include <memory>

#include "manager/link/progress_dialog.h"

class QLabel;
class QPushButton;

namespace kestrin {

class ProgressBarWidget;
class QtManagerUi;

class ProgressDialog : public QDialog, public ProgressView {
 public:
  ProgressDialog(Manager& manager, QtManagerUi& ui, int mode, QWidget* mainWindow);
  ~ProgressDialog() override;

  // Opens the dialog modally; returns its result (1, 3 or 7).
  int Run();

  ProgressController& Controller() { return *controller_; }
  ProgressBarWidget* Bar() const { return bar_; }
  QPushButton* StopButton() const { return stop_; }
  QLabel* TextLabel() const { return text_; }

  // ProgressView
  void SetText(std::u16string_view text) override;
  void RemoveStopButton() override;
  void DisableStopButton() override;
  bool StartTimer() override;
  void StopTimer() override;
  void StopProgressBar() override;
  void MessageBox(MessageKind kind, std::u16string_view text) override;
  void End(int result) override;

 protected:
  void reject() override {}  // Escape does not close it
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QtManagerUi& ui_;
  QWidget* mainWindow_;
  QLabel* text_;
  ProgressBarWidget* bar_;
  QPushButton* stop_;
  QTimer timer_;
  bool ending_ = false;
  std::shared_ptr<ProgressController> controller_;
};

}  // namespace kestrin
