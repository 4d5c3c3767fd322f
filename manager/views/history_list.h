#pragma once
// The rows of the list pane's history list: the searches of the month the date bar shows, from
// that month's search log "Scan%d%02d.log" in the log folder (common/scan_log_record.h), newest
// first, up to the end of the chosen day.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/stamp.h"

namespace kestrin {

enum HistoryListColumn : int {
  kHistoryColumnScanId,
  kHistoryColumnMode,
  kHistoryColumnStart,
  kHistoryColumnEnd,
  kHistoryColumnEnding,
  kHistoryColumnDuration,
  kHistoryColumnHubs,
  kHistoryColumnAnswered,
  kHistoryColumnCount,
};

// The most bytes of a month's log that are read: far more searches than a month can hold.
inline constexpr uint32_t kScanLogReadMax = 16u << 20;

struct HistoryListRow {
  uint32_t scanId = 0;
  bool newDevices = false;  // only such a search has a context menu
  int iconId = 0;
  std::array<std::u16string, kHistoryColumnCount> texts;
};

// The rows of a log's bytes: its whole 88-byte records, newest first, those whose start lies
// after the end of `day` left out.
std::vector<HistoryListRow> HistoryListRows(std::span<const uint8_t> log, const StampRecordW& day);

// The path of the search log or the search report of the month of `year` and `month` in
// `logFolder`.
std::u16string ScanFilePath(const std::u16string& logFolder, int year, int month,
                            const char* suffix);

// The rows of the log of the month of `day`. A missing log, or one shorter than a record, gives
// none.
std::vector<HistoryListRow> HistoryListLoad(const std::u16string& logFolder,
                                            const StampRecordW& day);

}  // namespace kestrin
