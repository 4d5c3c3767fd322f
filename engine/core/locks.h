#pragma once
// The engine's locks, in the order a thread may take them: DataLock or InfoFileLock (never both),
// then the log lock inside EngineLogWrite, which is innermost.

#include <mutex>

namespace kestrin {

// Held by a whole search, the history deletion, the application of the white list, the group and
// hub branches of the stored-data maintenance and the A1 poll; guards the device table, the
// stored device files and the switch table's search fields.
extern std::mutex DataLock;
// Guards the service-answer files.
extern std::mutex InfoFileLock;

}  // namespace kestrin
