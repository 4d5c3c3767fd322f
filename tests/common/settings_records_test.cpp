// The small settings files: history deletion, report schedule, white-list path, mail templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/history_delete.h"
#include "common/lib_error.h"
#include "common/mail_template.h"
#include "common/report_schedule.h"
#include "common/white_list_path.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

TEST(HistoryDeleteTest, FirstStartBytesAndRoundTrip) {
  TempDir dir;
  const std::string path = dir.File("hist_dele.ctl");
  ASSERT_EQ(HistoryDeleteWrite(path, HistoryDeleteDefaults(), nullptr), 0);
  // Bytes 0..5 the digits 2, 0, 0, 1, 0, 4; '0' in 6..19; 0, 0, 9, 0 in 20..23; spaces to 79.
  std::string expected(80, ' ');
  const char head[] = {'2', '0', '0', '1', '0', '4'};
  std::memcpy(expected.data(), head, sizeof head);
  std::fill(expected.begin() + 6, expected.begin() + 20, '0');
  const char keep[] = {'0', '0', '9', '0'};
  std::memcpy(expected.data() + 20, keep, sizeof keep);
  EXPECT_EQ(ReadWholeFile(path), expected);
  // Read as the deletion reads it: years basis, no backup, one year, in April.
  const HistoryDeleteRecord defaults = HistoryDeleteDefaults();
  EXPECT_EQ(defaults.basis, '2');
  EXPECT_EQ(defaults.backup, '0');
  EXPECT_EQ(std::string(defaults.period, 2), "01");
  EXPECT_EQ(std::string(defaults.month, 2), "04");

  HistoryDeleteRecord record = HistoryDeleteDefaults();
  record.basis = '1';
  std::memcpy(record.period, "12", 2);
  record.keptAsRead[70] = 'K';
  ASSERT_EQ(HistoryDeleteWrite(path, record, nullptr), 0);
  HistoryDeleteRecord back;
  ASSERT_EQ(HistoryDeleteRead(path, back, nullptr), 0);
  EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);

  WriteWholeFile(path, "2010");
  EXPECT_EQ(HistoryDeleteRead(path, back, nullptr), kLibShortRead);
}

TEST(ReportScheduleTest, MissingReadsAsNoReportAndRecordsRoundTrip) {
  TempDir dir;
  const std::string path = dir.File("report_post.env");
  ReportScheduleRecord record;
  std::memset(&record, 0x77, sizeof record);
  ASSERT_EQ(ReportScheduleRead(path, record, nullptr), 0);
  EXPECT_EQ(record.mode, 0);
  EXPECT_EQ(record.nextReportAt, 0u);

  record.mode = 2;
  record.hourOrWeekday = 9;
  record.secondHour = 5;
  record.contents = 3;
  record.nextReportAt = 626869800;
  record.keptAsRead20[259] = 0xEE;
  ASSERT_EQ(ReportScheduleWrite(path, record, nullptr), 0);
  EXPECT_EQ(ReadWholeFile(path).size(), 280u);
  ReportScheduleRecord back;
  ASSERT_EQ(ReportScheduleRead(path, back, nullptr), 0);
  EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
}

TEST(ReportScheduleTest, FieldsLieAtTheirDocumentedBytes) {
  TempDir dir;
  const std::string path = dir.File("report_post.env");
  ReportScheduleRecord record;
  std::memset(&record, 0, sizeof record);
  record.mode = 3;           // weekly
  record.noHolidays = 1;     // byte 2
  record.hourOrWeekday = 2;  // Tuesday
  record.secondHour = 18;    // at 18 o'clock
  record.contents = 2;       // all devices and one list per hub
  record.nextReportAt = 0x2561D6A8;
  ASSERT_EQ(ReportScheduleWrite(path, record, nullptr), 0);
  const std::string bytes = ReadWholeFile(path);
  ASSERT_EQ(bytes.size(), 280u);
  const std::string head("\x03\x00\x01\x00\x02\x12\x02\x00", 8);
  EXPECT_EQ(bytes.substr(0, 8), head);
  EXPECT_EQ(bytes.substr(8, 8), std::string(8, '\0'));
  EXPECT_EQ(bytes.substr(16, 4), std::string("\xA8\xD6\x61\x25", 4));  // u32, little-endian
  EXPECT_EQ(bytes.substr(20), std::string(260, '\0'));

  // A file shorter than the record fills what it holds; the rest reads as zero.
  WriteWholeFile(path, std::string("\x01\x00\x00\x00\x07", 5));
  ReportScheduleRecord back;
  ASSERT_EQ(ReportScheduleRead(path, back, nullptr), 0);
  EXPECT_EQ(back.mode, 1);
  EXPECT_EQ(back.hourOrWeekday, 7);
  EXPECT_EQ(back.contents, 0);
  EXPECT_EQ(back.nextReportAt, 0u);
}

TEST(WhiteListPathTest, RoundTripAndLimits) {
  TempDir dir;
  const std::string file = dir.File("white.list");
  std::string path;
  EXPECT_EQ(WhiteListPathRead(file, path, nullptr), kLibOpenFileNotFound);

  ASSERT_EQ(WhiteListPathWrite(file, "/srv/site/white.csv", nullptr), 0);
  EXPECT_EQ(ReadWholeFile(file).size(), 280u);
  ASSERT_EQ(WhiteListPathRead(file, path, nullptr), 0);
  EXPECT_EQ(path, "/srv/site/white.csv");

  EXPECT_EQ(WhiteListPathWrite(file, std::string(279, 'p'), nullptr), 0);
  EXPECT_EQ(WhiteListPathWrite(file, std::string(280, 'p'), nullptr), kLibBadArgument);

  // A record without a terminator gives at most its 280 bytes.
  WriteWholeFile(file, std::string(300, 'q'));
  ASSERT_EQ(WhiteListPathRead(file, path, nullptr), 0);
  EXPECT_EQ(path, std::string(280, 'q'));
}

TEST(MailTemplateTest, RoundTripAndLimits) {
  TempDir dir;
  const std::string path = dir.File("alert_mail1.ctl");
  MailTemplate mail;
  std::memset(&mail, 0, sizeof mail);
  ASSERT_TRUE(MailTemplateSet(mail, "New devices", "Found:\r\n%s\r\n"));
  ASSERT_EQ(MailTemplateWrite(path, mail, nullptr), 0);
  const std::string bytes = ReadWholeFile(path);
  ASSERT_EQ(bytes.size(), 2176u);
  EXPECT_EQ(bytes.substr(128, 7), "Found:\r");
  MailTemplate back;
  ASSERT_EQ(MailTemplateRead(path, back, nullptr), 0);
  EXPECT_EQ(std::memcmp(&back, &mail, sizeof mail), 0);

  EXPECT_TRUE(MailTemplateSet(mail, std::string(125, 't'), std::string(2045, 'b')));
  EXPECT_FALSE(MailTemplateSet(mail, std::string(126, 't'), ""));
  EXPECT_FALSE(MailTemplateSet(mail, "", std::string(2046, 'b')));
  EXPECT_EQ(std::string(mail.title), std::string(125, 't')) << "refused texts change nothing";

  // Texts without terminators come back bounded.
  WriteWholeFile(path, std::string(2176, 'x'));
  ASSERT_EQ(MailTemplateRead(path, back, nullptr), 0);
  EXPECT_EQ(std::strlen(back.title), 127u);
  EXPECT_EQ(std::strlen(back.body), 2047u);
}

}  // namespace
}  // namespace kestrin
