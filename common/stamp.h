#pragma once
// Date-time stamps. Every moment is kept either as a 14-digit text stamp YYYYMMDDhhmmss with its
// numeric fields beside it (StampRecordA, StampRecordW) or as an unsigned 32-bit count of seconds
// since 00:00:00 on 1 January of a base year, always 2000 in stored records.
//
// Second counts follow the local civil calendar with every day 86,400 seconds long: no time zone
// and no daylight-saving shift enters, so a count means the same wall-clock moment wherever and
// whenever it is read back. The only call to the system is reading the local time for "now".
//
// Functions return 0 or a negative LibErrorCode unless stated.

#include <cstddef>
#include <cstdint>

#include "common/lib_error.h"

namespace kestrin {

// The base year of every stored second count.
inline constexpr int kStampBaseYear = 2000;
// Base years below this are taken as it; SecondsToStamp refuses base years outside the range.
inline constexpr int kStampMinYear = 1970;
inline constexpr int kStampMaxYear = 2100;

inline constexpr size_t kStampTextChars = 14;
// Characters a StampFormat buffer holds: the display form's 19 and its terminator.
inline constexpr size_t kStampFormatChars = 20;

// StampFormat modes.
inline constexpr int kStampFormatDisplay = 1;  // "%04d/%02d/%02d %02d:%02d:%02d"
inline constexpr int kStampFormatDigits = 2;   // "%04d%02d%02d%02d%02d%02d"

// StampNormalizeW modes.
inline constexpr int kStampFieldsFromText = 1;
inline constexpr int kStampTextFromFields = 2;

// StampAddW units.
enum StampUnit : int {
  kStampSeconds = 1,
  kStampMinutes = 2,
  kStampHours = 3,
  kStampDays = 4,
  kStampMonths = 5,
  kStampYears = 6,
};

#pragma pack(push, 1)
// A stamp in 8-bit form. The text has no terminator: the year field follows its last digit.
struct StampRecordA {
  char text[14];  // YYYYMMDDhhmmss, ASCII digits
  uint16_t year;
  uint16_t month;      // 1..12
  uint16_t day;        // 1..31
  uint16_t hour;       // 0..23
  uint16_t minute;     // 0..59
  uint16_t second;     // 0..59
  uint16_t dayOfWeek;  // 0 = Sunday .. 6 = Saturday
};

// The same stamp with the text as UTF-16 characters.
struct StampRecordW {
  char16_t text[14];
  uint16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t dayOfWeek;
};
#pragma pack(pop)

static_assert(sizeof(StampRecordA) == 28);
static_assert(offsetof(StampRecordA, year) == 14);
static_assert(offsetof(StampRecordA, month) == 16);
static_assert(offsetof(StampRecordA, day) == 18);
static_assert(offsetof(StampRecordA, hour) == 20);
static_assert(offsetof(StampRecordA, minute) == 22);
static_assert(offsetof(StampRecordA, second) == 24);
static_assert(offsetof(StampRecordA, dayOfWeek) == 26);

static_assert(sizeof(StampRecordW) == 42);
static_assert(offsetof(StampRecordW, year) == 28);
static_assert(offsetof(StampRecordW, month) == 30);
static_assert(offsetof(StampRecordW, day) == 32);
static_assert(offsetof(StampRecordW, hour) == 34);
static_assert(offsetof(StampRecordW, minute) == 36);
static_assert(offsetof(StampRecordW, second) == 38);
static_assert(offsetof(StampRecordW, dayOfWeek) == 40);

// 1 for a leap year (divisible by 4 and not by 100, or by 400), else 0.
int IsLeapYear(int year);
// Days of the month (1..12) in that year; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// Fill text and fields from the local time (milliseconds dropped). -9 for a null record.
int StampNowA(StampRecordA* record);
int StampNowW(StampRecordW* record);

// The local time now as seconds since 2000-01-01 00:00:00 (StampNowA, then StampToSecondsA with
// the base year 2000).
uint32_t StampNowSeconds();

// Validate the record's fields or, when the record is null, the first 14 characters of the text
// (a shorter text leaves the missing fields 0). In this order: year 1970..2100 else -14, month
// else -15, day else -16, hour else -17, minute else -18, second else -19. Both null: -9.
int StampValidateA(const StampRecordA* record, const char* text);
int StampValidateW(const StampRecordW* record, const char16_t* text);

// Seconds from 00:00:00 on 1 January of baseYear (at least 1970) to the stamp in the first 14
// characters of text. A stamp before the base year gives only its offset within its own year.
// 0 for a null text or a month outside 1..12.
uint32_t StampToSecondsA(const char* text, int baseYear);
uint32_t StampToSecondsW(const char16_t* text, int baseYear);

// Fill text, fields and day of the week for the moment `seconds` after the start of baseYear.
// -9 null record, -14 base year outside 1970..2100.
int SecondsToStampA(StampRecordA* record, uint32_t seconds, int baseYear);
int SecondsToStampW(StampRecordW* record, uint32_t seconds, int baseYear);

// Mode 1 sets the fields from the text, mode 2 rewrites the text from the fields; then the day of
// the week is recomputed. -8 other mode, -9 null record.
int StampNormalizeW(int mode, StampRecordW* record);

// Write the record's fields, or the local time now when the record is null, in the display form
// (mode 1) or the digit form (mode 2), terminated; out holds kStampFormatChars characters and
// never receives more. -8 other mode (tested first), -9 null out.
int StampFormatA(const StampRecordA* record, char* out, int mode);
int StampFormatW(const StampRecordW* record, char16_t* out, int mode);

// Add a signed amount of a StampUnit to a valid stamp, then renew its text and day of the week.
// Months and years keep the day, cut to the last day of the new month. -8 unit outside 1..6, -9
// null record, the StampValidateW code of an invalid record, -14 when the result would fall
// outside the years 1970..2100 (the record is then left unchanged).
int StampAddW(int unit, int32_t amount, StampRecordW* record);

}  // namespace kestrin
