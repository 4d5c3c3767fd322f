#pragma once
// The engine's locks, in the order a thread may take them: DataLock or InfoFileLock (never both),
// then SettingsLock, then the log lock inside EngineLogWrite, which is innermost.

#include <mutex>

namespace kestrin {

// Held by a whole search, the history deletion, the application of the white list, the stored-data
// maintenance and the A1 poll; guards the device table, the stored device files and the switch
// table.
extern std::mutex DataLock;
// Guards the service-answer files.
extern std::mutex InfoFileLock;
// Held for a moment while EngineSettings is replaced after start, and by a thread outside
// DataLock (the timer worker) while it changes the timer fields or copies the record, so that it
// never sees a record half old and half new. (The switch table has its own SwitchTableLock.)
extern std::mutex SettingsLock;

}  // namespace kestrin
