#pragma once
// The results of the engine's writes of stored data: the device and alert lists, the devices' and
// hubs' files, the search log and report. A write that fails leaves the file as it was, so the
// next search or poll redoes it, but nobody would ever learn that the data folder refuses writes
// (a folder mounted read-only, a full disk, a service that may not write it): each failure is
// logged with the file, the error and why in words, and counted, so that a search during which
// stored data could not be written never ends as a normal one (common/probe_faults.h,
// kPhaseDataWrite).
//
// A folder that refuses every write fails every file of every search: the log takes the first
// kDataWriteLogBurst failures at once, then one a minute, and counts the others in a summary line.
// Any member of the group can make writes fail (a folder put where a device's name file goes), so
// the four stored lists that a search writes once each (the device list, the alert list, the
// search log and the search report) have a gate of their own: however many other files fail
// first, the first failure of each list is always named.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

inline constexpr uint32_t kDataWriteLogBurst = 5;

// What a write stores: one of the stored lists, or any other file.
enum class StoredFile : uint8_t {
  kOther,
  kDeviceList,  // device_list.all
  kAlertList,   // alert_dev.List
  kSearchLog,   // the month's Scan<y><mm>.log
  kReport,      // the month's Scan<y><mm>.report
};

// Checks the result of one write of `path` (a record-file code: 0 or above written, negative
// failed, with the Windows error in `error`). A failure is logged, with why in words (the thread's
// last error says it when it is this failure's: the system's words for its errno, or what a shared
// name that was refused turned out to be; else the words of the code), and counted. Returns whether
// the write succeeded. Call it right after the write, on the thread that wrote.
bool DataWriteChecked(int result, uint32_t error, std::u16string_view path,
                      StoredFile file = StoredFile::kOther);

// Why the write of `path` that returned `result` with the Windows error `error` failed, in words,
// as DataWriteChecked says it: call it right after the write, on the thread that wrote.
std::u16string DataWriteFailureWhy(std::u16string_view path, int result, uint32_t error);

// The failed writes since the engine started; a search compares the count at its start and end.
// A failure of any writer in the data folders while the search runs (a server monitor's too)
// counts for it: they write into the same folders.
uint32_t DataWriteFailures();

// Writes the summaries of the failures the gates counted but did not log, at once (the end of a
// search, so that no count waits for the next failure).
void DataWriteLogFlush();

// Tests only: the log takes a whole burst again, in every gate.
void DataWriteLogResetForTest();

}  // namespace kestrin
