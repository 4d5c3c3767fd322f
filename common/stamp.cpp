#include "common/stamp.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "common/number_text.h"

namespace kestrin {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// A moment on the civil calendar, wide enough that no arithmetic on it can overflow.
struct Civil {
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar. Any month and day
// give a defined number, so that fields of an invalid stamp cannot cause harm.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The date `days` after 1970-01-01.
void CivilFromDays(int64_t days, Civil& c) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  c.day = dayOfYear - (153 * mp + 2) / 5 + 1;
  c.month = mp < 10 ? mp + 3 : mp - 9;
  c.year = yearOfEra + era * 400 + (c.month <= 2 ? 1 : 0);
}

// 0 = Sunday .. 6 = Saturday; 1970-01-01 was a Thursday.
uint16_t DayOfWeek(int64_t year, int64_t month, int64_t day) {
  const int64_t w = (DaysFromCivil(year, month, day) + 4) % 7;
  return static_cast<uint16_t>(w < 0 ? w + 7 : w);
}

// Seconds from 1970-01-01 00:00:00 to the moment (valid fields).
int64_t SecondsSince1970(const Civil& c) {
  return DaysFromCivil(c.year, c.month, c.day) * kSecondsPerDay + c.hour * 3600 + c.minute * 60 +
         c.second;
}

void CivilFromSeconds1970(int64_t seconds, Civil& c) {
  const int64_t days = seconds / kSecondsPerDay;  // callers pass seconds >= 0
  int64_t rest = seconds % kSecondsPerDay;
  CivilFromDays(days, c);
  c.hour = rest / 3600;
  rest %= 3600;
  c.minute = rest / 60;
  c.second = rest % 60;
}

// The first 14 characters of a stamp text (fewer when a NUL comes first), terminated.
using StampDigits = char[kStampTextChars + 1];

void CopyDigits(const char* text, StampDigits& out) {
  std::memset(out, 0, sizeof out);
  for (size_t i = 0; i < kStampTextChars && text[i] != '\0'; ++i) out[i] = text[i];
}

// A UTF-16 stamp text in 8 bits: ASCII stays, every other character becomes '?' (no digit).
void CopyDigits(const char16_t* text, StampDigits& out) {
  std::memset(out, 0, sizeof out);
  for (size_t i = 0; i < kStampTextChars && text[i] != u'\0'; ++i) {
    out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  }
}

// Reads each field from its own terminated piece, so that a sign or a short text never lets one
// field reach into the next.
Civil ParseDigits(const StampDigits& digits) {
  static constexpr struct {
    size_t offset, width;
  } kFields[] = {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}};
  int64_t values[6];
  for (size_t i = 0; i < 6; ++i) {
    char piece[5] = {};
    std::memcpy(piece, digits + kFields[i].offset, kFields[i].width);
    values[i] = ParseDecimalA(piece, static_cast<int>(kFields[i].width));
  }
  return Civil{values[0], values[1], values[2], values[3], values[4], values[5]};
}

template <typename Record>
Civil CivilFromRecord(const Record& r) {
  return Civil{r.year, r.month, r.day, r.hour, r.minute, r.second};
}

// Writes the 14 text characters from the fields, without a terminator: the year field follows.
template <typename Record>
void WriteText(Record& r) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04u%02u%02u%02u%02u%02u", unsigned{r.year},
                unsigned{r.month}, unsigned{r.day}, unsigned{r.hour}, unsigned{r.minute},
                unsigned{r.second});
  for (size_t i = 0; i < kStampTextChars; ++i) {
    r.text[i] = static_cast<std::remove_reference_t<decltype(r.text[0])>>(buffer[i]);
  }
}

template <typename Record>
void SetFields(Record& r, const Civil& c) {
  r.year = static_cast<uint16_t>(c.year);
  r.month = static_cast<uint16_t>(c.month);
  r.day = static_cast<uint16_t>(c.day);
  r.hour = static_cast<uint16_t>(c.hour);
  r.minute = static_cast<uint16_t>(c.minute);
  r.second = static_cast<uint16_t>(c.second);
}

template <typename Record>
void Renew(Record& r) {
  WriteText(r);
  r.dayOfWeek = DayOfWeek(r.year, r.month, r.day);
}

int Validate(const Civil& c) {
  if (c.year < kStampMinYear || c.year > kStampMaxYear) return kLibStampYear;
  if (c.month < 1 || c.month > 12) return kLibStampMonth;
  if (c.day < 1 || c.day > DaysInMonth(static_cast<int>(c.year), static_cast<int>(c.month))) {
    return kLibStampDay;
  }
  if (c.hour < 0 || c.hour > 23) return kLibStampHour;
  if (c.minute < 0 || c.minute > 59) return kLibStampMinute;
  if (c.second < 0 || c.second > 59) return kLibStampSecond;
  return kLibSuccess;
}

uint32_t ToSeconds(const Civil& c, int baseYear) {
  if (c.month < 1 || c.month > 12) return 0;
  const int64_t base = baseYear < kStampMinYear ? kStampMinYear : baseYear;
  int64_t days = 0;
  if (c.year > base) days += DaysFromCivil(c.year, 1, 1) - DaysFromCivil(base, 1, 1);
  days += DaysFromCivil(c.year, c.month, 1) - DaysFromCivil(c.year, 1, 1) + c.day - 1;
  const int64_t total = days * kSecondsPerDay + c.hour * 3600 + c.minute * 60 + c.second;
  return static_cast<uint32_t>(total);  // a count past 2^32 wraps, as a u32 count must
}

template <typename Record, typename Char>
int ValidateRecordOrText(const Record* record, const Char* text) {
  if (record != nullptr) return Validate(CivilFromRecord(*record));
  if (text == nullptr) return kLibNullArgument;
  StampDigits digits;
  CopyDigits(text, digits);
  return Validate(ParseDigits(digits));
}

template <typename Char>
uint32_t TextToSeconds(const Char* text, int baseYear) {
  if (text == nullptr) return 0;
  StampDigits digits;
  CopyDigits(text, digits);
  return ToSeconds(ParseDigits(digits), baseYear);
}

Civil LocalNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return Civil{
      local.tm_year + 1900LL, local.tm_mon + 1LL,
      local.tm_mday,          local.tm_hour,
      local.tm_min,           local.tm_sec > 59 ? 59 : local.tm_sec};  // a leap second is :59
}

template <typename Record>
int Now(Record* record) {
  if (record == nullptr) return kLibNullArgument;
  SetFields(*record, LocalNow());
  Renew(*record);
  return kLibSuccess;
}

template <typename Record>
int FromSeconds(Record* record, uint32_t seconds, int baseYear) {
  if (record == nullptr) return kLibNullArgument;
  if (baseYear < kStampMinYear || baseYear > kStampMaxYear) return kLibStampYear;
  const int64_t offset =
      (DaysFromCivil(baseYear, 1, 1) - DaysFromCivil(1970, 1, 1)) * kSecondsPerDay;
  Civil c;
  CivilFromSeconds1970(offset + seconds, c);
  SetFields(*record, c);
  Renew(*record);
  return kLibSuccess;
}

template <typename Char>
int Format(const Civil& c, Char* out, int mode) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer,
                mode == kStampFormatDisplay ? "%04lld/%02lld/%02lld %02lld:%02lld:%02lld"
                                            : "%04lld%02lld%02lld%02lld%02lld%02lld",
                static_cast<long long>(c.year), static_cast<long long>(c.month),
                static_cast<long long>(c.day), static_cast<long long>(c.hour),
                static_cast<long long>(c.minute), static_cast<long long>(c.second));
  // Fields out of their ranges could give more digits than the buffer promised to hold.
  size_t i = 0;
  for (; i + 1 < kStampFormatChars && buffer[i] != '\0'; ++i) out[i] = static_cast<Char>(buffer[i]);
  out[i] = Char{0};
  return kLibSuccess;
}

}  // namespace

int IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int StampNowA(StampRecordA* record) { return Now(record); }
int StampNowW(StampRecordW* record) { return Now(record); }

uint32_t StampNowSeconds() { return ToSeconds(LocalNow(), kStampBaseYear); }

int StampValidateA(const StampRecordA* record, const char* text) {
  return ValidateRecordOrText(record, text);
}

int StampValidateW(const StampRecordW* record, const char16_t* text) {
  return ValidateRecordOrText(record, text);
}

uint32_t StampToSecondsA(const char* text, int baseYear) { return TextToSeconds(text, baseYear); }

uint32_t StampToSecondsW(const char16_t* text, int baseYear) {
  return TextToSeconds(text, baseYear);
}

int SecondsToStampA(StampRecordA* record, uint32_t seconds, int baseYear) {
  return FromSeconds(record, seconds, baseYear);
}

int SecondsToStampW(StampRecordW* record, uint32_t seconds, int baseYear) {
  return FromSeconds(record, seconds, baseYear);
}

int StampNormalizeW(int mode, StampRecordW* record) {
  if (mode != kStampFieldsFromText && mode != kStampTextFromFields) return kLibBadArgument;
  if (record == nullptr) return kLibNullArgument;
  if (mode == kStampFieldsFromText) {
    StampDigits digits;
    CopyDigits(record->text, digits);
    SetFields(*record, ParseDigits(digits));
  } else {
    WriteText(*record);
  }
  record->dayOfWeek = DayOfWeek(record->year, record->month, record->day);
  return kLibSuccess;
}

int StampFormatA(const StampRecordA* record, char* out, int mode) {
  if (mode != kStampFormatDisplay && mode != kStampFormatDigits) return kLibBadArgument;
  if (out == nullptr) return kLibNullArgument;
  return Format(record != nullptr ? CivilFromRecord(*record) : LocalNow(), out, mode);
}

int StampFormatW(const StampRecordW* record, char16_t* out, int mode) {
  if (mode != kStampFormatDisplay && mode != kStampFormatDigits) return kLibBadArgument;
  if (out == nullptr) return kLibNullArgument;
  return Format(record != nullptr ? CivilFromRecord(*record) : LocalNow(), out, mode);
}

int StampAddW(int unit, int32_t amount, StampRecordW* record) {
  if (unit < kStampSeconds || unit > kStampYears) return kLibBadArgument;
  if (record == nullptr) return kLibNullArgument;
  if (const int invalid = StampValidateW(record, nullptr); invalid != kLibSuccess) return invalid;

  Civil c = CivilFromRecord(*record);
  if (unit <= kStampDays) {
    static constexpr int64_t kUnitSeconds[] = {1, 60, 3600, kSecondsPerDay};
    const int64_t total = SecondsSince1970(c) + int64_t{amount} * kUnitSeconds[unit - 1];
    if (total < 0) return kLibStampYear;
    CivilFromSeconds1970(total, c);
  } else {
    if (unit == kStampMonths) {
      const int64_t months = c.year * 12 + (c.month - 1) + amount;
      if (months < 0) return kLibStampYear;
      c.year = months / 12;
      c.month = months % 12 + 1;
    } else {
      c.year += amount;
    }
    if (c.year < kStampMinYear || c.year > kStampMaxYear) return kLibStampYear;
    const int64_t last = DaysInMonth(static_cast<int>(c.year), static_cast<int>(c.month));
    if (c.day > last) c.day = last;
  }
  if (c.year < kStampMinYear || c.year > kStampMaxYear) return kLibStampYear;

  SetFields(*record, c);
  Renew(*record);
  return kLibSuccess;
}

}  // namespace kestrin
