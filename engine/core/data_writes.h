#pragma once
// The results of the engine's writes of stored data: the device and alert lists, the devices' and
// hubs' files, the search log and report. A write that fails leaves the file as it was, so the
// next search or poll redoes it, but nobody would ever learn that the data folder refuses writes
// (a folder mounted read-only, a service that may not write it): each failure is logged with the
// file and the error, and counted, so that a search during which stored data could not be written
// never ends as a normal one (common/probe_faults.h, kPhaseDataWrite).
//
// A folder that refuses every write fails every file of every search: the log takes the first
// kDataWriteLogBurst failures at once, then one a minute, and counts the others in a summary line.

#include <cstdint>
#include <string_view>

namespace kestrin {

inline constexpr uint32_t kDataWriteLogBurst = 5;

// Checks the result of one write of `path` (a record-file code: 0 or above written, negative
// failed, with the Windows error in `error`). A failure is logged, with the errno that the calling
// thread's last failing call left, and counted. Returns whether the write succeeded. Call it right
// after the write, on the thread that wrote.
bool DataWriteChecked(int result, uint32_t error, std::u16string_view path);

// The failed writes since the engine started; a search compares the count at its start and end.
// A failure of any writer in the data folders while the search runs (a server monitor's too)
// counts for it: they write into the same folders.
uint32_t DataWriteFailures();

// Writes the summary of the failures the gate counted but did not log, at once (the end of a
// search, so that no count waits for the next failure).
void DataWriteLogFlush();

// Tests only: the log takes a whole burst again.
void DataWriteLogResetForTest();

}  // namespace kestrin
