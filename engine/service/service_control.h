#pragma once
// The engine's side of service control: the status it reports to the service manager, the
// control handler, and the pause, resume and stop of the workers, which the handler and the
// service's main function share.
//
// Status as reported: own-process service; controls accepted 0 while START_PENDING, else stop,
// pause-continue, shutdown and session change (0x87); exit codes 0; the caller's wait hint (0 for
// RUNNING); check point 0 for RUNNING and STOPPED, else a counter that ThreadsResume and
// Service_Stop set to 1 before their first report and that grows by one with every report.

#include <atomic>
#include <cstdint>
#include <string_view>

namespace kestrin {

// The user control code with which the manager's screen asks the engine to stop.
inline constexpr uint32_t kControlStopFromManager = 153;
// Session-change event type of a user logging on.
inline constexpr uint32_t kSessionLogon = 5;
inline constexpr uint32_t kControlsAccepted = 0x87;

// The handle of the registered control handler; 0 until Service_Main has registered it, and
// while it is 0 a status report only updates the record.
extern std::atomic<uintptr_t> ServiceStatusHandle;

// Reports `state` with `waitHint` ms. Returns 0, or -1 when the report failed (logged under
// `caller`); the thread's last error is 0 after a success and the report's error after a failure.
int ServiceStatusReport(uint32_t state, uint32_t waitHint, std::u16string_view caller);

// The state last reported.
uint32_t ServiceCurrentState();

// Whether the stop has begun (EngineStopRequest ran, or a stopping state was reported). A stop is
// final: from then on a report of any state but STOP_PENDING and STOPPED changes nothing (and
// counts as made), and a resume leaves the workers' words and EngineRunning as they are.
bool ServiceStopBegun();

// Lets the workers take up work again (clears their pause bit, sets their running bit), reporting
// `pendingState` while it does and RUNNING at the end; EngineRunning becomes 1. Returns 0, or -1
// when a report failed: from the first failed report on nothing more is reported, the bits are
// still changed, and EngineRunning stays as it was unless only the RUNNING report failed.
int ThreadsResume(uint32_t pendingState, std::u16string_view caller);

// Tells the workers to take up no new work (their pause bit), reporting `pendingState` while it
// does; EngineRunning becomes 0; logs the caller and `code`. Returns 0, or -1 when a report failed.
int Service_Stop(uint32_t pendingState, std::u16string_view caller, uint32_t code);

// Starts the engine's stop: from now on the stop is final (ServiceStopBegun), the running search
// is told to abort, the stopping bit is raised and the stop event set. Every stop path goes
// through it.
void EngineStopRequest();

// The control handler, registered under the service name. Always returns 0.
uint32_t Handler_FuncEx(uint32_t control, uint32_t eventType, void* eventData, void* context);

// Back to the state before the service started: START_PENDING, no handle, counter 0.
void ServiceStatusReset();

}  // namespace kestrin
