#include "engine/service/worker_threads.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/worker_latch.h"
#include "engine/report/reports_print.h"
#include "engine/search/network_scanner.h"
#include "engine/search/remote_connect.h"
#include "engine/search/timer_scanner.h"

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
  WorkersLatchReset();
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
