#pragma once
// Reading the month's search report (common/scan_report_record.h) as the info pane does for the
// scan detail and the hubs' search history. Records have no index: each one's length follows from
// its head (24 bytes, 24 per hub entry unless the search was cancelled, CR LF), so the file is
// walked head by head. A record whose hub count exceeds the switch table's capacity, or that does
// not end in CR LF where its length says, ends the walk: what follows cannot be found again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/scan_report_record.h"

namespace kestrin {

// The reader takes the file in pieces of this size.
inline constexpr uint32_t kScanReportChunkBytes = 96256;
inline constexpr uint16_t kScanReportMaxHubs = 100;

struct ScanReportRecordView {
  ScanReportHead head;
  std::span<const ScanReportHubEntry> hubs;  // none when the search was cancelled
};

// Called for each record; returning false ends the walk.
using ScanReportVisit = std::function<bool(const ScanReportRecordView& record)>;

// The bytes of a record whose head is `head`.
size_t ScanReportRecordBytes(const ScanReportHead& head);

struct ScanReportWalk {
  size_t consumed = 0;   // bytes of the whole records walked
  bool broken = false;   // a record that cannot be read ends the walk
  bool stopped = false;  // the visitor ended it
};

// Walks the whole records at the start of `bytes`.
ScanReportWalk ScanReportParse(std::span<const uint8_t> bytes, const ScanReportVisit& visit);

// Walks the records of the report file at `path`, piece by piece. Returns 0, or the open or read
// failure (-46 when there is no such file).
int ScanReportForEach(const std::u16string& path, const ScanReportVisit& visit);

}  // namespace kestrin
