#pragma once
// The engine's start and end: Holdvane_Init takes everything the engine keeps for its run, in
// order, and EngineCleanup gives it back.
//
// Exit statuses of holdvane (also listed in the README): 0 after a normal run; 1..5 a failed
// preparation step of main; 6..19 a failed step of Holdvane_Init (step + 5); kExitAlreadyRunning
// when another engine runs.

#include <cstdint>

namespace kestrin {

// Preparation steps of main, which are also its exit statuses.
inline constexpr int kStepComputerName = 1;
inline constexpr int kStepSockets = 2;
inline constexpr int kStepSnmp = 3;
inline constexpr int kStepWorkBuffers = 4;
inline constexpr int kStepDispatcher = 5;

// Steps of Holdvane_Init; a failed step ends the process with step + kInitStepOffset.
enum InitStep : int {
  kInitMutex = 1,
  kInitFolders,
  kInitAdapterCount,
  kInitAdapterBlock,
  kInitAdapterRead,
  kInitAdapterAddress,
  kInitMailslot,
  kInitStopEvent,
  kInitRemoteConnect,
  kInitTimerScanner,
  kInitScannerOrReports,
  kInitSettings,  // the settings file exists but cannot be read
  kInitReset,     // the stored data could not be reset (or the new settings not written)
  // A configured folder or the Devs data folder cannot be made or written: nothing is changed.
  kInitFolderUnusable,
};
inline constexpr int kInitStepOffset = 5;

// Another engine holds the single-instance mutex. A status no step uses, so that the service
// manager can tell it from a failure and does not restart the engine for it.
inline constexpr int kExitAlreadyRunning = 99;

// Returns 0, kExitAlreadyRunning, or the failed step + 5 (logged and reported to the system log).
int Holdvane_Init(uint32_t osVersionCode);

// Waits for the workers, closes the engine's objects, empties the Tmp folder and frees the tables.
// An engine that did not hold the single-instance mutex touches no file of the one that does.
void EngineCleanup();

}  // namespace kestrin
