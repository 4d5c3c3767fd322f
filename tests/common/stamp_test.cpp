#include "common/stamp.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace kestrin {
namespace {

// Stamps and second counts must not depend on the time zone: every test runs under zones with
// different offsets, one of them with daylight-saving time.
class StampTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    hadTz_ = old != nullptr;
    if (hadTz_) oldTz_ = old;
    ::setenv("TZ", GetParam(), 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", oldTz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  bool hadTz_ = false;
  std::string oldTz_;
};

INSTANTIATE_TEST_SUITE_P(Zones, StampTest,
                         ::testing::Values("UTC0", "JST-9", "EST5EDT,M3.2.0,M11.1.0"));

std::string Text(const StampRecordA& r) { return std::string(r.text, kStampTextChars); }
std::u16string Text(const StampRecordW& r) { return std::u16string(r.text, kStampTextChars); }

StampRecordW MakeW(const char16_t* text) {
  StampRecordW r{};
  std::memcpy(r.text, text, sizeof r.text);
  EXPECT_EQ(StampNormalizeW(kStampFieldsFromText, &r), 0);
  return r;
}

// Seconds between two civil moments by the C library's UTC calendar, as an independent oracle.
int64_t OracleSeconds(int y, int mo, int d, int h, int mi, int s, int baseYear) {
  tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  tm b{};
  b.tm_year = baseYear - 1900;
  b.tm_mday = 1;
  return static_cast<int64_t>(::timegm(&t)) - ::timegm(&b);
}

TEST_P(StampTest, SecondsSince2000OfKnownStamps) {
  const struct {
    const char* text;
    uint32_t seconds;
  } cases[] = {
      {"20000101000000", 0},
      {"20000301000000", 5'184'000},  // leap February
      {"20191112103000", 626'869'800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StampToSecondsA(c.text, kStampBaseYear), c.seconds);
    const std::u16string wide(c.text, c.text + kStampTextChars);
    EXPECT_EQ(StampToSecondsW(wide.c_str(), kStampBaseYear), c.seconds);

    StampRecordA a{};
    ASSERT_EQ(SecondsToStampA(&a, c.seconds, kStampBaseYear), 0);
    EXPECT_EQ(Text(a), c.text);
    StampRecordW w{};
    ASSERT_EQ(SecondsToStampW(&w, c.seconds, kStampBaseYear), 0);
    EXPECT_EQ(Text(w), wide);
  }

  StampRecordA zero{};
  ASSERT_EQ(SecondsToStampA(&zero, 0, kStampBaseYear), 0);
  EXPECT_EQ(zero.year, 2000);
  EXPECT_EQ(zero.month, 1);
  EXPECT_EQ(zero.day, 1);
  EXPECT_EQ(zero.dayOfWeek, 6);  // Saturday
}

TEST_P(StampTest, SecondsAgreeWithAnIndependentCalendar) {
  const struct {
    int y, mo, d, h, mi, s, base;
  } cases[] = {
      {2019, 3, 10, 2, 30, 0, 2000},     // a wall time that US daylight saving skips
      {2019, 11, 3, 1, 30, 0, 2000},     // a wall time that it repeats
      {2100, 12, 31, 23, 59, 59, 1970},  // the last valid stamp: above 2^31, below 2^32
      {2136, 2, 7, 6, 28, 15, 2000},     // the last second that 32 bits hold since 2000
      {2000, 2, 29, 12, 0, 0, 2000},    {2024, 12, 31, 0, 0, 0, 2010},
  };
  for (const auto& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", c.y, c.mo, c.d, c.h, c.mi, c.s);
    SCOPED_TRACE(text);
    const int64_t expected = OracleSeconds(c.y, c.mo, c.d, c.h, c.mi, c.s, c.base);
    EXPECT_EQ(StampToSecondsA(text, c.base), static_cast<uint32_t>(expected));
    StampRecordA back{};
    ASSERT_EQ(SecondsToStampA(&back, static_cast<uint32_t>(expected), c.base), 0);
    EXPECT_EQ(Text(back), text);
  }
}

TEST_P(StampTest, StampToSecondsEdges) {
  // Before the base year: only the offset within its own year.
  EXPECT_EQ(StampToSecondsA("19991231235959", 2000), 364u * 86400 + 86399);
  // Base years below 1970 count from 1970.
  EXPECT_EQ(StampToSecondsA("19700102000000", 1900), 86400u);
  // Only the first 14 characters count.
  EXPECT_EQ(StampToSecondsA("20000101000010999", 2000), 10u);
  // A month outside 1..12 or a short text gives the failure value instead of reading past
  // the month table or the text.
  EXPECT_EQ(StampToSecondsA("20001301000000", 2000), 0u);
  EXPECT_EQ(StampToSecondsA("20000001000000", 2000), 0u);
  EXPECT_EQ(StampToSecondsA("2000", 2000), 0u);
  EXPECT_EQ(StampToSecondsA(nullptr, 2000), 0u);
  EXPECT_EQ(StampToSecondsW(nullptr, 2000), 0u);
  EXPECT_EQ(StampToSecondsW(u"2000\u0661\u06620101000000", 2000), 0u);  // Arabic-Indic digits

  StampRecordA r{};
  EXPECT_EQ(SecondsToStampA(&r, 0, 1969), kLibStampYear);
  EXPECT_EQ(SecondsToStampA(&r, 0, 2101), kLibStampYear);
  EXPECT_EQ(SecondsToStampA(nullptr, 0, 2000), kLibNullArgument);
  EXPECT_EQ(SecondsToStampW(nullptr, 0, 2000), kLibNullArgument);
}

TEST_P(StampTest, Validation) {
  const struct {
    const char* text;
    int result;
  } cases[] = {
      {"20010229120000", kLibStampDay},  // 2001 is no leap year
      {"20000229120000", 0},             // 2000 is
      {"21000229120000", kLibStampDay},  // 2100 is not
      {"21010101000000", kLibStampYear},
      {"19691231235959", kLibStampYear},
      {"20001301000000", kLibStampMonth},
      {"20000001000000", kLibStampMonth},
      {"20000100000000", kLibStampDay},
      {"20000431000000", kLibStampDay},
      {"20000101240000", kLibStampHour},
      {"20000101236000", kLibStampMinute},
      {"20000101235960", kLibStampSecond},
      {"21001231235959", 0},
      {"19700101000000", 0},
      {"200001", kLibStampDay},            // missing fields read as 0
      {"2000-1-1000000", kLibStampMonth},  // a sign stays inside its own field
      {"2000ab01000000", kLibStampMonth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StampValidateA(nullptr, c.text), c.result);
    const std::u16string wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(StampValidateW(nullptr, wide.c_str()), c.result);
  }
  EXPECT_EQ(StampValidateA(nullptr, nullptr), kLibNullArgument);
  EXPECT_EQ(StampValidateW(nullptr, nullptr), kLibNullArgument);

  // The record's fields are checked, not its text.
  StampRecordA a{};
  std::memcpy(a.text, "20000101000000", 14);
  a.year = 2004;
  a.month = 2;
  a.day = 30;
  EXPECT_EQ(StampValidateA(&a, "20000101000000"), kLibStampDay);
  a.day = 29;
  EXPECT_EQ(StampValidateA(&a, nullptr), 0);
  StampRecordW w = MakeW(u"20040229000000");
  w.minute = 60;
  EXPECT_EQ(StampValidateW(&w, nullptr), kLibStampMinute);
}

TEST_P(StampTest, AddUnits) {
  const struct {
    const char16_t* from;
    int unit;
    int32_t amount;
    const char16_t* to;
    uint16_t dayOfWeek;
  } cases[] = {
      {u"20040131120000", kStampMonths, 1, u"20040229120000", 0},
      {u"20040229120000", kStampYears, 1, u"20050228120000", 1},
      {u"20040331000000", kStampMonths, -1, u"20040229000000", 0},
      {u"20040115000000", kStampMonths, -13, u"20021215000000", 0},
      {u"20001231235959", kStampSeconds, 1, u"20010101000000", 1},
      {u"20010101000000", kStampSeconds, -1, u"20001231235959", 0},
      {u"20190310013000", kStampHours, 1, u"20190310023000", 0},  // no daylight-saving jump
      {u"20000101000000", kStampMinutes, 1440, u"20000102000000", 0},
      {u"20000101000000", kStampDays, 366, u"20010101000000", 1},
      {u"20041231000000", kStampMonths, 2, u"20050228000000", 1},
      {u"19700101000000", kStampSeconds, 0, u"19700101000000", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " amount " << c.amount);
    StampRecordW r = MakeW(c.from);
    ASSERT_EQ(StampAddW(c.unit, c.amount, &r), 0);
    EXPECT_EQ(Text(r), c.to);
    EXPECT_EQ(r.dayOfWeek, c.dayOfWeek);
    EXPECT_EQ(StampValidateW(&r, nullptr), 0);
    const StampRecordW expected = MakeW(c.to);
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
  }
}

TEST_P(StampTest, AddRefusesWhatItCannotDo) {
  StampRecordW r = MakeW(u"20040115000000");
  EXPECT_EQ(StampAddW(0, 1, &r), kLibBadArgument);
  EXPECT_EQ(StampAddW(7, 1, &r), kLibBadArgument);
  EXPECT_EQ(StampAddW(kStampDays, 1, nullptr), kLibNullArgument);

  StampRecordW invalid = r;
  invalid.month = 13;
  EXPECT_EQ(StampAddW(kStampDays, 1, &invalid), kLibStampMonth);

  // Results outside 1970..2100 are refused and leave the record as it was, however large the
  // amount: nothing wraps around.
  const struct {
    const char16_t* from;
    int unit;
    int32_t amount;
  } refused[] = {
      {u"19700101000000", kStampSeconds, -1},      {u"19700615000000", kStampMonths, -13},
      {u"19700615000000", kStampYears, -1},        {u"21001231235959", kStampSeconds, 1},
      {u"20040115000000", kStampYears, 200},       {u"20040115000000", kStampDays, INT32_MIN},
      {u"20040115000000", kStampDays, INT32_MAX},  {u"20040115000000", kStampMonths, INT32_MIN},
      {u"20040115000000", kStampYears, INT32_MAX},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " amount " << c.amount);
    StampRecordW s = MakeW(c.from);
    const StampRecordW before = s;
    EXPECT_EQ(StampAddW(c.unit, c.amount, &s), kLibStampYear);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  }
}

TEST_P(StampTest, NormalizeKeepsTheFieldsBesideTheText) {
  StampRecordW r{};
  r.year = 2019;
  r.month = 11;
  r.day = 12;
  r.hour = 10;
  r.minute = 30;
  ASSERT_EQ(StampNormalizeW(kStampTextFromFields, &r), 0);
  EXPECT_EQ(Text(r), u"20191112103000");
  EXPECT_EQ(r.year, 2019);  // the text carries no terminator into the year field
  EXPECT_EQ(r.dayOfWeek, 2);

  // Fields too large for their digits still write exactly 14 characters.
  r.year = 65535;
  r.month = 65535;
  ASSERT_EQ(StampNormalizeW(kStampTextFromFields, &r), 0);
  EXPECT_EQ(r.year, 65535);
  EXPECT_EQ(r.month, 65535);

  StampRecordW t = MakeW(u"20040229120000");
  EXPECT_EQ(t.year, 2004);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.dayOfWeek, 0);

  EXPECT_EQ(StampNormalizeW(3, &t), kLibBadArgument);
  EXPECT_EQ(StampNormalizeW(kStampFieldsFromText, nullptr), kLibNullArgument);
}

TEST_P(StampTest, Format) {
  StampRecordW w = MakeW(u"20191112103005");
  char16_t wide[kStampFormatChars + 1];
  ASSERT_EQ(StampFormatW(&w, wide, kStampFormatDisplay), 0);
  EXPECT_EQ(std::u16string(wide), u"2019/11/12 10:30:05");
  ASSERT_EQ(StampFormatW(&w, wide, kStampFormatDigits), 0);
  EXPECT_EQ(std::u16string(wide), u"20191112103005");

  StampRecordA a{};
  ASSERT_EQ(SecondsToStampA(&a, 626'869'805, kStampBaseYear), 0);
  char narrow[kStampFormatChars + 1];
  ASSERT_EQ(StampFormatA(&a, narrow, kStampFormatDisplay), 0);
  EXPECT_STREQ(narrow, "2019/11/12 10:30:05");

  // Out-of-range fields never write past the 20 characters the buffer holds.
  a.year = 65535;
  a.month = 65535;
  a.day = 65535;
  narrow[kStampFormatChars] = 'X';
  ASSERT_EQ(StampFormatA(&a, narrow, kStampFormatDisplay), 0);
  EXPECT_EQ(std::strlen(narrow), kStampFormatChars - 1);
  EXPECT_EQ(narrow[kStampFormatChars], 'X');

  EXPECT_EQ(StampFormatA(&a, nullptr, 3), kLibBadArgument);  // mode is tested first
  EXPECT_EQ(StampFormatA(&a, nullptr, kStampFormatDigits), kLibNullArgument);
  EXPECT_EQ(StampFormatW(nullptr, nullptr, kStampFormatDigits), kLibNullArgument);
}

// The local time, taken so that no second boundary falls between the two readings. The clock
// is the one the stamps read (time() may use a coarser one that lags behind).
time_t RealtimeSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

template <typename Read>
tm LocalTimeAround(Read read) {
  for (;;) {
    const time_t before = RealtimeSeconds();
    read();
    const time_t after = RealtimeSeconds();
    if (before == after) {
      tm local{};
      ::localtime_r(&before, &local);
      return local;
    }
  }
}

TEST_P(StampTest, NowIsTheLocalTime) {
  StampRecordA a{};
  const tm local = LocalTimeAround([&] { ASSERT_EQ(StampNowA(&a), 0); });
  char expected[64];
  std::snprintf(expected, sizeof expected, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  EXPECT_EQ(Text(a), expected);
  EXPECT_EQ(a.dayOfWeek, local.tm_wday);
  EXPECT_EQ(StampValidateA(&a, nullptr), 0);

  StampRecordW w{};
  LocalTimeAround([&] { ASSERT_EQ(StampNowW(&w), 0); });
  EXPECT_EQ(StampValidateW(&w, nullptr), 0);

  uint32_t seconds = 0;
  const tm at = LocalTimeAround([&] { seconds = StampNowSeconds(); });
  EXPECT_EQ(seconds,
            static_cast<uint32_t>(OracleSeconds(at.tm_year + 1900, at.tm_mon + 1, at.tm_mday,
                                                at.tm_hour, at.tm_min, at.tm_sec, kStampBaseYear)));

  char16_t display[kStampFormatChars];
  const tm shown =
      LocalTimeAround([&] { ASSERT_EQ(StampFormatW(nullptr, display, kStampFormatDisplay), 0); });
  char expectedDisplay[64];
  std::snprintf(expectedDisplay, sizeof expectedDisplay, "%04d/%02d/%02d %02d:%02d:%02d",
                shown.tm_year + 1900, shown.tm_mon + 1, shown.tm_mday, shown.tm_hour, shown.tm_min,
                shown.tm_sec);
  EXPECT_EQ(std::u16string(display),
            std::u16string(expectedDisplay, expectedDisplay + std::strlen(expectedDisplay)));

  EXPECT_EQ(StampNowA(nullptr), kLibNullArgument);
  EXPECT_EQ(StampNowW(nullptr), kLibNullArgument);
}

TEST(StampCalendarTest, LeapYearsAndMonthLengths) {
  EXPECT_EQ(IsLeapYear(1900), 0);
  EXPECT_EQ(IsLeapYear(2000), 1);
  EXPECT_EQ(IsLeapYear(2004), 1);
  EXPECT_EQ(IsLeapYear(2100), 0);
  EXPECT_EQ(DaysInMonth(2004, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2001, 4), 30);
  EXPECT_EQ(DaysInMonth(2001, 12), 31);
  EXPECT_EQ(DaysInMonth(2001, 0), 0);
  EXPECT_EQ(DaysInMonth(2001, 13), 0);
}

}  // namespace
}  // namespace kestrin
