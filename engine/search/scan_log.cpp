#include "engine/search/scan_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "engine/core/data_writes.h"

namespace kestrin {

ScanFilePaths ScanFilePathsFor(const std::u16string& logFolder, const StampRecordA& start) {
  const int slot = ScanYearSlot(start.year);
  if (logFolder.empty() || slot == 0) return {};
  const PathArg folder(logFolder);
  return {SettingsFilePath(folder, ScanFileName(slot, start.month, kScanLogSuffix)),
          SettingsFilePath(folder, ScanFileName(slot, start.month, kScanReportSuffix))};
}

ScanLogRecord ScanLogStartRecord(const StampRecordA& start, uint32_t startSeconds, bool manual) {
  ScanLogRecord line;
  std::memset(&line, ' ', sizeof line);
  line.startedAt = startSeconds;
  line.durationMs = 0;
  std::memcpy(line.startText, start.text, sizeof line.startText);
  line.mode = manual ? kScanLogManual : kScanLogTimer;
  line.dash = '-';
  line.newDevicesFound = '0';
  std::memset(line.phaseMs, 0, sizeof line.phaseMs);
  line.hubAlertSummary = 0;
  line.zero59 = 0;
  line.zero60 = 0;
  line.zero62 = 0;
  line.durationSeconds = 0;
  line.lineEnd[0] = '\r';
  line.lineEnd[1] = '\n';
  return line;
}

void ScanLogEndFill(ScanLogRecord& line, const StampRecordA& end, bool cancelled,
                    uint32_t newDevices, const uint32_t (&counts)[5]) {
  std::memcpy(line.endText, end.text, sizeof line.endText);
  line.ending = cancelled ? kScanLogCancelled : kScanLogNormal;
  if (newDevices > 0) line.newDevicesFound = '1';
  // Each count keeps its four places: none of them can pass 9,999 in a real table.
  char text[sizeof line.counts + 1];
  std::snprintf(text, sizeof text, "%04u%04u%04u%04u%04u", std::min(counts[0], 9999u),
                std::min(counts[1], 9999u), std::min(counts[2], 9999u), std::min(counts[3], 9999u),
                std::min(counts[4], 9999u));
  std::memcpy(line.counts, text, sizeof line.counts);
  line.lineEnd[0] = '\r';
}

int ScanLogAppend(const std::u16string& path, const ScanLogRecord& line) {
  if (path.empty()) return 0;
  uint32_t error = 0;
  const int record = RecordFileWrite(PathArg(path), sizeof line, kRecordAppend, &line, &error);
  DataWriteChecked(record, error, path, StoredFile::kSearchLog);
  return record > 0 ? record : 0;
}

void ScanLogRewrite(const std::u16string& path, int recordNumber, const ScanLogRecord& line) {
  if (path.empty() || recordNumber <= 0) return;
  uint32_t error = 0;
  DataWriteChecked(RecordFileWrite(PathArg(path), sizeof line, recordNumber, &line, &error), error,
                   path, StoredFile::kSearchLog);
}

ScanLogLine LastScanLogLine;

void ScanLogLateFailureMark(ScanLogLine& last) {
  if (last.record <= 0 || last.line.ending != kScanLogNormal) return;
  last.line.ending = kScanLogPhaseFailed;
  ScanLogRewrite(last.path, last.record, last.line);
}

void ScanNowWrite(const std::u16string& logFolder, const StampRecordA& start) {
  if (logFolder.empty()) return;
  // A stamp's fields are in range; the wider buffer only keeps the compiler sure of it.
  char display[64] = {};
  std::snprintf(display, sizeof display, "%04u/%02u/%02u %02u:%02u:%02u", start.year, start.month,
                start.day, start.hour, start.minute, start.second);
  char text[kScanNowBytes] = {};
  std::memcpy(text, display, sizeof text - 1);
  uint32_t error = 0;
  const std::u16string path = SettingsFilePath(PathArg(logFolder), kScanNowFileName);
  DataWriteChecked(RecordFileWrite(PathArg(path), sizeof text, kRecordReplace, text, &error), error,
                   path);
}

}  // namespace kestrin
