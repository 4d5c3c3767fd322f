// The device detail view and its service view over hand-made rows and files: the texts of every
// field, the three lists, the service choice, and files that are missing, short, links or FIFOs.

#include "manager/dialogs/device_detail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/manager/dialogs/detail_fixture.h"

namespace kestrin {
namespace {

using testing::DetailFixture;
using testing::Seconds;

TEST(DeviceDetailTest, ShowsTheRowsFieldsInTheirForms) {
  DetailFixture f;
  f.row.status = 2;
  f.row.osType = 10;
  f.row.texts[kTextDnsName] = "files01.example";
  f.row.texts[kTextNetbiosName] = "FILES01";
  f.row.texts[kTextOs] = "Linux";
  f.row.texts[kTextVendor] = "\x83\x65\x83\x58\x83\x67";  // テスト in Shift_JIS
  f.row.texts[kTextAdministrator] = "-----";
  f.row.texts[kTextReadCommunity] = "site-read";
  f.row.texts[kTextWriteCommunity] = "-----";
  f.row.whiteListed = 2;
  f.row.whiteListedAt = Seconds("20261201083005");
  f.row.firstDetected = Seconds("20250102030405");
  f.row.lastUpdated = 0;
  f.WriteScanNow(std::string("2026/12/16 09:00:00\0", 20));

  const DeviceDetail d = DeviceDetailFill(f.row, f.sources);
  const std::pair<int, std::u16string> expected[] = {
      {578, u"停止中"},
      {579, u"UNIX Machine"},
      {580, u"files01.example"},
      {581, u"FILES01"},
      {582, u"Linux"},
      {583, u"テスト"},
      {584, u"-----"},
      {585, u"198.18.4.27"},
      {586, u"00:1B:2C:A0:0F:E1"},
      {587, u"********"},  // a community is never shown
      {588, u"-----"},
      {589, u"手動解除"},
      {590, u"2026/12/01 08:30:05"},
      {591, u"2025/01/02 03:04:05"},
      {592, u"----/--/-- --:--:--"},
      {595, u"アイドル状態"},
      {597, u"2026/12/16 09:00:00"},
  };
  for (const auto& [control, text] : expected) {
    SCOPED_TRACE(control);
    ASSERT_TRUE(d.texts.contains(control));
    EXPECT_EQ(d.texts.at(control), text);
  }
}

TEST(DeviceDetailTest, TextTablesFollowTheirCodes) {
  struct Case {
    uint8_t code;
    std::u16string status;
    std::u16string type;
  };
  const Case cases[] = {
      {0, u"確認がOFF", u"-----"},
      {1, u"起動中", u"Windows Machine"},
      {3, u"ARPテーブル ノンキャッシュ", u"Windows Machine"},
      {4, u"IPアドレスが未取得", u"Windows Machine"},
      {5, u"IPアドレスを無効に変更", u"-----"},
      {6, u"スイッチングハブ停止中", u"-----"},
      {7, u"ベースデバイス ARPテーブル ノンキャッシュ", u"-----"},
      {11, u"ベースデバイス ARPテーブル ノンキャッシュ", u"Mac Machine"},
      {12, u"ベースデバイス ARPテーブル ノンキャッシュ", u"HOST Machine"},
      {13, u"ベースデバイス ARPテーブル ノンキャッシュ", u"VMS Machine"},
      {14, u"ベースデバイス ARPテーブル ノンキャッシュ", u"Print 機器"},
      {15, u"ベースデバイス ARPテーブル ノンキャッシュ", u"Network H/W"},
      {16, u"ベースデバイス ARPテーブル ノンキャッシュ", u"UPS"},
      {255, u"ベースデバイス ARPテーブル ノンキャッシュ", u"UNKNOWN"},
  };
  DetailFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    f.row.status = c.code;
    f.row.osType = c.code;
    const DeviceDetail d = DeviceDetailFill(f.row, f.sources);
    EXPECT_EQ(d.texts.at(578), c.status);
    EXPECT_EQ(d.texts.at(579), c.type);
  }
}

TEST(DeviceDetailTest, AlertDetailAndEngineState) {
  EXPECT_EQ(AlertDetailText(0x80, 0), u"検索スイッチングハブです");
  EXPECT_EQ(AlertDetailText(0x01, 0), u"アラート状態");
  EXPECT_EQ(AlertDetailText(0, 1), u"ホワイトリスト・検索エンジン解除");
  EXPECT_EQ(AlertDetailText(0, 3), u"ホワイトリスト・マネジャー画面解除");
  EXPECT_EQ(AlertDetailText(0, 4), u"-----");

  EXPECT_EQ(EngineStateText(0), u"未起動");
  EXPECT_EQ(EngineStateText(0x01 | 0x02 | 0x20 | 0x04), u"一時停止状態");
  EXPECT_EQ(EngineStateText(0x01 | 0x02 | 0x08), u"検索処理中");
  EXPECT_EQ(EngineStateText(0x01 | 0x04), u"検索処理中");
  EXPECT_EQ(EngineStateText(0x01 | 0x02), u"アイドル状態");
  EXPECT_EQ(EngineStateText(0x01), u"起動処理中");
}

TEST(DeviceDetailTest, LastSearchShowsOnlyAWholeTime) {
  struct Case {
    const char* name;
    std::string bytes;
    bool write;
    std::u16string shown;
  };
  const Case cases[] = {
      {"missing", "", false, u"----/--/-- --:--:--"},
      {"empty", "", true, u"----/--/-- --:--:--"},
      {"first byte 0", std::string(20, '\0'), true, u"----/--/-- --:--:--"},
      {"as written", std::string("2026/12/16 21:05:09\0", 20), true, u"2026/12/16 21:05:09"},
      {"without its NUL", "2026/12/16 21:05:09", true, u"2026/12/16 21:05:09"},
      {"cut short", "2026/12/16 21:0", true, u"----/--/-- --:--:--"},
      {"damaged", "2026/12/16 2x:05:09", true, u"----/--/-- --:--:--"},
      {"longer text", "2026/12/16 21:05:09 and more", true, u"----/--/-- --:--:--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetailFixture f;
    if (c.write) f.WriteScanNow(c.bytes);
    EXPECT_EQ(LastSearchText(f.sources.applicationLogFolder), c.shown);
  }
}

TEST(DeviceDetailTest, ResourceUseOnlyWhenTheHostAnswered) {
  DetailFixture f;
  f.row.values[4] = 37;
  f.row.values[5] = 81;
  f.row.values[6] = 100;
  DeviceDetail d = DeviceDetailFill(f.row, f.sources);
  EXPECT_EQ(d.texts.at(544), u"----");
  EXPECT_EQ(d.texts.at(545), u"----");
  EXPECT_EQ(d.texts.at(546), u"----");
  f.row.hostResourcesAnswered = 1;
  d = DeviceDetailFill(f.row, f.sources);
  EXPECT_EQ(d.texts.at(544), u"37 %");
  EXPECT_EQ(d.texts.at(545), u"81 %");
  EXPECT_EQ(d.texts.at(546), u"100 %");
}

TEST(DeviceDetailTest, DetectedServicesInTheirOrder) {
  struct Case {
    uint8_t bits;
    uint8_t bits2;
    std::vector<std::u16string> items;
    bool button;
  };
  const Case cases[] = {
      {0, 0, {u"サーバーサービスは未検知"}, false},
      {0x90, 0x01, {u"Telnetサービスが稼働", u"FTPサービスが稼働", u"Webサービスが稼働"}, true},
      {0x20, 0, {u"Mailサービスが稼働"}, true},
      {0x40, 0, {u"Mailサービスが稼働"}, true},
      {0x10 | 0x20 | 0x40, 0, {u"FTPサービスが稼働", u"Mailサービスが稼働"}, true},
      // Only DHCP and DNS: nothing to show, and the button stays, opening nothing.
      {0x02 | 0x04 | 0x08, 0, {}, true},
  };
  DetailFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.bits));
    f.row.serviceBits = c.bits;
    f.row.serviceBits2 = c.bits2;
    const DeviceDetail d = DeviceDetailFill(f.row, f.sources);
    EXPECT_EQ(d.detectedServices, c.items);
    EXPECT_EQ(d.serviceButtonEnabled, c.button);
  }
}

TEST(DeviceDetailTest, ServiceChoiceByTheItemsStart) {
  EXPECT_EQ(ServiceChoiceOf(u"Telnetサービスが稼働"), kServiceChoiceTelnet);
  EXPECT_EQ(ServiceChoiceOf(u"FTPサービスが稼働"), kServiceChoiceFtp);
  EXPECT_EQ(ServiceChoiceOf(u"Webサービスが稼働"), kServiceChoiceWeb);
  EXPECT_EQ(ServiceChoiceOf(u"Mailサービスが稼働"), kServiceChoiceMail);
  EXPECT_EQ(ServiceChoiceOf(u"サーバーサービスは未検知"), kServiceChoiceNone);
  EXPECT_EQ(ServiceChoiceOf(u""), kServiceChoiceNone);
}

TEST(DeviceDetailTest, TheHubsOwnEntryHasNothingToVerify) {
  DetailFixture f;
  f.row.deviceFlags = 0x80;
  f.row.nameOptions[1] = 1;
  f.row.serverFlags = 1;
  const DeviceDetail d = DeviceDetailFill(f.row, f.sources);
  EXPECT_EQ(d.texts.at(589), u"検索スイッチングハブです");
  EXPECT_EQ(d.sharedFolders, std::vector<std::u16string>{u"共有フォルダの検証は無効"});
  EXPECT_EQ(d.serverServices, std::vector<std::u16string>{u"サーバー登録は無効"});
}

TEST(DeviceDetailTest, SharedFoldersByTheirState) {
  DetailFixture f;
  // Two whole lines (CR LF and LF), one with two pairs; a last line without an end is not read.
  f.WriteDeviceFile(".shd",
                    "\\\\FILES01\\(Disk)-public\r\n"
                    "no pair here\n"
                    "(Disk)-a)-b\n"
                    "(Disk)-unfinished");
  struct Case {
    uint8_t state;
    std::vector<std::u16string> items;
  };
  const Case cases[] = {
      {0, {u"情報は未取得"}},
      {2, {u"共有フォルダの公開無し"}},
      {9, {u"共有フォルダの検証は無効"}},
      {1, {u"public", u"a)-b", u"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    f.row.nameOptions[1] = c.state;
    EXPECT_EQ(DeviceDetailFill(f.row, f.sources).sharedFolders, c.items);
  }
}

TEST(DeviceDetailTest, SharedFolderItemsStayInTheirBounds) {
  // A CR alone ends a line; an item keeps at most 280 characters; a NUL ends a line's text.
  using namespace std::string_literals;
  const std::string text = "(x)-one\r(x)-"s + std::string(300, 'z') + "\n(x)-two\0hidden)-three\n"s;
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const std::vector<std::u16string> items = SharedFolderItems(bytes);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], u"one");
  EXPECT_EQ(items[1], std::u16string(280, u'z'));
  EXPECT_EQ(items[2], u"two");
}

TEST(DeviceDetailTest, SharedFoldersFromAFileThatIsNotPlain) {
  DetailFixture f;
  f.row.nameOptions[1] = 1;
  // Missing: an empty list.
  EXPECT_TRUE(DeviceDetailFill(f.row, f.sources).sharedFolders.empty());
  // A link to a file elsewhere is not followed.
  testing::WriteWholeFile(f.Outside("secret"), "(x)-secret\n");
  ASSERT_EQ(::symlink(f.Outside("secret").c_str(), f.DeviceFile(".shd").c_str()), 0);
  EXPECT_TRUE(DeviceDetailFill(f.row, f.sources).sharedFolders.empty());
  ::unlink(f.DeviceFile(".shd").c_str());
  // A FIFO nobody writes does not hold the view.
  ASSERT_EQ(::mkfifo(f.DeviceFile(".shd").c_str(), 0600), 0);
  EXPECT_TRUE(DeviceDetailFill(f.row, f.sources).sharedFolders.empty());
}

// A ".name.dev" of 600 bytes with the service fields at their offsets.
std::string NameDev(uint8_t byte13, std::initializer_list<std::pair<int, uint8_t>> services) {
  std::string bytes(600, '\0');
  testing::Put8(bytes, 10, 1);
  testing::Put8(bytes, 13, byte13);
  // Service i: enable byte and state byte.
  constexpr int kEnable[] = {24, 26, 28, 30, 32, 34, 35, 36};
  constexpr int kState[] = {72, 74, 76, 78, 80, 82, 83, 84};
  for (const auto& [service, state] : services) {
    testing::Put8(bytes, kEnable[service], 1);
    testing::Put8(bytes, kState[service], state);
  }
  return bytes;
}

TEST(DeviceDetailTest, ServerServicesFromTheNameRecord) {
  DetailFixture f;
  f.row.serverFlags = 0;
  EXPECT_EQ(DeviceDetailFill(f.row, f.sources).serverServices,
            std::vector<std::u16string>{u"サーバー登録無し"});

  f.row.serverFlags = 1;
  // No record: all zero.
  EXPECT_EQ(DeviceDetailFill(f.row, f.sources).serverServices,
            std::vector<std::u16string>{u"サーバー登録有り・サービス検索無し"});
  f.WriteDeviceFile(".name.dev", NameDev(0, {{0, 1}}));
  EXPECT_EQ(DeviceDetailFill(f.row, f.sources).serverServices,
            std::vector<std::u16string>{u"サーバー登録有り・サービス検索無し"});

  f.WriteDeviceFile(".name.dev",
                    NameDev(1, {{0, 1}, {1, 2}, {2, 0}, {3, 7}, {4, 1}, {5, 0}, {6, 1}, {7, 2}}));
  const std::vector<std::u16string> all = {
      u"FTPサービス - (稼働中)",
      u"TELNETサービス - (停止中)",
      u"SMTPサービス - (未検証)",
      u"POP3サービス - (停止中)",
      u"HTTPサービス - (稼働中)",
      u"ユーザー定義１サービス - (未検証)",
      u"ユーザー定義２サービス - (稼働中)",
      u"ユーザー定義３サービス - (停止中)",
  };
  EXPECT_EQ(DeviceDetailFill(f.row, f.sources).serverServices, all);

  f.WriteDeviceFile(".name.dev", NameDev(1, {{4, 1}, {7, 0}}));
  EXPECT_EQ(DeviceDetailFill(f.row, f.sources).serverServices,
            (std::vector<std::u16string>{u"HTTPサービス - (稼働中)",
                                         u"ユーザー定義３サービス - (未検証)"}));
  // A record cut before the service bytes reads as zero there.
  f.WriteDeviceFile(".name.dev", NameDev(1, {{4, 1}}).substr(0, 20));
  EXPECT_TRUE(DeviceDetailFill(f.row, f.sources).serverServices.empty());
}

TEST(ServiceDetailTest, WebAnswerFileFillsItsFields) {
  DetailFixture f;
  f.row.texts[kTextDnsName] = "www.example";
  f.WriteDeviceFile(".web_info.file",
                    "AnswerCode:200\r\nServer:httpd/2.4\r\nScriptEngine:php\r\n"
                    "X-Powered-By:----------\r\nServer:httpd/2.6\r\n");
  const ControlTexts t = ServiceDetailFill(f.row, kServiceChoiceWeb, f.sources.devsFolder);
  EXPECT_EQ(t.at(571), u"www.example");
  EXPECT_EQ(t.at(572), u"198.18.4.27");
  EXPECT_EQ(t.at(573), u"00:1B:2C:A0:0F:E1");
  EXPECT_EQ(t.at(574), u"WEB サービス");
  EXPECT_EQ(t.at(575), u"200");
  EXPECT_EQ(t.at(576), u"httpd/2.6");   // a later line replaces an earlier one
  EXPECT_EQ(t.at(577), u"----------");  // no Location line
  EXPECT_EQ(t.at(578), u"php");
  EXPECT_EQ(t.at(579), u"----------");
}

TEST(ServiceDetailTest, ALaterEmptyValueReplacesAnEarlierOne) {
  DetailFixture f;
  f.WriteDeviceFile(".web_info.file",
                    "AnswerCode:301\r\nServer:httpd/2.4\r\nLocation:/old\r\n"
                    "Server:\r\nAnswerCode:200\r\nLocation:\nLocation:/new\r\n");
  const ControlTexts t = ServiceDetailFill(f.row, kServiceChoiceWeb, f.sources.devsFolder);
  EXPECT_EQ(t.at(575), u"200");
  EXPECT_EQ(t.at(576), u"");  // the last answer named no server
  EXPECT_EQ(t.at(577), u"/new");
  EXPECT_EQ(t.at(578), u"----------");  // never named
}

TEST(ServiceDetailTest, EachChoiceReadsItsOwnFile) {
  DetailFixture f;
  f.WriteDeviceFile(".tel_info.file", "AnswerCode:T\r\n");
  f.WriteDeviceFile(".ftp_info.file", "AnswerCode:220 \r\nServer:ftpd\r\n");
  f.WriteDeviceFile(".web_info.file", "AnswerCode:W\r\n");
  f.WriteDeviceFile(".mail_info.file", "AnswerCode:M\r\n");
  struct Case {
    uint8_t choice;
    std::u16string name;
    std::u16string code;
  };
  const Case cases[] = {
      {1, u"Telnet サービス", u"T"}, {2, u"FTP サービス", u"220 "}, {3, u"WEB サービス", u"W"},
      {4, u"Mail サービス", u"M"},   {0, u"Mail サービス", u"M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    const ControlTexts t = ServiceDetailFill(f.row, c.choice, f.sources.devsFolder);
    EXPECT_EQ(t.at(574), c.name);
    EXPECT_EQ(t.at(575), c.code);
  }
}

TEST(ServiceDetailTest, MissingOrOddFilesKeepTheDefaults) {
  DetailFixture f;
  ControlTexts t = ServiceDetailFill(f.row, kServiceChoiceFtp, f.sources.devsFolder);
  EXPECT_EQ(t.at(571), u"-----");
  EXPECT_EQ(t.at(575), u"----");
  for (int control = 576; control <= 579; ++control) EXPECT_EQ(t.at(control), u"----------");

  // A key alone on its line, a key in another case, and a last line without an end.
  f.WriteDeviceFile(".ftp_info.file", "AnswerCode\r\nserver:lower\r\nServer:cut");
  t = ServiceDetailFill(f.row, kServiceChoiceFtp, f.sources.devsFolder);
  EXPECT_EQ(t.at(575), u"----");
  EXPECT_EQ(t.at(576), u"----------");

  // Past the first 2,000 bytes nothing is read.
  f.WriteDeviceFile(".ftp_info.file", std::string(1995, '\n') + "Server:late\r\n");
  t = ServiceDetailFill(f.row, kServiceChoiceFtp, f.sources.devsFolder);
  EXPECT_EQ(t.at(576), u"----------");
}

}  // namespace
}  // namespace kestrin
