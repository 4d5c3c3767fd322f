#pragma once
// The search log and the search-state file of the ApplicationLog folder (formats in
// common/scan_log_record.h): the line of a search is appended when it starts and rewritten in
// place when it ends; "ScanNow.date" is replaced at every start. Written by the search thread,
// and by Network_Scanner once more when the search's new-alert mail did not go out, before the
// next search can start. A write that fails leaves the file as it was; the search goes on.

#include <cstdint>
#include <string>

#include "common/scan_log_record.h"
#include "common/stamp.h"

namespace kestrin {

// The month's log and report of a search that started at `start`, in `logFolder`. Empty paths
// when the folder is unknown or the year has no slot.
struct ScanFilePaths {
  std::u16string log;
  std::u16string report;
};
ScanFilePaths ScanFilePathsFor(const std::u16string& logFolder, const StampRecordA& start);

// The line as it is appended at the start: every field not yet known is a space or 0.
ScanLogRecord ScanLogStartRecord(const StampRecordA& start, uint32_t startSeconds, bool manual);

// Fills the end fields of the line: the end time, how the search ended, whether new devices were
// found and the five counts.
void ScanLogEndFill(ScanLogRecord& line, const StampRecordA& end, bool cancelled,
                    uint32_t newDevices, const uint32_t (&counts)[5]);

// Appends the line; returns its record number (from 1), or 0 when the append failed.
int ScanLogAppend(const std::u16string& path, const ScanLogRecord& line);

// Rewrites record `recordNumber` with the line.
void ScanLogRewrite(const std::u16string& path, int recordNumber, const ScanLogRecord& line);

// The line of the last search as its end wrote it (record 0: none was written): set by
// Search_Thread before it ends, read by Network_Scanner once it has seen the thread end.
struct ScanLogLine {
  std::u16string path;
  int record = 0;
  ScanLogRecord line{};
};
extern ScanLogLine LastScanLogLine;

// A failure of the last search that came after its line was written (its new-alert mail): a line
// that says the search ended normally is rewritten to say that it did not.
void ScanLogLateFailureMark(ScanLogLine& last);

// Replaces "ScanNow.date" in `logFolder` with the start time.
void ScanNowWrite(const std::u16string& logFolder, const StampRecordA& start);

}  // namespace kestrin
