#pragma once
// The engine's state shared between the service shell, the command loop and the workers,
// without locks: every word is atomic, and a change is one atomic operation.

#include <atomic>
#include <cstdint>

#include "platform/stop_event.h"

namespace kestrin {

// Bits of a worker's ThreadControlWord.
inline constexpr uint32_t kWorkerPausePending = 0x02;  // take up no new work
inline constexpr uint32_t kWorkerRunning = 0x04;
inline constexpr uint32_t kWorkerTimerSearch = 0x10;   // Network_Scanner only
inline constexpr uint32_t kWorkerManualSearch = 0x20;  // Network_Scanner only
// Either search bit: a search is requested or runs.
inline constexpr uint32_t kWorkerSearchBits = kWorkerTimerSearch | kWorkerManualSearch;
inline constexpr uint32_t kWorkerEnded = 0x80;  // the whole word is set to this at the end

// The workers that have a control word (Reports_Print has none).
enum ControlledWorker : int {
  kNetworkScannerWord,
  kTimerScannerWord,
  kRemoteConnectWord,
  kControlledWorkerCount
};
extern std::atomic<uint32_t> ThreadControlWord[kControlledWorkerCount];

// 1 running, 0 paused.
extern std::atomic<uint32_t> EngineRunning;
// Bit 0: the engine is stopping. Set by the stop paths, never cleared.
inline constexpr uint32_t kEngineStoppingBit = 0x01;
extern std::atomic<uint32_t> EngineStopping;
// Set to 1 to stop a running search; the search clears it when it ends.
extern std::atomic<uint32_t> SearchAbort;
// 1 while a reply to a search request has not yet reached the manager.
extern std::atomic<uint32_t> SearchReplyPending;

// The stop event: set once when the engine stops; the command loop and the idle workers wait on it.
extern platform::StopEvent EngineStopEvent;

// Clears the bits `clear` and sets the bits `set` of a control word in one atomic step, so that a
// bit another thread changes meanwhile is never lost. Returns the word as it was before.
inline uint32_t ControlWordChange(std::atomic<uint32_t>& word, uint32_t clear, uint32_t set) {
  uint32_t old = word.load();
  while (!word.compare_exchange_weak(old, (old & ~clear) | set)) {
  }
  return old;
}

// True once bit 0 of EngineStopping is set.
inline bool EngineIsStopping() { return (EngineStopping.load() & kEngineStoppingBit) != 0; }

// The engine stops, or the running search was cancelled: a search's work ends at its next check.
inline bool SearchStopRequested() { return EngineIsStopping() || SearchAbort.load() != 0; }

}  // namespace kestrin
