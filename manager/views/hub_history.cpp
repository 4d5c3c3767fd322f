#include "manager/views/hub_history.h"

#include <cstring>

#include "common/stored_data.h"
#include "common/win_format.h"
#include "manager/views/history_list.h"
#include "manager/views/list_texts.h"
#include "manager/views/scan_report_read.h"
#include "manager/views/view_sorts.h"

namespace kestrin {
namespace {

// The low seven bits of a hub entry's state.
constexpr uint8_t kHubStateMask = 0x7F;
constexpr uint16_t kMostDevicesShown = 65534;

ScanReportVisit Collector(std::vector<SwitchHistoryRow>& rows, uint16_t switchId, uint32_t limit) {
  return [&rows, switchId, limit](const ScanReportRecordView& record) {
    const ScanReportHead& head = record.head;
    if (head.searchStartCopy == 0 || head.searchStartCopy > limit) return true;
    SwitchHistoryRow row{};
    row.scanId = head.searchStart;
    row.hubCount = head.registeredHubs;
    row.answeredCount = head.answeredHubs;
    row.start = head.searchStartCopy;
    row.end = head.searchEnd;
    row.cancelled = head.cancelled != 0 ? 1 : 0;
    row.manual = head.manual;
    row.failedPhases = head.failedPhases;
    if (row.cancelled == 0) {
      const ScanReportHubEntry* hub = nullptr;
      for (const ScanReportHubEntry& entry : record.hubs) {
        if (entry.switchNumber == switchId) {
          hub = &entry;
          break;
        }
      }
      if (hub == nullptr) return true;
      row.hub = *hub;
    }
    rows.push_back(row);
    return true;
  };
}

}  // namespace

std::vector<SwitchHistoryRow> SwitchHistoryCollect(std::span<const uint8_t> report,
                                                   uint16_t switchId, uint32_t limit) {
  std::vector<SwitchHistoryRow> rows;
  ScanReportParse(report, Collector(rows, switchId, limit));
  SortNewestFirst(std::span<SwitchHistoryRow>(rows));
  return rows;
}

const char16_t* HubStateText(uint8_t state) {
  switch (state & kHubStateMask) {
    case 0:
      return u"検索未実施";
    case 1:
      return u"稼働確認";
    default:
      return u"応答無し";
  }
}

std::u16string DeviceCountText(uint16_t count) {
  return count > kMostDevicesShown ? u"-----" : FormatWindows(u"%d", count);
}

std::array<std::u16string, kHubHistoryColumnCount> SwitchHistoryTexts(const SwitchHistoryRow& row) {
  std::array<std::u16string, kHubHistoryColumnCount> texts;
  texts[kHubHistoryColumnScanId] = HexIdText(row.scanId);
  texts[kHubHistoryColumnEnding] = row.cancelled != 0      ? u"中断終了"
                                   : row.failedPhases != 0 ? u"異常終了"
                                                           : u"正常終了";
  texts[kHubHistoryColumnMode] = row.manual == 0 ? u"自動検索" : u"手動検索";
  texts[kHubHistoryColumnStart] = DisplayTimeText(row.start);
  texts[kHubHistoryColumnEnd] = DisplayTimeText(row.end);
  if (row.cancelled != 0) {
    texts[kHubHistoryColumnState] = u"-----";
    texts[kHubHistoryColumnLinked] = u"-----";
    texts[kHubHistoryColumnConfirmed] = u"-----";
    return texts;
  }
  texts[kHubHistoryColumnState] = HubStateText(row.hub.recognised);
  texts[kHubHistoryColumnLinked] = FormatWindows(u"%d", row.hub.newDevices);
  texts[kHubHistoryColumnConfirmed] = DeviceCountText(row.hub.aliveDevices);
  return texts;
}

uint32_t DayEndSeconds(const StampRecordW& day) {
  const std::u16string text = FormatWindows(u"%04d%02d%02d235959", day.year, day.month, day.day);
  return StampToSecondsW(text.c_str(), kStampBaseYear);
}

std::vector<SwitchHistoryRow> SwitchHistoryLoad(const std::u16string& logFolder,
                                                const StampRecordW& day, uint16_t switchId) {
  std::vector<SwitchHistoryRow> rows;
  ScanReportForEach(ScanFilePath(logFolder, day.year, day.month, kScanReportSuffix),
                    Collector(rows, switchId, DayEndSeconds(day)));
  SortNewestFirst(std::span<SwitchHistoryRow>(rows));
  return rows;
}

}  // namespace kestrin
