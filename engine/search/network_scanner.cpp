#include "engine/search/network_scanner.h"

#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/core/worker_latch.h"

namespace kestrin {

// The search worker: starts each requested search. Until searches are built it waits for the end.
void Network_Scanner() {
  EngineLogWrite(kLogStatus, u"1001", u" Network_Scanner Start", u"0001", u"Network_Scan");
  if (WorkerWaitForStart()) WorkerIdleUntilStop();
  EngineLogWrite(kLogStatus, u"1001", u" Network_Scanner End", u"0999", u"Network_Scan");
  ThreadControlWord[kNetworkScannerWord] = kWorkerEnded;
}

}  // namespace kestrin
