#pragma once
// What the manager knows of the engine, as the engine link keeps it and the rest of the manager
// reads it: whether the engine runs and searches, what a waiting progress dialog shall do next,
// the counters of the last search and the latest progress or failure text.
//
// All of it belongs to the GUI thread: the reader thread hands every notice over to that thread
// before anything here changes (manager/link/engine_reader.h), so no lock is needed and the
// progress dialog never sees half of a change.

#include <cstdint>
#include <string>

namespace kestrin {

// EngineStatus bits.
inline constexpr uint32_t kEnginePresent = 0x01;       // the engine's mutex exists
inline constexpr uint32_t kEngineReady = 0x02;         // it has finished starting
inline constexpr uint32_t kEngineManualSearch = 0x04;  // a manual search is requested or runs
inline constexpr uint32_t kEngineTimerSearch = 0x08;   // a timer search runs
inline constexpr uint32_t kEnginePaused = 0x20;        // the engine is in standby
inline constexpr uint32_t kEngineSearching = kEngineManualSearch | kEngineTimerSearch;

// SearchWaitState: what the progress dialog shall do next.
enum SearchWaitState : uint32_t {
  kWaitNone = 0,         // no progress dialog waits
  kWaitEngineStart = 1,  // an engine start was requested
  kWaitEngineStop = 2,   // an engine stop was requested
  kWaitFailed = 3,       // a failure text waits in SharedMessageText; the dialog ends with 3
  kWaitSearching = 4,    // a search is requested or runs; the latest progress text waits
  kWaitLastPhase = 5,    // the last search phase (classification and files) runs
  kWaitChanged = 7,      // the search was stopped, or the engine's state changed
  kWaitComplete = 8,     // the search is complete
};

// The counters of the last search, in the order they are shown.
inline constexpr int kSearchCounterCount = 9;
struct SearchCounters {
  uint32_t registeredSwitches = 0;
  uint32_t recognisedSwitches = 0;
  uint32_t devicesInTable = 0;
  uint32_t devicesCounted = 0;
  uint32_t knownDevices = 0;
  uint32_t newDevices = 0;
  uint32_t newlyWhiteListed = 0;
  uint32_t newAlertDevices = 0;
  uint32_t alertDevicesTotal = 0;
};

// The event a waiting progress dialog watches: it exists while a dialog waits, the notices set
// it, and the dialog resets it once it has taken the news.
struct SearchDoneEvent {
  bool exists = false;
  bool set = false;
  void Create() { exists = true, set = false; }
  void Close() { exists = false, set = false; }
  void Set() { set = exists; }
  void Reset() { set = false; }
};

struct EngineLinkState {
  uint32_t engineStatus = 0;
  uint32_t searchWaitState = kWaitNone;
  SearchCounters searchCounters;
  uint32_t searchFailedPhases = 0;   // kPhase* bits of the last search's end notice
  uint32_t searchListStates = 0;     // kList* bits of the last search's end notice
  std::u16string sharedMessageText;  // the latest progress or failure text
  SearchDoneEvent searchDoneEvent;
  bool modalDialogFlag = false;  // a modal dialog (the progress dialog, a settings dialog) is open
};

}  // namespace kestrin
