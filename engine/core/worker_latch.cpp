#include "engine/core/worker_latch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/state.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// `latchLock` guards `released`.
std::mutex latchLock;
std::condition_variable latchSignal;
bool released = false;

}  // namespace

void WorkersLatchReset() {
  std::lock_guard guard(latchLock);
  released = false;
}

void WorkersRelease() {
  {
    std::lock_guard guard(latchLock);
    released = true;
  }
  latchSignal.notify_all();
}

bool WorkerWaitForStart() {
  std::unique_lock guard(latchLock);
  latchSignal.wait(guard, [] { return released; });
  return !EngineIsStopping();
}

void WorkerIdleUntilStop() {
  while (!EngineIsStopping()) {
    // The stop event is set just before the stopping bit; poll the bit while the event says so.
    if (EngineStopEvent.Valid() && EngineStopEvent.Wait(100) == platform::kErrorWaitTimeout) {
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void WorkerPause(int milliseconds) {
  if (milliseconds <= 0) return;
  if (EngineStopEvent.Valid()) {
    EngineStopEvent.Wait(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

}  // namespace kestrin
