#include "engine/worker_threads.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/engine_state.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// One worker's thread and whether its procedure has returned; `lock` guards `ended`.
struct WorkerSlot {
  std::thread thread;
  std::mutex lock;
  std::condition_variable endedSignal;
  bool ended = false;
};
std::array<WorkerSlot, kEngineWorkerCount> workers;

// The start latch; `latchLock` guards `released`.
std::mutex latchLock;
std::condition_variable latchSignal;
bool released = false;

constexpr void (*kProcedures[kEngineWorkerCount])() = {Remote_Connect, Timer_Scanner,
                                                       Network_Scanner, Reports_Print};

void Run(WorkerSlot& slot, void (*procedure)()) {
  procedure();
  {
    std::lock_guard guard(slot.lock);
    slot.ended = true;
  }
  slot.endedSignal.notify_all();
}

}  // namespace

EngineWorker WorkersStart() {
  {
    std::lock_guard guard(latchLock);
    released = false;
  }
  for (int i = 0; i < kEngineWorkerCount; ++i) {
    WorkerSlot& slot = workers[static_cast<size_t>(i)];
    {
      std::lock_guard guard(slot.lock);
      slot.ended = false;
    }
    try {
      slot.thread = std::thread(Run, std::ref(slot), kProcedures[i]);
    } catch (const std::system_error&) {
      return static_cast<EngineWorker>(i);
    }
    if (i < kNetworkScanner) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return kEngineWorkerCount;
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

int WorkersJoin() {
  WorkersRelease();
  int stillRunning = 0;
  for (WorkerSlot& slot : workers) {
    if (!slot.thread.joinable()) continue;
    bool ended = false;
    {
      std::unique_lock guard(slot.lock);
      ended = slot.endedSignal.wait_for(guard, kWorkerJoinWait, [&] { return slot.ended; });
    }
    if (ended) {
      slot.thread.join();
    } else {
      slot.thread.detach();
      ++stillRunning;
    }
  }
  return stillRunning;
}

}  // namespace kestrin
