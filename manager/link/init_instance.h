#pragma once
// The manager's start and end: InitInstance takes the single-instance mutex (a second start
// brings the first manager forward and ends), makes the receive slot, finds the folders, starts
// the reader thread, loads the settings and view files, builds the tables and opens the main
// window. A failing step is reported once in message 2111 with its step code; CleanupInstance
// releases what was acquired, in reverse order.

namespace kestrin {

struct Manager;

// Step codes of a failed start (the first number of message 2111).
enum InitStep : int {
  kInitStepMutex = 1,     // the single-instance mutex (then: 0, the Windows error)
  kInitStepMailslot = 3,  // the receive slot (0, the error)
  kInitStepFolders = 7,   // a folder missing in the configuration (0, the error)
  kInitStepReader = 8,    // the reader thread (the last folder creation's result, the error)
  kInitStepSettings = 9,  // KestrinBase.ctl exists but cannot be read (its code, the error)
  kInitStepWindow = 10,   // the main window (the failing part 1..8, the error)
};
// InitInstance's result for a second start.
inline constexpr int kInitSecondInstance = 9999;

// The process's exit status for InitInstance's result: 0 after a normal run, -2 after a failed
// step or a second start.
inline constexpr int kExitInitFailed = -2;

// Returns 0 (the main window is open), a step code, or kInitSecondInstance. GUI thread, before
// the event loop runs.
int InitInstance(Manager& manager);

// Stops the reader thread and the engine start, and releases the slots and the mutex.
void CleanupInstance(Manager& manager);

}  // namespace kestrin
