#pragma once
// The engine's four long-lived workers: started by Holdvane_Init, held at a start latch until the
// settings are loaded and the switch table is built, and joined at the end.

#include <chrono>

namespace kestrin {

// The workers in their start (and join) order.
enum EngineWorker : int {
  kRemoteConnect,
  kTimerScanner,
  kNetworkScanner,
  kReportsPrint,
  kEngineWorkerCount
};

// The thread procedures, each in the file of its own concern.
void Remote_Connect();
void Timer_Scanner();
void Network_Scanner();
void Reports_Print();

// How long the end waits for each worker.
inline constexpr std::chrono::milliseconds kWorkerJoinWait{15000};

// Starts the workers in order, 50 ms apart for the first three. Returns kEngineWorkerCount when
// all started, else the worker that could not be started (the ones before it run).
EngineWorker WorkersStart();

// Opens the start latch: the workers go on to their loops. Also called at the end, so that a
// worker still at the latch sees that the engine stops.
void WorkersRelease();

// The first thing a worker does: waits at the latch. False when the engine is stopping.
bool WorkerWaitForStart();

// Until its work is built, a worker waits here for the engine to stop.
void WorkerIdleUntilStop();

// Waits up to kWorkerJoinWait for each started worker, in start order. A worker that does not
// end in time is left running. Returns the number of such workers.
int WorkersJoin();

}  // namespace kestrin
