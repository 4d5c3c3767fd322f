#include "manager/dialogs/report_schedule_settings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

// A moment written out by hand: 2026-12-16 is a Wednesday.
StampRecordW Moment(const char* digits) {
  StampRecordW stamp{};
  for (int i = 0; i < 14; ++i) stamp.text[i] = static_cast<char16_t>(digits[i]);
  StampNormalizeW(kStampFieldsFromText, &stamp);
  return stamp;
}

uint32_t Seconds(const char* digits) {
  std::u16string text(digits, digits + 14);
  return StampToSecondsW(text.c_str(), 2000);
}

struct ReportFixture : ::testing::Test {
  TempDir dir;
  std::string path = dir.File("report_post.env");
  ReportScheduleForm form;
  DialogValues values;
  ControlStates states;

  void Load(std::string head) {
    head.resize(280, '\x33');
    WriteWholeFile(path, head);
    ReportScheduleLoad(PathArg(path), form);
    ReportScheduleFill(form, values, states);
  }
  std::string Saved(const char* now) {
    ReportScheduleApply(form, values, Moment(now));
    uint32_t error = 0;
    EXPECT_EQ(ReportScheduleSave(PathArg(path), form, &error), 0);
    return ReadWholeFile(path);
  }
  static uint32_t NextAt(const std::string& file) {
    uint32_t next = 0;
    std::memcpy(&next, file.data() + 16, 4);
    return next;
  }
};

TEST_F(ReportFixture, DailyReportGoesToTheNextTimeOfItsHour) {
  Load(std::string("\x01\x00\x01\x00\x09\x00\x02\x00", 8));
  EXPECT_EQ(values.Choice(kReportMode), 1);
  EXPECT_EQ(values.Choice(kReportFirst), 8);  // "09時"
  EXPECT_TRUE(values.Checked(kReportNoHolidays));
  EXPECT_EQ(values.Choice(kReportContents), 1);
  EXPECT_EQ(states.labels[kReportFirstLabel], u"出力時間(&T)");
  EXPECT_EQ(states.lists[kReportFirst].size(), 23u);
  EXPECT_EQ(states.lists[kReportFirst][0], u"01時");
  EXPECT_FALSE(states.enabled[kReportSecond]);

  std::string file = Saved("20261216083000");
  EXPECT_EQ(NextAt(file), Seconds("20261216090000"));
  EXPECT_EQ(file[4], 9);
  EXPECT_EQ(file[2], 1);
  EXPECT_EQ(file[6], 2);
  EXPECT_EQ(file.substr(20), std::string(260, '\x33'));
  file = Saved("20261216091000");
  EXPECT_EQ(NextAt(file), Seconds("20261217090000"));
}

TEST_F(ReportFixture, TwiceDailyTakesTheMorningThenTheAfternoon) {
  Load(std::string("\x02\x00\x00\x00\x09\x05\x01\x00", 8));
  EXPECT_EQ(values.Choice(kReportFirst), 8);
  EXPECT_EQ(values.Choice(kReportSecond), 5);  // "05時" = 17:00
  EXPECT_EQ(states.lists[kReportSecond][0], u"00時");
  EXPECT_EQ(states.labels[kReportSecondLabel], u"午後出力(&R)");
  EXPECT_EQ(NextAt(Saved("20261216120000")), Seconds("20261216170000"));
  EXPECT_EQ(NextAt(Saved("20261216180000")), Seconds("20261217090000"));
  EXPECT_EQ(NextAt(Saved("20261216080000")), Seconds("20261216090000"));
}

TEST_F(ReportFixture, WeeklyReportFindsItsWeekday) {
  // Wednesday (3) at 10時.
  Load(std::string("\x03\x00\x00\x00\x03\x0a\x01\x00", 8));
  EXPECT_EQ(values.Choice(kReportFirst), 2);
  EXPECT_EQ(values.Choice(kReportSecond), 9);
  EXPECT_FALSE(states.enabled[kReportNoHolidays]);
  std::string file = Saved("20261216080000");  // Wednesday 08:00
  EXPECT_EQ(NextAt(file), Seconds("20261216100000"));
  EXPECT_EQ(file[4], 3);
  EXPECT_EQ(file[5], 10);
  EXPECT_EQ(NextAt(Saved("20261216110000")), Seconds("20261223100000"));
  EXPECT_EQ(NextAt(Saved("20261218080000")), Seconds("20261223100000"));  // Friday
}

TEST_F(ReportFixture, ChangingTheModeTakesItsPresets) {
  Load(std::string("\x01\x00\x01\x00\x0e\x00\x01\x00", 8));
  values.choices[kReportMode] = 3;
  ASSERT_TRUE(ReportScheduleModeChange(form, values, states));
  EXPECT_EQ(values.Choice(kReportFirst), 0);   // Monday
  EXPECT_EQ(values.Choice(kReportSecond), 8);  // 09時
  EXPECT_FALSE(values.Checked(kReportNoHolidays));
  EXPECT_EQ(states.lists[kReportFirst][0], u"月曜");
  // Saved on Wednesday: the next Monday.
  const std::string file = Saved("20261216080000");
  EXPECT_EQ(NextAt(file), Seconds("20261221090000"));
  EXPECT_EQ(file[2], 0);

  values.choices[kReportMode] = 1;
  ASSERT_TRUE(ReportScheduleModeChange(form, values, states));
  EXPECT_EQ(values.Choice(kReportFirst), 8);
  EXPECT_TRUE(values.Checked(kReportNoHolidays));
}

TEST_F(ReportFixture, NoReportGreysEverythingAndSavesNow) {
  ReportScheduleLoad(PathArg(dir.File("missing.env")), form);
  ReportScheduleFill(form, values, states);
  EXPECT_EQ(values.Choice(kReportMode), 0);
  for (int id : {kReportFirst, kReportSecond, kReportContents, kReportNoHolidays}) {
    EXPECT_FALSE(states.enabled[id]) << id;
  }
  EXPECT_EQ(states.labels[kReportFirstLabel], u"出力時間１(&T)");
  const std::string file = Saved("20261216083000");
  EXPECT_EQ(file.substr(0, 8), std::string("\x00\x01\x00\x00\x09\x05\x01\x00", 8));
  EXPECT_EQ(NextAt(file), Seconds("20261216083000"));
}

}  // namespace
}  // namespace kestrin
