#pragma once
// The small wait of a port-state change: "更新処理中です。暫くお待ちください。" while a worker
// thread sets the port on the hub, reads the port until it shows the change (a bounded while) and
// sends the engine its poll request, then until the engine's marker file appears (checked every
// 200 ms). Escape ends the wait at any time, and stops the worker's reads of the port at once (it
// then sends the poll request); the close box does not end it. A failed SET shows its step and
// last error, and ends the wait; one whose answer never came says that the port may have changed,
// and ends the wait with kPortWaitUnanswered.

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

#include "manager/portmap/port_state.h"

namespace kestrin {

class PortStateDialog : public QDialog {
 public:
  // The worker's job; the real one sets the port and sends the request (PortAdminSetRun). The
  // stop event is set once the wait has ended.
  using Worker = std::function<PortSetOutcome(const PortStateRequest&, const platform::StopEvent*)>;

  // `owner` owns the dialog (the port map); it is placed over `placeOver` (the main window).
  PortStateDialog(ManagerUi& ui, QWidget* owner, const QWidget* placeOver,
                  const PortStateRequest& request, Worker worker = PortAdminSetRun);
  ~PortStateDialog() override;

  // Opens the dialog modally and starts the worker. Returns kPortWaitPolled once the engine's
  // marker was seen (and deleted), kPortWaitUnanswered after a SET without an answer,
  // kPortWaitEnded after another failure or Escape.
  int Run();

  // What the worker reports, on the GUI thread.
  void WorkerDone(const PortSetOutcome& outcome);

 protected:
  void reject() override;  // Escape
  void closeEvent(QCloseEvent* event) override;

 private:
  void End(int result);
  void MarkerCheck();

  ManagerUi& ui_;
  const QWidget* placeOver_;
  PortStateRequest request_;
  Worker worker_;
  // Shared with the worker, which may outlive the dialog.
  std::shared_ptr<platform::StopEvent> stop_;
  QTimer timer_;
  bool ended_ = false;
};

// Starts `job` on a thread of its own that nobody waits for while it runs (a SET or a read of a
// hub that does not answer takes seconds); the thread is joined once done, at the latest when
// the manager ends. GUI thread only.
void PortWorkerStart(std::function<void()> job);

// Runs the wait for `request` over the port map `owner`, placed over the main window.
int PortStateWaitRun(ManagerUi& ui, QWidget* owner, const QWidget* mainWindow,
                     const PortStateRequest& request);

}  // namespace kestrin
