#pragma once
// The rows of the info pane's scan detail: the hubs of one search as the month's search report
// holds them (the report of the month of the search's start), named from the settings record or,
// for hubs and groups no longer registered, from the registration histories.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "common/scan_report_record.h"
#include "manager/views/switch_status_table.h"

namespace kestrin {

enum ScanDetailColumn : int {
  kScanDetailColumnGroup,
  kScanDetailColumnName,
  kScanDetailColumnState,
  kScanDetailColumnAddress,
  kScanDetailColumnMac,
  kScanDetailColumnVendor,
  kScanDetailColumnModel,
  kScanDetailColumnPorts,
  kScanDetailColumnLinked,
  kScanDetailColumnConfirmed,
  kScanDetailColumnCount,
};

// The mark in a row's item of a hub on which the search saw new devices.
inline constexpr uint32_t kScanDetailNewDevices = 0x10000;

struct ScanDetailRow {
  uint32_t item = 0;  // the switch number, with kScanDetailNewDevices when it saw new devices
  int iconId = 0;
  std::array<std::u16string, kScanDetailColumnCount> texts;
};

// Where the names come from.
struct ScanDetailSources {
  const ControlRecord& record;
  const SwitchStatusTable& switches;
  std::u16string projectFolder;  // the registration histories
  std::u16string installFolder;  // the OUI list
};

// The hub entries of the search `scanId` in a report's records. False when the report holds no
// such search or it was cancelled.
bool ScanDetailFind(std::span<const uint8_t> report, uint32_t scanId,
                    std::vector<ScanReportHubEntry>& hubs);

ScanDetailRow ScanDetailRowOf(const ScanReportHubEntry& hub, const ScanDetailSources& sources);

// The rows of the search `scanId` from the report of its month in `logFolder`.
std::vector<ScanDetailRow> ScanDetailLoad(const std::u16string& logFolder, uint32_t scanId,
                                          const ScanDetailSources& sources);

}  // namespace kestrin
