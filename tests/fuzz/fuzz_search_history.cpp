// The manager reads the engine's monthly search log and search report, which any member of the
// group can write. Whatever they hold, the history list, the hub history, the scan detail and the
// alert detail of the records read stay within their records and give bounded texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "manager/views/alert_detail.h"
#include "manager/views/history_list.h"
#include "manager/views/hub_history.h"
#include "manager/views/scan_detail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  kestrin::StampRecordW day{};
  day.year = 2026;
  day.month = 12;
  day.day = 31;
  for (const kestrin::HistoryListRow& row : kestrin::HistoryListRows(bytes, day)) {
    for (const std::u16string& text : row.texts) {
      if (text.size() > 64) ::abort();
    }
  }
  const uint16_t hub = size > 1 ? static_cast<uint16_t>(data[0] | data[1] << 8) : 0;
  for (const kestrin::SwitchHistoryRow& row :
       kestrin::SwitchHistoryCollect(bytes, hub, 0xFFFFFFFFu)) {
    if (row.cancelled == 0 && row.hub.switchNumber != hub) ::abort();
  }
  std::vector<kestrin::ScanReportHubEntry> hubs;
  const uint32_t scanId = size > 3 ? data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24 : 0;
  if (kestrin::ScanDetailFind(bytes, scanId, hubs) && hubs.size() > 100) ::abort();

  // The same bytes as an alert list: its detail lines.
  kestrin::AlertTable table;
  kestrin::AlertTableParse(bytes, table);
  const kestrin::ControlRecord settings{};
  for (const kestrin::AlertTableRow& record : table.rows) {
    if (kestrin::AlertDetailRows(record, settings).size() != kestrin::kAlertDetailRows) ::abort();
  }
  return 0;
}
