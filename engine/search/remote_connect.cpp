#include "engine/search/remote_connect.h"

#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/core/worker_latch.h"

namespace kestrin {

// The remote-connection worker. It has no work until its own part is built: it waits for the end.
void Remote_Connect() {
  EngineLogWrite(kLogStatus, u"1002", u" Remote_Connect Start", u"0001", u"Remote_Connect");
  if (WorkerWaitForStart()) WorkerIdleUntilStop();
  EngineLogWrite(kLogStatus, u"1002", u" Remote_Connect End", u"0999", u"Remote_Connect");
  ThreadControlWord[kRemoteConnectWord] = kWorkerEnded;
}

}  // namespace kestrin
