#pragma once
// The start latch of the engine's long-lived workers: each waits here until the settings are
// loaded and the switch table is built, so no worker sees a half-made engine.

namespace kestrin {

// Opens the latch: the workers go on to their loops. Also called at the end, so that a worker
// still at the latch sees that the engine stops.
void WorkersRelease();

// Closes the latch again before a new set of workers starts.
void WorkersLatchReset();

// The first thing a worker does: waits at the latch. False when the engine is stopping.
bool WorkerWaitForStart();

// Until its work is built, a worker waits here for the engine to stop.
void WorkerIdleUntilStop();

// A worker's pause of `milliseconds`, which ends early when the engine stops.
void WorkerPause(int milliseconds);

}  // namespace kestrin
