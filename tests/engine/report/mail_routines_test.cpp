// The seven mails as argument files in Tmp, byte for byte, and when a mail must not go out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/list_states.h"
#include "common/mail_settings.h"
#include "common/mail_template.h"
#include "engine/core/search_counters.h"
#include "engine/report/mail_text.h"
#include "engine/report/notify_mail.h"
#include "tests/engine/report/report_fixture.h"

namespace kestrin {
namespace {

using testing::ReportFixture;
using testing::Sjis;

// The argument file of a mail to the fixture's settings, written out by hand from the format:
// the head lines, CC and BCC, attachments, two comment lines and the body between the marks.
std::string Expected(const char* traceOption, const std::string& subject, const std::string& sender,
                     const std::string& cc, const std::vector<std::string>& attachments,
                     const std::string& body) {
  std::string text = std::string("-NMR\r\n") + traceOption +
                     " Tran_Trace$day$.log\r\n-S mail.example.jp:25\r\n-T " + subject + "\r\n-A " +
                     sender + "\r\n-RT admin@example.jp\r\n-RC " + cc +
                     "\r\n-RB audit@example.jp\r\n";
  for (const std::string& path : attachments) text += "-FF " + path + "\r\n";
  return text + "# \r\n# \r\n!$$#B$$-\r\n" + body + "!$$#B$$-\r\n";
}

SwitchEntry WarnedHub() {
  SwitchEntry hub{};
  std::strcpy(hub.name, Sjis("本館ハブ").c_str());
  std::strcpy(hub.addressText, "198.18.0.2");
  hub.switchNumber = 5;
  hub.mailOn = kMonitorHealth | kMonitorTraffic;
  hub.healthAlerts = kHealthCpu;
  hub.trafficAlerts = kTrafficInOctets | kTrafficInDiscards;
  hub.cpuPercent = 91;
  hub.inOctetsCurrent = 5000000000ull;
  hub.inDiscardsCurrent = 12;
  return hub;
}

// A ".mail.srv" of device 0x40000123 at 198.18.0.10 with the given block texts.
std::string MailSettingsBytes(uint8_t blocks, const std::string& block1, const std::string& block2,
                              const char* block1Sender = "") {
  DeviceMailHeader header{};
  header.present = 1;
  header.blocks = blocks;
  header.block1Length = static_cast<uint16_t>(block1.size());
  header.block2Length = static_cast<uint16_t>(block2.size());
  header.totalLength = static_cast<uint16_t>(block1.size() + block2.size());
  header.deviceId = 0x40000123;
  std::strcpy(header.addressText, "198.18.0.10");
  std::strcpy(header.block1Sender, block1Sender);
  return std::string(reinterpret_cast<const char*>(&header), sizeof header) + block1 + block2;
}

DeviceEntry ResourceDevice(uint16_t alertBits) {
  DeviceEntry device{};
  std::strcpy(device.addressText, "198.18.0.20");
  device.deviceId = 0x40000044;
  device.hostAlertBits = alertBits;
  device.valueBlock[0] = 250 & 0xFF;  // processes, u16
  device.valueBlock[1] = 0;
  device.valueBlock[4] = 95;  // CPU %
  device.valueBlock[5] = 88;  // memory %
  device.valueBlock[6] = 97;  // storage %
  return device;
}

class MailRoutinesTest : public ReportFixture {
 protected:
  void SetUp() override { WriteSettings(Settings()); }
};

TEST_F(MailRoutinesTest, SwitchWarningNamesTheAlertsWhoseMailIsOn) {
  SwitchWarningMail(WarnedHub());
  EXPECT_EQ(TmpFile("s1-000005-1.ini"),
            Expected("-FLDBAC1", Sjis("スイッチングハブ [本館ハブ] の警告状態を検知"),
                     "watch@example.jp", "copy@example.jp", {},
                     Sjis("下記スイッチングハブの警告状態を検知しました。\r\n\r\n"
                          "警告スイッチ [本館ハブ][198.18.0.2]\r\n"
                          "CPU使用率が警告レベルを超えました。(91)\r\n"
                          "検索間の受信バイト数が警告レベルを超えました。(5000000000)\r\n"
                          "検索間の破棄した受信パケット数が警告レベルを超えました。(12)\r\n"
                          "\r\n")));
  EXPECT_EQ(Starts(), "-CD " + dir_.File("Tmp/s1-000005-1.ini") + "\n");

  // With only the health mail on, the traffic alerts are not told.
  SwitchEntry hub = WarnedHub();
  hub.mailOn = kMonitorHealth;
  SwitchWarningMail(hub);
  EXPECT_EQ(TmpFile("s1-000005-2.ini"),
            Expected("-FLDBAC1", Sjis("スイッチングハブ [本館ハブ] の警告状態を検知"),
                     "watch@example.jp", "copy@example.jp", {},
                     Sjis("下記スイッチングハブの警告状態を検知しました。\r\n\r\n"
                          "警告スイッチ [本館ハブ][198.18.0.2]\r\n"
                          "CPU使用率が警告レベルを超えました。(91)\r\n"
                          "\r\n")));
}

TEST_F(MailRoutinesTest, SwitchDownAndNewAlertWithTheBuiltInTexts) {
  SwitchDownMail("198.18.0.2, 198.18.0.3");
  EXPECT_EQ(TmpFile("s1-07FFFFFF-1.ini"),
            Expected("-FLDBAC1", Sjis("スイッチングハブの未応答を検知"), "watch@example.jp",
                     "copy@example.jp", {},
                     Sjis("下記スイッチングハブの未応答を検知しました。\r\n\r\n"
                          "未応答スイッチ [198.18.0.2, 198.18.0.3]\r\n")));

  NewAlertMail({3, 0, "198.18.0.2"});
  EXPECT_EQ(TmpFile("m1-00000001-1.ini"),
            Expected("-FLDBAC1", Sjis("新規アラートデバイスの検知通知"), "watch@example.jp",
                     "copy@example.jp", {},
                     Sjis("新規アラートデバイスを下記スイッチングハブ上で検知しました。\r\n\r\n"
                          "検知件数：(3)\r\n検知スイッチングハブ：[198.18.0.2]\r\n")));
}

// A search that found the alert list and the device list at their bounds says so under the new
// devices, whichever text the mail has.
TEST_F(MailRoutinesTest, NewAlertMailSaysThatAListIsAtItsBound) {
  SearchListStates = kListAlertFull | kListDeviceFull;
  NewAlertMail({2, 0, "198.18.0.2"});
  SearchListStates = 0;
  EXPECT_EQ(TmpFile("m1-00000001-1.ini"),
            Expected("-FLDBAC1", Sjis("新規アラートデバイスの検知通知"), "watch@example.jp",
                     "copy@example.jp", {},
                     Sjis("新規アラートデバイスを下記スイッチングハブ上で検知しました。\r\n\r\n"
                          "検知件数：(2)\r\n検知スイッチングハブ：[198.18.0.2]\r\n"
                          "\r\n※警告デバイス一覧は上限に達しています。応答した新しいデバイスは、"
                          "一度だけ検知されてその後応答のない最も古いデバイスに代わって保存されます"
                          "。\r\n"
                          "\r\n※検知デバイス一覧は上限に達しています。応答した新しいデバイスは、"
                          "一度だけ検知されてその後応答のない最も古いデバイスに代わって保存されます"
                          "。\r\n")));
}

// A mail that carries the devices of earlier mails the server did not take counts them with its
// own and says how many came from those, whichever text the mail has.
TEST_F(MailRoutinesTest, NewAlertMailSaysHowManyDevicesCameFromEarlierMailsNotSent) {
  const std::string note = Sjis(
      "\r\n※前回までの通知メールを送信できなかったため、その新規アラートデバイス 2 件を"
      "含めています。\r\n");
  NewAlertMail({5, 2, "198.18.0.2, 198.18.0.3"});
  EXPECT_EQ(TmpFile("m1-00000001-1.ini"),
            Expected("-FLDBAC1", Sjis("新規アラートデバイスの検知通知"), "watch@example.jp",
                     "copy@example.jp", {},
                     Sjis("新規アラートデバイスを下記スイッチングハブ上で検知しました。\r\n\r\n"
                          "検知件数：(5)\r\n検知スイッチングハブ：[198.18.0.2, 198.18.0.3]\r\n") +
                         note));

  MailTemplate mail{};
  ASSERT_TRUE(MailTemplateSet(mail, Sjis("新着"), Sjis("件数$[CNT]$ ハブ$(SWI)$\r\n")));
  ASSERT_EQ(MailTemplateWrite(dir_.File("Install/alert_mail1.ctl"), mail, nullptr), 0);
  NewAlertMail({5, 2, "198.18.0.2, 198.18.0.3"});
  EXPECT_EQ(TmpFile("m1-00000001-2.ini"),
            Expected("-FLDBAC1", Sjis("新着"), "watch@example.jp", "copy@example.jp", {},
                     Sjis("件数[ 5 ] ハブ(198.18.0.2, 198.18.0.3)") + note));
}

TEST_F(MailRoutinesTest, NewAlertTemplateWithPlaceholdersKeepsItsLastLine) {
  MailTemplate mail{};
  ASSERT_TRUE(
      MailTemplateSet(mail, Sjis("新着アラート\r\nBcc: x@y.jp"),
                      Sjis("件数$[CNT]$ ハブ$(SWI)$ 他$[XYZ]$ 長$[CNTALL]$\r\n以上\r\n\r\n")));
  ASSERT_EQ(MailTemplateWrite(dir_.File("Install/alert_mail1.ctl"), mail, nullptr), 0);
  NewAlertMail({3, 0, "198.18.0.2, 198.18.0.3"});
  // The title loses its line end (no second header line can come of it); CNT is " 3 " between
  // the brackets, SWI the hub list, an unknown name "?????", a longer name matches by its start;
  // the body's last short line stays, and the blank lines typed after it go.
  EXPECT_EQ(
      TmpFile("m1-00000001-1.ini"),
      Expected("-FLDBAC1", Sjis("新着アラートBcc: x@y.jp"), "watch@example.jp", "copy@example.jp",
               {}, Sjis("件数[ 3 ] ハブ(198.18.0.2, 198.18.0.3) 他[?????] 長[ 3 ]\r\n以上\r\n")));
}

TEST_F(MailRoutinesTest, NewAlertTemplateTooShortOrEmptyGivesTheBuiltInTexts) {
  MailTemplate mail{};
  ASSERT_TRUE(MailTemplateSet(mail, "", "abc\r\n"));
  ASSERT_EQ(MailTemplateWrite(dir_.File("Install/alert_mail1.ctl"), mail, nullptr), 0);
  NewAlertMail({1, 0, "198.18.0.2"});
  EXPECT_EQ(TmpFile("m1-00000001-1.ini"),
            Expected("-FLDBAC1", Sjis("新規アラートデバイスの検知通知"), "watch@example.jp",
                     "copy@example.jp", {},
                     Sjis("新規アラートデバイスを下記スイッチングハブ上で検知しました。\r\n\r\n"
                          "検知件数：(1)\r\n検知スイッチングハブ：[198.18.0.2]\r\n")));
}

TEST_F(MailRoutinesTest, ServerStateWithBuiltInTextsAndWithTheDevicesBlock) {
  const std::vector<std::string> services = {Sjis(" FTP    Service (21)：接続エラー(111)"),
                                             Sjis(" HTTP   Service (80)：正常稼働")};
  ServerStateMail("FILESV", MailSettingsBytes(0, "", ""), services);
  EXPECT_EQ(TmpFile("m3-40000123-1.ini"),
            Expected("-FLDAC1", Sjis("サーバーデバイスの公開サービスの稼働状況の変更通知"),
                     "watch@example.jp", "copy@example.jp", {},
                     Sjis("サーバーデバイスの公開サービスの稼働状況の変化を検知しました。\r\n\r\n"
                          "サーバーデバイス情報：[FILESV] - [198.18.0.10]\r\n\r\n"
                          " FTP    Service (21)：接続エラー(111)\r\n"
                          " HTTP   Service (80)：正常稼働\r\n")));

  // Block 1 gives the sender, a CC, the title and the body with its placeholders.
  const std::string block1 = "$1,$ops@example.jp$3,$" + Sjis("サーバー停止 $[PC]$") + "$4,$" +
                             "IP $[IP]$ PC $[PC]$\r\n$(SVC1)$\r\n$-SVC2-$ $[NOPE]$$9,$";
  ServerStateMail("FILESV", MailSettingsBytes(kMailBlock1, block1, "", "srv@example.jp"), services);
  EXPECT_EQ(TmpFile("m3-40000123-2.ini"),
            Expected("-FLDAC1", Sjis("サーバー停止 $[PC]$"), "srv@example.jp", "ops@example.jp", {},
                     Sjis("IP [198.18.0.10] PC [FILESV]\r\n"
                          "( FTP    Service (21)：接続エラー(111))\r\n"
                          "- HTTP   Service (80)：正常稼働- [?????????]\r\n")));
}

TEST_F(MailRoutinesTest, ResourceMailsOfSearchedAndMonitoredDevices) {
  DeviceResourceMail(ResourceDevice(0x01 | 0x04 | 0x10));
  EXPECT_EQ(TmpFile("m9-40000044-1.ini"),
            Expected("-FLDBAC1",
                     Sjis("検索デバイスのリソースの使用状況が警告レベルのしきい値を超えました"),
                     "watch@example.jp", "copy@example.jp", {},
                     Sjis("下記デバイスのリソースの使用状況を確認して下さい。\r\n\r\n"
                          "通知デバイスの情報：[198.18.0.20]\r\n\r\n"
                          "CPU使用率 警告:(95%)\r\n"
                          "プロセス数 警告:(250)\r\n"
                          "ストレージ使用率 警告:(97%)\r\n")));

  RemoteResourceMail(MailSettingsBytes(0, "", ""), ResourceDevice(0x01 | 0x02 | 0x04 | 0x10));
  EXPECT_EQ(
      TmpFile("m9-40000123-1.ini"),
      Expected(
          "-FLDAC1", Sjis("リモートホストのリソースの使用状況が警告レベルのしきい値を超えました"),
          "watch@example.jp", "copy@example.jp", {},
          Sjis("リソースの使用状況を確認して下さい。\r\n\r\n"
               "リモートホスト情報：[198.18.0.10]\r\n\r\n"
               " 警告リソースは [CPU 警告 - 使用率 : 95% メモリ 警告 - 使用率 : 88% "
               "ストレージ 警告 - 使用率 : 97% プロセス数 警告 - プロセス数 : 250 ]\r\n\r\n")));

  // Block 2 comes after block 1 in the file; its body names the values.
  const std::string block1 = "$3,$one$9,$";
  const std::string block2 =
      "$3,$" + Sjis("資源警告") + "$4,$$[IP]$ $[CPU]$ $(MEMORY)$ " + "$-STORAGE-$ $[PROCESS]$$9,$";
  RemoteResourceMail(MailSettingsBytes(kMailBlock1 | kMailBlock2, block1, block2),
                     ResourceDevice(0x01));
  EXPECT_EQ(TmpFile("m9-40000123-2.ini"),
            Expected("-FLDAC1", Sjis("資源警告"), "watch@example.jp", "copy@example.jp", {},
                     "[198.18.0.10] [CPU:95%] (MEMORY:88%) -STORAGE:97%- [PROCESS:250]\r\n"));
}

TEST_F(MailRoutinesTest, BlockLengthsPastTheBytesHeldReadOnlyWhatIsThere) {
  std::string bytes = MailSettingsBytes(kMailBlock2, "", "$3,$" + Sjis("資源警告") + "$9,$");
  DeviceMailHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  header.block1Length = 60000;  // reaches far past the bytes the monitor read
  header.block2Length = 60000;
  std::memcpy(bytes.data(), &header, sizeof header);
  RemoteResourceMail(bytes, ResourceDevice(0x01));
  RemoteResourceMail(bytes.substr(0, 100), ResourceDevice(0x01));  // not even a header
  EXPECT_EQ(TmpFiles(), (std::vector<std::string>{"m9-00000000-1.ini", "m9-40000123-1.ini"}));
}

TEST_F(MailRoutinesTest, DeviceReportAttachesTheReportCsvFirst) {
  std::strcpy(EngineSettings.siteName, Sjis("本社").c_str());
  const std::string tmp = dir_.File("Tmp");
  DeviceReportMail(std::vector<std::string>{tmp + "/本館ハブ.202405010900.csv", tmp + "/b.csv"},
                   tmp + "/device_all.csv", Sjis("本社"));
  EXPECT_EQ(
      TmpFile("d1-00000099-1.ini"),
      Expected("-FLDBAC1", Sjis("検知済みデバイスの状況報告"), "watch@example.jp",
               "copy@example.jp",
               {tmp + "/device_all.csv", tmp + Sjis("/本館ハブ.202405010900.csv"), tmp + "/b.csv"},
               Sjis("[本社]\r\n検知済みデバイスの稼働状況のCSVファイルを送付します。\r\n\r\n")));
}

TEST_F(MailRoutinesTest, OnlyABccGivesNoCcLine) {
  MailEnvRecord env = Settings();
  std::strcpy(env.ccBcc, "$2$,audit@example.jp$9$,");
  WriteSettings(env);
  SwitchDownMail("198.18.0.2");
  const std::string file = TmpFile("s1-07FFFFFF-1.ini");
  EXPECT_EQ(file.find("-RC"), std::string::npos);
  EXPECT_NE(file.find("\r\n-RB audit@example.jp\r\n"), std::string::npos);
}

TEST_F(MailRoutinesTest, IncompleteSettingsWriteNoFileAndStartNoMailer) {
  const struct {
    const char* name;
    void (*change)(MailEnvRecord&);
  } cases[] = {
      {"empty recipient", [](MailEnvRecord& env) { env.recipient[0] = '\0'; }},
      {"empty sender", [](MailEnvRecord& env) { env.sender[0] = '\0'; }},
      {"empty server", [](MailEnvRecord& env) { env.smtpServer[0] = '\0'; }},
      {"port 0", [](MailEnvRecord& env) { env.smtpPort = 0; }},
      {"port past 65535", [](MailEnvRecord& env) { env.smtpPort = 70000; }},
      {"a recipient of line ends only",
       [](MailEnvRecord& env) { std::strcpy(env.recipient, "\r\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MailEnvRecord env = Settings();
    c.change(env);
    WriteSettings(env);
    SwitchDownMail("198.18.0.2");
    DeviceResourceMail(ResourceDevice(0x01));
    EXPECT_TRUE(TmpFiles().empty());
    EXPECT_EQ(Starts(), "");
  }
  ::unlink(dir_.File("Install/alert_env.ctl").c_str());
  SwitchDownMail("198.18.0.2");
  EXPECT_TRUE(TmpFiles().empty());
  EXPECT_EQ(Starts(), "");
}

TEST_F(MailRoutinesTest, ASettingsFileShorterThanItsHeadStillSendsTheMail) {
  // The settings up to the end of the recipient: no CC/BCC block, nothing after it.
  const MailEnvRecord env = Settings();
  const std::string bytes(reinterpret_cast<const char*>(&env), sizeof env);
  testing::WriteWholeFile(dir_.File("Install/alert_env.ctl"), bytes.substr(0, 441));
  SwitchDownMail("198.18.0.2");
  const std::string file = TmpFile("s1-07FFFFFF-1.ini");
  EXPECT_NE(file.find("\r\n-S mail.example.jp:25\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\n-A watch@example.jp\r\n-RT admin@example.jp\r\n# \r\n"),
            std::string::npos);
  EXPECT_EQ(Starts(), "-CD " + dir_.File("Tmp/s1-07FFFFFF-1.ini") + "\n");
}

TEST_F(MailRoutinesTest, EveryMailHasAFileOfItsOwnThatOnlyTheEngineMayChange) {
  // A file of the first name already there (left over, or put there by someone else) is never
  // written into.
  testing::WriteWholeFile(dir_.File("Tmp/s1-07FFFFFF-1.ini"), "someone else's");
  SwitchDownMail("198.18.0.2");
  SwitchDownMail("198.18.0.3");
  EXPECT_EQ(TmpFile("s1-07FFFFFF-1.ini"), "someone else's");
  EXPECT_NE(TmpFile("s1-07FFFFFF-2.ini").find("198.18.0.2]"), std::string::npos);
  EXPECT_NE(TmpFile("s1-07FFFFFF-3.ini").find("198.18.0.3]"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(dir_.File("Tmp/s1-07FFFFFF-2.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0040u) << "the group may read it, nobody else may change it";
}

TEST_F(MailRoutinesTest, ATmpOpenToEveryoneIsClosedBeforeAMail) {
  ::chmod(dir_.File("Tmp").c_str(), 0777);
  SwitchDownMail("198.18.0.2");
  struct stat st {};
  ASSERT_EQ(::stat(dir_.File("Tmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u);
  EXPECT_EQ(TmpFiles(), std::vector<std::string>{"s1-07FFFFFF-1.ini"});
}

TEST_F(MailRoutinesTest, AMissingMailerLeavesTheArgumentFile) {
  UseMailer(dir_.File("no-such-mailer"));
  SwitchDownMail("198.18.0.2");
  EXPECT_EQ(TmpFiles(), std::vector<std::string>{"s1-07FFFFFF-1.ini"});
  EXPECT_EQ(Starts(), "");
}

TEST(MailTextTest, BodyLineEndsAndOneLineFields) {
  const struct {
    std::string body;
    std::string finished;  // MailBodyFinish
    std::string trimmed;   // MailTemplateBodyTrim
  } cases[] = {
      {"", "", ""},
      {"\r\n\r\n", "\r\n\r\n", ""},
      {"one", "one\r\n", "one"},
      {"one\r\ntwo", "one\r\ntwo\r\n", "one\r\ntwo"},
      {"one\r\ntwo\r\n\r\n\n", "one\r\ntwo\r\n\r\n\r\n", "one\r\ntwo"},
      {"a\nb\rc\r\n", "a\r\nb\r\nc\r\n", "a\nb\rc"},
      {"last line blank\r", "last line blank\r\n", "last line blank"},
      {Sjis("本文\r\n以上"), Sjis("本文\r\n以上\r\n"), Sjis("本文\r\n以上")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(MailBodyFinish(c.body), c.finished);
    EXPECT_EQ(MailTemplateBodyTrim(c.body), c.trimmed);
  }
  EXPECT_EQ(MailLineField("a\r\n-RB x@y.jp\n"), "a-RB x@y.jp");
  // "ソ" is 83 5C in Shift_JIS and "ー" is 81 5B: second bytes that are no characters of their own.
  EXPECT_EQ(MailPlaceholdersReplace(Sjis("ソー$[CNT]$"),
                                    std::vector<MailPlaceholder>{{"CNT", " 1 "}}, "?"),
            Sjis("ソー[ 1 ]"));
  EXPECT_EQ(MailPlaceholdersReplace("$[CNT $[CNT]$ $[]$ $[CNT]",
                                    std::vector<MailPlaceholder>{{"CNT", "x"}}, "?"),
            "$[CNT [x] $[]$ $[CNT]");
}

}  // namespace
}  // namespace kestrin
