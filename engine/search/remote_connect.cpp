#include "engine/search/remote_connect.h"

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/core/worker_latch.h"

namespace kestrin {
namespace {

constexpr int kStartPauseMs = 3000;

}  // namespace

// A worker with no work of its own: it tells the log when it starts, when the engine first runs
// unpaused, and when it ends.
void Remote_Connect() {
  EngineLogWrite(kLogStatus, u"1002", u" Remote_Connect Start", u"0001", u"Remote_Connect");
  if (WorkerWaitForStart()) {
    WorkerPause(kStartPauseMs);
    std::atomic<uint32_t>& word = ThreadControlWord[kRemoteConnectWord];
    while (!EngineIsStopping()) {
      const uint32_t w = word.load();
      if ((w & kWorkerRunning) != 0 && (w & kWorkerPausePending) == 0) {
        EngineLogWrite(kLogStatus, u"1002", u" Remote_Connect Service standby", u"0002",
                       u"Remote_Connect");
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    WorkerIdleUntilStop();
  }
  EngineLogWrite(kLogStatus, u"1002", u" Remote_Connect End", u"0999", u"Remote_Connect");
  ThreadControlWord[kRemoteConnectWord] = kWorkerEnded;
}

}  // namespace kestrin
