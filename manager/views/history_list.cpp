#include "manager/views/history_list.h"

#include <cstring>
#include <string_view>

#include "common/scan_log_record.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "common/win_format.h"
#include "manager/views/file_bytes.h"
#include "manager/views/list_texts.h"
#include "manager/views/switch_list.h"
#include "manager/views/view_sorts.h"

namespace kestrin {
namespace {

// "%.4s/%.2s/%.2s %.2s:%.2s:%.2s" of a 14-character stamp.
std::u16string StampText(const char (&stamp)[14]) {
  const std::string_view s(stamp, sizeof stamp);
  return FormatWindows(u"%s/%s/%s %s:%s:%s", s.substr(0, 4), s.substr(4, 2), s.substr(6, 2),
                       s.substr(8, 2), s.substr(10, 2), s.substr(12, 2));
}

HistoryListRow RowOf(const ScanLogRecord& record) {
  HistoryListRow row;
  row.scanId = record.startedAt;
  row.newDevices = record.newDevicesFound == '1';
  row.iconId = row.newDevices ? kIconNewDevices : kIconNoNewDevices;
  auto& texts = row.texts;
  texts[kHistoryColumnScanId] = HexIdText(record.startedAt);
  texts[kHistoryColumnMode] = record.mode == kScanLogTimer ? u"自動検索" : u"手動検索";
  texts[kHistoryColumnStart] = StampText(record.startText);
  texts[kHistoryColumnEnd] = StampText(record.endText);
  texts[kHistoryColumnEnding] = record.ending == kScanLogNormal      ? u"正常終了"
                                : record.ending == kScanLogCancelled ? u"中断終了"
                                                                     : u"異常終了";
  texts[kHistoryColumnDuration] =
      FormatWindows(u"%d.%d", record.durationMs / 1000, record.durationMs % 1000 / 100);
  texts[kHistoryColumnHubs] = ListText(std::string_view(record.counts, 4));
  texts[kHistoryColumnAnswered] = ListText(std::string_view(record.counts + 4, 4));
  return row;
}

}  // namespace

std::vector<HistoryListRow> HistoryListRows(std::span<const uint8_t> log, const StampRecordW& day) {
  std::vector<ScanLogRecord> records(log.size() / sizeof(ScanLogRecord));
  if (!records.empty()) std::memcpy(records.data(), log.data(), records.size() * sizeof records[0]);
  SortScanLogRecords(records);

  // The stamps compare as texts: a search belongs to the view when it started before the end of
  // the chosen day.
  char limit[15] = {};
  const std::u16string limitText =
      FormatWindows(u"%04d%02d%02d235959", day.year, day.month, day.day);
  for (size_t i = 0; i < sizeof limit - 1 && i < limitText.size(); ++i) {
    limit[i] = static_cast<char>(limitText[i]);
  }
  std::vector<HistoryListRow> rows;
  for (const ScanLogRecord& record : records) {
    if (std::memcmp(record.startText, limit, sizeof record.startText) > 0) continue;
    rows.push_back(RowOf(record));
  }
  return rows;
}

std::u16string ScanFilePath(const std::u16string& logFolder, int year, int month,
                            const char* suffix) {
  return SettingsFilePath(PathArg(logFolder), ScanFileName(ScanYearSlot(year), month, suffix));
}

std::vector<HistoryListRow> HistoryListLoad(const std::u16string& logFolder,
                                            const StampRecordW& day) {
  std::vector<uint8_t> bytes;
  if (ViewFileRead(ScanFilePath(logFolder, day.year, day.month, kScanLogSuffix), kScanLogReadMax,
                   bytes) != 0) {
    return {};
  }
  return HistoryListRows(bytes, day);
}

}  // namespace kestrin
