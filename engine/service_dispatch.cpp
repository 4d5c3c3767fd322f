#include "engine/service_dispatch.h"

#include "engine/engine_state.h"
#include "platform/run_folder.h"
#include "platform/service.h"

namespace kestrin {
namespace {

using namespace platform;

uintptr_t statusHandle = 0;

void Report(uint32_t state) {
  const uint32_t accepted = state == kServiceRunning ? 0x87 : 0;
  SetServiceStatus(statusHandle, {kServiceWin32OwnProcess, state, accepted, 0, 0, 0, 0});
}

// Until the command loop exists the service only runs and stops: a stop, a shutdown or the
// manager's stop code sets the stop event, everything else is answered with the current state.
uint32_t StandbyHandler(uint32_t control, uint32_t, void*, void*) {
  if (control == kServiceControlStop || control == kServiceControlShutdown || control == 153) {
    Report(kServiceStopPending);
    EngineStopEvent.Set();
    EngineStopping |= kEngineStoppingBit;
  }
  return 0;
}

void StandbyServiceMain(int, char**) {
  statusHandle = RegisterServiceCtrlHandlerEx(kServiceName, StandbyHandler, nullptr);
  if (statusHandle == 0) return;
  Report(kServiceRunning);
  EngineRunning = 1;
  while (!EngineIsStopping()) EngineStopEvent.Wait(1000);
  EngineRunning = 0;
  Report(kServiceStopped);
}

}  // namespace

uint32_t ServiceDispatch(int argc, char** argv) {
  ServiceDispatchOptions options;
  options.serviceName = kServiceName;
  options.controlSocketPath = RunObjectPath(kServiceControlSocketName);
  return ServiceDispatcherRun(options, StandbyServiceMain, argc, argv);
}

}  // namespace kestrin
