#pragma once
// The latest counters of printers and the latest values of UPSes, with their daily-marked
// histories, in the Devs folder, each file named by the device's MAC text and a suffix:
//   "<MAC>.prn.now" / "<MAC>.ups.now"             the latest values (PrinterCounters, UpsValues),
//   "<MAC>.prn_time.file" / "<MAC>.ups_time.file"  the local time of the first update of the day,
//   "<MAC>.prn.hist.%d" / "<MAC>.ups.hist.%d"      the history of the year whose number mod 2 is
//   %d.
// Little-endian; times in the history are seconds since 2000-01-01 local time.

#include <cstddef>
#include <cstdint>

namespace kestrin {

inline constexpr char kPrinterNowSuffix[] = ".prn.now";
inline constexpr char kPrinterDaySuffix[] = ".prn_time.file";
inline constexpr char kPrinterHistorySuffix[] = ".prn.hist.";  // followed by "0" or "1"
inline constexpr char kUpsNowSuffix[] = ".ups.now";
inline constexpr char kUpsDaySuffix[] = ".ups_time.file";
inline constexpr char kUpsHistorySuffix[] = ".ups.hist.";  // followed by "0" or "1"

// The day file: 14 digits YYYYMMDDhhmmss and CR LF. A missing file reads as this stamp.
inline constexpr uint32_t kDayFileBytes = 16;
inline constexpr char kDayFileMissingStamp[] = "20100101000000";

// The first word of a history record that opens a new day.
inline constexpr uint32_t kHistoryDayMark = 0xFFFFFF8Au;
// A history record: 20 bytes, or 24 with the day mark in front.
inline constexpr uint32_t kHistoryRecordBytes = 20;
inline constexpr uint32_t kHistoryMarkedRecordBytes = 24;

// "Before" values of a device that had no earlier file.
inline constexpr uint32_t kNoPreviousCount = 0xFFFFFFFFu;
inline constexpr uint16_t kNoPreviousValue = 0xFFFF;

#pragma pack(push, 1)
struct PrinterCounters {
  uint32_t previousLifeCount;     // kNoPreviousCount when there was no earlier file
  uint32_t lifeCount;             // marker life count
  uint32_t previousPowerOnCount;  // kNoPreviousCount when there was no earlier file
  uint32_t powerOnCount;          // marker power-on count
  uint8_t filler[16];             // 0xFF
};

struct UpsValues {
  uint16_t previousValue1;  // kNoPreviousValue when there was no earlier file
  uint16_t value1;          // the UPS's first status byte
  uint16_t previousValue2;  // kNoPreviousValue when there was no earlier file
  uint16_t value2;          // its second status byte
  uint8_t filler[24];       // 0xFF
};

// One history record without the day mark; a UPS record holds its two values in the low and
// high half of `first` and zero in `second`.
struct CounterHistoryRecord {
  uint32_t time;    // seconds since 2000
  uint32_t first;   // printer: life count; UPS: value 1 | value 2 << 16
  uint32_t second;  // printer: power-on count; UPS: 0
  uint32_t zero[2];
};
#pragma pack(pop)
static_assert(sizeof(PrinterCounters) == 32);
static_assert(offsetof(PrinterCounters, powerOnCount) == 12);
static_assert(offsetof(PrinterCounters, filler) == 16);
static_assert(sizeof(UpsValues) == 32);
static_assert(offsetof(UpsValues, value2) == 6);
static_assert(offsetof(UpsValues, filler) == 8);
static_assert(sizeof(CounterHistoryRecord) == kHistoryRecordBytes);

}  // namespace kestrin
