#pragma once
// The rows of the info pane's hub history: every search of the date bar's month up to the end of
// the chosen day in which the selected hub took part, from the month's search report, newest
// first. A cancelled search is listed with its head alone (it holds no hub entries).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/scan_report_record.h"
#include "common/stamp.h"

namespace kestrin {

enum HubHistoryColumn : int {
  kHubHistoryColumnScanId,
  kHubHistoryColumnEnding,
  kHubHistoryColumnMode,
  kHubHistoryColumnStart,
  kHubHistoryColumnEnd,
  kHubHistoryColumnState,
  kHubHistoryColumnLinked,
  kHubHistoryColumnConfirmed,
  kHubHistoryColumnCount,
};

// One search of the hub: the report's head fields, then the hub's entry (zero for a cancelled
// search). Sorted newest first by its first field.
#pragma pack(push, 1)
struct SwitchHistoryRow {
  uint32_t scanId;
  uint16_t hubCount;
  uint16_t answeredCount;
  uint32_t start;  // seconds since 2000
  uint32_t end;
  uint8_t cancelled;
  uint8_t manual;
  uint8_t failedPhases;  // the report's: a phase could not run
  uint8_t spare[5];
  ScanReportHubEntry hub;
};
#pragma pack(pop)
static_assert(sizeof(SwitchHistoryRow) == 48);

// The searches of the hub `switchId` in a report's records, up to `limit` (seconds since 2000),
// newest first.
std::vector<SwitchHistoryRow> SwitchHistoryCollect(std::span<const uint8_t> report,
                                                   uint16_t switchId, uint32_t limit);

// The state of a hub in a search: "検索未実施", "稼働確認" or "応答無し".
const char16_t* HubStateText(uint8_t state);
// A count of devices, "-----" above 65,534 (the mark of a hub that did not answer).
std::u16string DeviceCountText(uint16_t count);

// The texts of a row.
std::array<std::u16string, kHubHistoryColumnCount> SwitchHistoryTexts(const SwitchHistoryRow& row);

// The end of the day as seconds since 2000 ("%04d%02d%02d235959").
uint32_t DayEndSeconds(const StampRecordW& day);

// The rows of the report of the month of `day` for the hub. A missing report gives none.
std::vector<SwitchHistoryRow> SwitchHistoryLoad(const std::u16string& logFolder,
                                                const StampRecordW& day, uint16_t switchId);

}  // namespace kestrin
