#pragma once
// The search's record in the month's search report (common/scan_report_record.h).

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// Search modes as the search hands them over.
inline constexpr int kScanModeTimer = 1;
inline constexpr int kScanModeManual = 2;

// The bytes of this search's record: the head (the end time is `searchEnd`), one entry per hub of
// the switch table when SearchAbort is clear (none, and 0 hubs answered, when it is set), CR LF.
// Reads the switch table, SearchCounts and SearchAbort: call it on the search thread under
// DataLock.
std::string ScanReportBytes(uint32_t searchStart, uint32_t searchEnd, int mode,
                            uint8_t alertSummary, uint8_t mailAlertSummary);

// Appends the record, with the end time taken now, at the exact end of the report file in one
// write. Returns 0 or the write's negative code (which the search does not use).
int ScanReportAppend(uint32_t searchStart, int mode, std::u16string_view reportPath,
                     uint8_t alertSummary, uint8_t mailAlertSummary);

}  // namespace kestrin
