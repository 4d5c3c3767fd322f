#pragma once
// The engine's four long-lived workers: started by Holdvane_Init, held at a start latch until the
// settings are loaded and the switch table is built, and joined at the end.

#include <chrono>

#include "engine/core/worker_latch.h"

namespace kestrin {

// The workers in their start (and join) order.
enum EngineWorker : int {
  kRemoteConnect,
  kTimerScanner,
  kNetworkScanner,
  kReportsPrint,
  kEngineWorkerCount
};

// How long the end waits for each worker.
inline constexpr std::chrono::milliseconds kWorkerJoinWait{15000};

// Starts the workers in order, 50 ms apart for the first three. Returns kEngineWorkerCount when
// all started, else the worker that could not be started (the ones before it run).
EngineWorker WorkersStart();

// Waits up to kWorkerJoinWait for each started worker, in start order. A worker that does not
// end in time is left running. Returns the number of such workers.
int WorkersJoin();

}  // namespace kestrin
