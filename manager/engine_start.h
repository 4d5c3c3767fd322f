#pragma once
// EngineStart_Thread: starts the engine through the service-control layer
// (common/service_control.h) on a thread of its own, since a start may take up to 45 seconds, and
// hands the outcome to the GUI thread. One start runs at a time.
//
// The start may outlive the progress dialog that asked for it: the dialog's end cancels the wait,
// and an outcome that arrives after the dialog has gone is dropped by the dialog's own check.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace kestrin {

class ManagerUi;

// The failure code when the start's thread cannot be made.
inline constexpr int kStartFailedThread = 9;
// How long a failed start waits before it reports.
inline constexpr int kStartFailureDelayMs = 1000;

class EngineStarter {
 public:
  // The outcome, on the GUI thread: failure 0 when the engine runs, else the failure code with the
  // Windows error (or the program's exit status).
  using Done = std::function<void(int failure, uint32_t error)>;

  EngineStarter() = default;
  ~EngineStarter() { Join(); }
  EngineStarter(const EngineStarter&) = delete;
  EngineStarter& operator=(const EngineStarter&) = delete;

  // Starts the engine on a new thread; `cancel` ends its wait early. Returns 0, or the Windows
  // error when the thread cannot be made (then `done` is never called).
  uint32_t Start(ManagerUi& ui, std::shared_ptr<std::atomic<bool>> cancel, Done done);

  // Waits for the thread of the last start (cancelled first when `cancel` is true).
  void Join(bool cancel = true);

 private:
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::thread thread_;
};

}  // namespace kestrin
