#pragma once
// The core of the progress dialog (dialog 401): every action of the manager that waits for the
// engine runs inside it, in one of four modes, and ends with a result for the command that opened
// it.
//
//   mode 0  a manual search: sends "S1M"            ends 1 done, 3 failed, 7 stopped by the user
//   mode 1  watches a manual search that already runs (nothing is sent)
//   mode 2  starts the engine through the service-control layer, on a thread of its own
//   mode 3  stops the engine: sends "E1"
//
// The opener sets SearchWaitState and creates SearchDoneEvent first
// (manager/link/engine_commands.h). The engine's notices move SearchWaitState and set the event
// (manager/link/engine_notice.h); a timer of the dialog looks at both every 100 ms. Everything runs
// on the GUI thread; the dialog's endings and request failures are posted, as the dialog may be
// inside a message box when they arise. A request that cannot be sent, a stop request that cannot
// be sent, and the engine vanishing while a search is watched all end the dialog with 3 rather than
// leaving it waiting for a notice that will not come.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "manager/manager_ui.h"

namespace kestrin {

struct Manager;

enum ProgressMode : int {
  kProgressManualSearch = 0,
  kProgressWatchSearch = 1,
  kProgressStartEngine = 2,
  kProgressStopEngine = 3,
};

inline constexpr int kProgressDone = 1;
inline constexpr int kProgressFailed = 3;
inline constexpr int kProgressStopped = 7;

// The dialog's timer period, and the look its progress bar is given.
inline constexpr int kProgressTimerMs = 100;
inline constexpr int kProgressBarBlocks = 9;
inline constexpr int kProgressBarStep = 2;
inline constexpr int kProgressBarIntervalMs = 100;
// The dialog's place: centred over the main window, this far below the top of its client area.
inline constexpr int kProgressDialogTop = 250;

// The dialog's widgets, as the controller uses them.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual void SetText(std::u16string_view text) = 0;  // the current text
  virtual void RemoveStopButton() = 0;
  virtual void DisableStopButton() = 0;
  // Starts the 100 ms timer that calls Tick; false when it cannot run.
  virtual bool StartTimer() = 0;
  virtual void StopTimer() = 0;
  virtual void StopProgressBar() = 0;  // disables the bar, which stops its animation
  virtual void MessageBox(MessageKind kind, std::u16string_view text) = 0;  // owned by the dialog
  virtual void End(int result) = 0;  // closes the dialog with its result
};

class ProgressController : public std::enable_shared_from_this<ProgressController> {
 public:
  // Make with std::make_shared: posted endings hold the controller weakly, so that an ending that
  // arrives after the dialog has gone is dropped.
  ProgressController(Manager& manager, ProgressView& view, int mode);

  void Init();         // the dialog has opened: prepares it and sends the mode's request
  void StopPressed();  // the stop button
  void Ending(int code);
  void Tick();  // the 100 ms timer
  void RequestFailed(uint32_t error, int failure);
  // The engine start's outcome (mode 2): 0 started, else its failure code and error.
  void StartFinished(int failure, uint32_t error);

  int Mode() const { return mode_; }
  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  bool TimerRunning() const { return timerRunning_; }

 private:
  void SendProgressRequest();
  void SendStop();
  void StopTimer();
  void PostEnding(int code);
  void PostRequestFailed(uint32_t error, int failure);
  bool WatchesSearch() const;

  Manager& manager_;
  ProgressView& view_;
  const int mode_;
  bool timerRunning_ = false;
  bool userStopped_ = false;
  bool requestFailed_ = false;  // a request of this dialog could not be sent
  bool engineGone_ = false;     // the engine vanished while a search was watched
  bool ended_ = false;
  int result_ = 0;
  std::shared_ptr<std::atomic<bool>> cancel_;  // read by the engine start's thread
};

}  // namespace kestrin
