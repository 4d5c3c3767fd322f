#include "engine/report/reports_print.h"

#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/core/worker_latch.h"

namespace kestrin {

// The report worker: scheduled device reports and client disk reports. Until they are built it
// waits for the end.
void Reports_Print() {
  EngineLogWrite(kLogStatus, u"1002", u" Reports_Print Start", u"0001", u"Reports_Print");
  if (WorkerWaitForStart()) WorkerIdleUntilStop();
  EngineLogWrite(kLogStatus, u"1002", u" Reports_Print End", u"0999", u"Reports_Print");
}

}  // namespace kestrin
