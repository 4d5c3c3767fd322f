#pragma once
// EngineStart_Thread: starts the engine through the service-control layer
// (common/service_control.h) on a thread of its own (Manager::engineStart), since a start may take
// up to 45 seconds, and hands the outcome to the GUI thread. One start runs at a time.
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

// The outcome, on the GUI thread: failure 0 when the engine runs, else the failure code with the
// Windows error (or the program's exit status).
using EngineStartDone = std::function<void(int failure, uint32_t error)>;

// Starts the engine on a new thread held in `thread`, once the start that ran there before has
// been cancelled and has ended. `cancel`, or a stop asked of the thread, ends the start's wait
// early. Returns 0, or the Windows error when the thread cannot be made (then `done` is never
// called).
uint32_t EngineStartBegin(ManagerUi& ui, std::jthread& thread,
                          std::shared_ptr<std::atomic<bool>> cancel, EngineStartDone done);

// Cancels the start that runs in `thread`, if any, and waits for it to end.
void EngineStartJoin(std::jthread& thread);

}  // namespace kestrin
