#pragma once
// The engine's locks, in the order a thread may take them: DataLock or InfoFileLock (never both),
// then SettingsLock, then the log lock inside EngineLogWrite, which is innermost.

#include <mutex>

namespace kestrin {

// Held by a whole search, the history deletion, the application of the white list, the stored-data
// maintenance and the A1 poll; guards the device table, the stored device files and the switch
// table.
extern std::mutex DataLock;

// DataLock for a search, a port switch's poll, a stored-data change or the white list's
// application: taken as DataLock is, while telling a long holder that somebody waits. The history
// deletion, which holds the lock for as long as deleting the files of tens of thousands of devices
// takes, lets such a waiter in between two of its batches (DataLockLetWaitersIn), so that a manual
// search or a port switch waits for a batch, not for the whole deletion.
std::unique_lock<std::mutex> DataLockTake();

// Whether somebody waits for DataLock through DataLockTake.
bool DataLockWanted();

// For a long holder of DataLock between two parts of its work: when somebody waits through
// DataLockTake, lets go of the lock until every such waiter has taken it, then takes it again
// (after they are done). Returns whether it let anybody in: the data may have changed meanwhile.
bool DataLockLetWaitersIn(std::unique_lock<std::mutex>& held);
// Guards the service-answer files.
extern std::mutex InfoFileLock;
// Held for a moment while EngineSettings is replaced after start, and by a thread outside
// DataLock (the timer worker) while it changes the timer fields or copies the record, so that it
// never sees a record half old and half new. (The switch table has its own SwitchTableLock.)
extern std::mutex SettingsLock;

}  // namespace kestrin
