#include "engine/search/timer_scanner.h"

#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/core/worker_latch.h"

namespace kestrin {

// The timer worker: timer searches and server monitors. Until they are built it waits for the end.
void Timer_Scanner() {
  EngineLogWrite(kLogStatus, u"1002", u" Timer_Scanner Start", u"0001", u"Timer_Scanner");
  if (WorkerWaitForStart()) WorkerIdleUntilStop();
  EngineLogWrite(kLogStatus, u"1002", u" Timer_Scanner End", u"0999", u"Timer_Scanner");
  ThreadControlWord[kTimerScannerWord] = kWorkerEnded;
}

}  // namespace kestrin
