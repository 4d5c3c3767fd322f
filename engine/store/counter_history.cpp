#include "engine/store/counter_history.h"

#include <cstring>
#include <string>

#include "common/counter_history_records.h"
#include "common/file_query.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "engine/core/data_writes.h"
#include "engine/store/device_fields.h"

namespace kestrin {
namespace {

struct CounterFiles {
  const char* nowSuffix;
  const char* daySuffix;
  const char* historySuffix;
};
constexpr CounterFiles kPrinterFiles = {kPrinterNowSuffix, kPrinterDaySuffix,
                                        kPrinterHistorySuffix};
constexpr CounterFiles kUpsFiles = {kUpsNowSuffix, kUpsDaySuffix, kUpsHistorySuffix};

// The day file's 14 digits, or the stand-in for a missing or unreadable one.
std::string DayStamp(const std::u16string& path) {
  char day[kDayFileBytes] = {};
  uint32_t error = 0;
  if (RecordFileRead(PathArg(path), sizeof day, 1, day, sizeof day, &error) != 0) {
    return kDayFileMissingStamp;
  }
  return std::string(day, kStampTextChars);
}

// Decides the history record's form from the day file, renewing it (and deleting this year's
// history of two years ago) at the first update of a day. Returns true for a day-marked record.
bool OpensNewDay(const uint8_t* mac, const CounterFiles& files, const StampRecordA& now,
                 const std::u16string& historyPath) {
  const std::u16string dayPath = DeviceFilePath(mac, files.daySuffix);
  const std::string last = DayStamp(dayPath);
  const std::string_view today(now.text, kStampTextChars);
  if (last.compare(0, 8, today.substr(0, 8)) == 0) return false;
  // The first update of a year empties the year's file, which holds the year before last; one
  // written this year (by a clock since set back or corrected) holds this year and stays.
  if (last.compare(0, 4, today.substr(0, 4)) != 0 &&
      FileWrittenBeforeMonth(PathArg(historyPath), now.year, 1)) {
    SettingsFileDelete(PathArg(historyPath));
  }
  char day[kDayFileBytes];
  std::memcpy(day, now.text, kStampTextChars);
  day[14] = '\r';
  day[15] = '\n';
  uint32_t error = 0;
  DataWriteChecked(RecordFileWrite(PathArg(dayPath), sizeof day, kRecordReplace, day, &error),
                   error, dayPath);
  return true;
}

// Appends the history record, with the day mark in front when it opens a day.
int AppendHistory(const std::u16string& path, const CounterHistoryRecord& record, bool marked) {
  uint8_t bytes[kHistoryMarkedRecordBytes];
  uint32_t length = 0;
  if (marked) {
    std::memcpy(bytes, &kHistoryDayMark, sizeof kHistoryDayMark);
    length = sizeof kHistoryDayMark;
  }
  std::memcpy(bytes + length, &record, sizeof record);
  length += sizeof record;
  uint32_t error = 0;
  const int written = RecordFileWrite(PathArg(path), length, kRecordAppendBytes, bytes, &error);
  DataWriteChecked(written, error, path);
  return written;
}

std::u16string HistoryPath(const uint8_t* mac, const CounterFiles& files, const StampRecordA& now) {
  return DeviceFilePath(mac, std::string(files.historySuffix) + std::to_string(now.year % 2));
}

uint32_t NowSeconds(const StampRecordA& now) { return StampToSecondsA(now.text, kStampBaseYear); }

}  // namespace

int PrinterHistoryUpdateAt(const DeviceEntry& device, const StampRecordA& now) {
  if (DeviceFilePath(device.mac, "").empty()) return kLibOpenPathLength;
  PrinterCounters counters;
  std::memset(&counters, 0xFF, sizeof counters);
  std::memcpy(&counters.lifeCount, device.valueBlock, 4);
  std::memcpy(&counters.powerOnCount, device.valueBlock + 4, 4);

  const std::u16string historyPath = HistoryPath(device.mac, kPrinterFiles, now);
  const bool marked = OpensNewDay(device.mac, kPrinterFiles, now, historyPath);

  const std::u16string nowPath = DeviceFilePath(device.mac, kPrinterNowSuffix);
  PrinterCounters before{};
  uint32_t error = 0;
  if (RecordFileRead(PathArg(nowPath), sizeof before, 1, &before, sizeof before, &error) == 0) {
    counters.previousLifeCount = before.lifeCount;
    counters.previousPowerOnCount = before.powerOnCount;
  }
  DataWriteChecked(
      RecordFileWrite(PathArg(nowPath), sizeof counters, kRecordReplace, &counters, &error), error,
      nowPath);

  const CounterHistoryRecord record{
      NowSeconds(now), counters.lifeCount, counters.powerOnCount, {0, 0}};
  return AppendHistory(historyPath, record, marked);
}

int UpsHistoryUpdateAt(const DeviceEntry& device, const StampRecordA& now) {
  if (DeviceFilePath(device.mac, "").empty()) return kLibOpenPathLength;
  UpsValues values;
  std::memset(&values, 0xFF, sizeof values);
  values.value1 = device.valueBlock[0];
  values.value2 = device.valueBlock[1];

  const std::u16string historyPath = HistoryPath(device.mac, kUpsFiles, now);
  const bool marked = OpensNewDay(device.mac, kUpsFiles, now, historyPath);

  const std::u16string nowPath = DeviceFilePath(device.mac, kUpsNowSuffix);
  UpsValues before{};
  uint32_t error = 0;
  if (RecordFileRead(PathArg(nowPath), sizeof before, 1, &before, sizeof before, &error) == 0) {
    values.previousValue1 = before.value1;
    values.previousValue2 = before.value2;
  }
  DataWriteChecked(
      RecordFileWrite(PathArg(nowPath), sizeof values, kRecordReplace, &values, &error), error,
      nowPath);

  const CounterHistoryRecord record{
      NowSeconds(now),
      static_cast<uint32_t>(values.value1) | (uint32_t{values.value2} << 16),
      0,
      {0, 0}};
  return AppendHistory(historyPath, record, marked);
}

int PrinterHistoryUpdate(const DeviceEntry& device) {
  StampRecordA now{};
  StampNowA(&now);
  return PrinterHistoryUpdateAt(device, now);
}

int UpsHistoryUpdate(const DeviceEntry& device) {
  StampRecordA now{};
  StampNowA(&now);
  return UpsHistoryUpdateAt(device, now);
}

}  // namespace kestrin
