// Every mail the engine sends, through the real dunsk to a real SMTP server on loopback: each
// arrives with its decoded Japanese subject, the report with its CSV files, and no Bcc header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/mail_settings.h"
#include "engine/core/log.h"
#include "engine/report/device_report.h"
#include "engine/report/device_report_run.h"
#include "engine/report/notify_mail.h"
#include "engine/search/monitor_mails.h"
#include "engine/search/search_mails.h"
#include "tests/engine/report/report_fixture.h"
#include "tests/support/smtp_sink.h"

namespace kestrin {
namespace {

using testing::Hex;
using testing::ReadWholeFile;
using testing::ReportFixture;
using testing::Sjis;
using testing::SmtpSink;
using testing::SmtpSinkOptions;

constexpr auto kMessageWait = std::chrono::seconds(30);

class MailPeerTest : public ReportFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sink_.Ready());
    UseMailer(DUNSK_PATH);
    MailEnvRecord env = Settings();
    std::strcpy(env.smtpServer, "127.0.0.1");
    env.smtpPort = static_cast<uint32_t>(sink_.SmtpPort());
    WriteSettings(env);
  }

  SmtpSink sink_{{}};
};

TEST_F(MailPeerTest, EveryKindOfMailArrives) {
  SwitchEntry hub{};
  std::strcpy(hub.name, Sjis("本館ハブ").c_str());
  std::strcpy(hub.addressText, "198.18.0.2");
  hub.switchNumber = 5;
  hub.mailOn = kMonitorHealth;
  hub.healthAlerts = kHealthTemperature;
  hub.temperature = 61;
  SearchCounts.newAlertDevices = 2;
  DeviceEntry device{};
  std::strcpy(device.addressText, "198.18.0.20");
  device.deviceId = 0x40000044;
  device.hostAlertBits = 1;
  device.valueBlock[4] = 95;
  DeviceMailHeader header{};
  header.present = 1;
  header.deviceId = 0x40000123;
  std::strcpy(header.addressText, "198.18.0.10");
  const std::string settings(reinterpret_cast<const char*>(&header), sizeof header);
  const std::vector<std::string> services = {Sjis(" FTP    Service (21)：接続エラー(111)")};

  // The search's and the monitors' mails through the tables they call, as the engine starts
  // with them.
  SearchMailTable.switchWarningMail(hub);
  SearchMailTable.switchDownMail("198.18.0.3");
  SearchMailTable.newAlertMail({2, 0, "198.18.0.2"}, nullptr);
  SearchMailTable.deviceResourceMail(device);
  MonitorMailTable.serverStateMail("FILESV", settings, services);
  MonitorMailTable.remoteResourceMail(settings, device);

  // The report, with its files.
  SwitchCount = 1;
  SwitchTable[0] = hub;
  DeviceListRecord listed{};
  listed.status = 1;
  listed.switchNumber = 5;
  std::strcpy(listed.addressText, "198.18.0.20");
  testing::WriteWholeFile(dir_.File("Install/device_list.all"),
                          std::string(reinterpret_cast<const char*>(&listed), sizeof listed));
  std::strcpy(EngineSettings.siteName, Sjis("本社").c_str());
  StampRecordW now{};
  SecondsToStampW(&now, StampToSecondsA("20240501100000", kStampBaseYear), kStampBaseYear);
  ReportScheduleRecord schedule{};
  schedule.mode = 1;
  schedule.contents = 2;
  DeviceReportWrite(now, 0, schedule);

  std::set<std::string> subjects;
  int report = 0;
  for (int i = 0; i < 7; ++i) {
    const int n = sink_.WaitMessage(kMessageWait);
    ASSERT_NE(n, 0) << "mail " << i + 1 << " of 7 did not arrive";
    const std::vector<std::string> subject = sink_.Fact(n, "subject");
    ASSERT_EQ(subject.size(), 1u);
    subjects.insert(subject[0]);
    if (subject[0] == "検知済みデバイスの状況報告") report = n;
    EXPECT_EQ(sink_.Fact(n, "bcc-header"), std::vector<std::string>{"absent"});
    EXPECT_EQ(
        sink_.Fact(n, "rcpt"),
        (std::vector<std::string>{"admin@example.jp", "copy@example.jp", "audit@example.jp"}));
  }
  EXPECT_EQ(subjects, (std::set<std::string>{
                          "スイッチングハブ [本館ハブ] の警告状態を検知",
                          "スイッチングハブの未応答を検知",
                          "新規アラートデバイスの検知通知",
                          "検索デバイスのリソースの使用状況が警告レベルのしきい値を超えました",
                          "サーバーデバイスの公開サービスの稼働状況の変更通知",
                          "リモートホストのリソースの使用状況が警告レベルのしきい値を超えました",
                          "検知済みデバイスの状況報告",
                      }));
  ASSERT_NE(report, 0);
  EXPECT_EQ(sink_.Fact(report, "attachment"),
            (std::vector<std::string>{
                "device_all.csv\t" + Hex(TmpFile("device_all.csv")),
                "本館ハブ.202405011000.csv\t" + Hex(TmpFile("本館ハブ.202405011000.csv"))}));
  // The body's text ends with a blank line, and the mail keeps it.
  EXPECT_EQ(sink_.Fact(report, "body"),
            (std::vector<std::string>{
                "[本社]", "検知済みデバイスの稼働状況のCSVファイルを送付します。", ""}));
}

// A notice's mail that the server refuses is nobody's to send again, but the log says that it did
// not go out, and why, with the server's reply.
TEST_F(MailPeerTest, ANoticeTheServerRefusedIsLoggedWithItsReply) {
  EngineLogForgetFolder();
  SmtpSinkOptions refusing;
  refusing.dataReply = "554 5.7.1 message refused";
  SmtpSink refuser(refusing);
  ASSERT_TRUE(refuser.Ready());
  MailEnvRecord env = Settings();
  std::strcpy(env.smtpServer, "127.0.0.1");
  env.smtpPort = static_cast<uint32_t>(refuser.SmtpPort());
  WriteSettings(env);
  SearchMailTable.switchDownMail("198.18.0.3");
  MailChildrenWait();
  EXPECT_NE(ReadWholeFile(dir_.File("Log/Holdvane.log"))
                .find(" mail not sent (s1-07FFFFFF-1.ini): SMTP: Weird server reply, reply 554 "
                      "5.7.1 message refused"),
            std::string::npos);
  EngineLogForgetFolder();
}

// The scheduled report counts as sent only when the server took its mail: a server that refuses
// it or does not listen leaves the report due, and the log says why, with the server's reply; the
// next try, to a server that takes it, finishes the report.
TEST_F(MailPeerTest, TheReportIsDoneOnlyWhenTheServerTookItsMail) {
  EngineLogForgetFolder();
  SwitchCount = 0;
  DeviceListRecord listed{};
  listed.status = 1;
  std::strcpy(listed.addressText, "198.18.0.20");
  testing::WriteWholeFile(dir_.File("Install/device_list.all"),
                          std::string(reinterpret_cast<const char*>(&listed), sizeof listed));
  ReportScheduleRecord schedule{};
  schedule.mode = 1;
  schedule.contents = 1;
  const uint32_t now = StampToSecondsA("20240501100000", kStampBaseYear);
  const auto serverPort = [this](int port) {
    MailEnvRecord env = Settings();
    std::strcpy(env.smtpServer, "127.0.0.1");
    env.smtpPort = static_cast<uint32_t>(port);
    WriteSettings(env);
  };
  const auto notSentLines = [this] {
    const std::string log = ReadWholeFile(dir_.File("Log/Holdvane.log"));
    const std::string text = "device report not sent: SMTP: ";
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };

  SmtpSinkOptions refusing;
  refusing.dataReply = "554 5.7.1 message refused";
  SmtpSink refuser(refusing);
  ASSERT_TRUE(refuser.Ready());
  int gonePort = 0;
  {
    SmtpSink gone({});
    ASSERT_TRUE(gone.Ready());
    gonePort = gone.SmtpPort();
  }
  const struct {
    const char* name;
    int port;
  } cases[] = {{"the server refuses the mail", refuser.SmtpPort()},
               {"no server listens", gonePort}};
  DeviceReportRun run;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serverPort(c.port);
    const int logged = notSentLines();
    EXPECT_EQ(DeviceReportTurn(run, now, schedule), ReportOutcome::kUnderWay);
    MailChildrenWait();
    EXPECT_EQ(DeviceReportTurn(run, now, schedule), ReportOutcome::kFailed);
    EXPECT_EQ(notSentLines(), logged + 1);
  }
  EXPECT_EQ(refuser.Events(), "data-refused\n");
  // The log gives the server's reply, as the mailer heard it.
  EXPECT_NE(ReadWholeFile(dir_.File("Log/Holdvane.log"))
                .find("device report not sent: SMTP: Weird server reply, reply 554 5.7.1 message "
                      "refused; the report stays due"),
            std::string::npos);

  serverPort(sink_.SmtpPort());
  EXPECT_EQ(DeviceReportTurn(run, now + 600, schedule), ReportOutcome::kUnderWay);
  MailChildrenWait();
  EXPECT_EQ(DeviceReportTurn(run, now + 600, schedule), ReportOutcome::kDone);
  const int n = sink_.WaitMessage(kMessageWait);
  ASSERT_NE(n, 0);
  EXPECT_EQ(sink_.Fact(n, "subject"), std::vector<std::string>{"検知済みデバイスの状況報告"});
  EngineLogForgetFolder();
}

}  // namespace
}  // namespace kestrin
