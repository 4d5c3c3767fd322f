#include "manager/dialogs/device_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "manager/dialogs/device_detail.h"
#include "manager/dialogs/resource_warning_settings.h"
#include "manager/dialogs/server_scan_settings.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

constexpr uint32_t kKey = 4711;
constexpr char kNameFile[] = "00-11-22-AA-BB-CC.name.dev";
constexpr char kMailFile[] = "00-11-22-AA-BB-CC.mail.srv";

struct DeviceFixture : ::testing::Test {
  DeviceFixture() : manager(ui) {
    manager.folders.devs = platform::Utf8ToUtf16(dir.Path());
    manager.record.snmpScan = 1;
    manager.record.collectSystemInfo = 1;
    manager.record.collectSoftware = 1;
    manager.record.cpuThreshold = 80;
    manager.record.memoryThreshold = 81;
    manager.record.storageThreshold = 82;
    manager.record.processThreshold = 300;
    LinkedDeviceRow row;
    row.deviceKey = kKey;
    const uint8_t mac[8] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC, 0, 0};
    std::memcpy(row.mac, mac, sizeof mac);
    const uint8_t octets[4] = {198, 18, 0, 7};
    std::memcpy(row.octets, octets, 4);
    row.osType = 1;
    row.texts[kTextDnsName] = "host7.example";
    row.texts[kTextNetbiosName] = "-----";
    manager.tables.linked.rows.push_back(row);
  }

  // A name record written at the documented offsets.
  void WriteName(const std::function<void(std::string&)>& fill) {
    std::string bytes(600, '\0');
    fill(bytes);
    WriteWholeFile(dir.File(kNameFile), bytes);
  }
  std::string Name() { return ReadWholeFile(dir.File(kNameFile)); }
  void Open() { ASSERT_TRUE(DeviceSettingsOpen(manager, kKey, form, values)); }
  void Confirm() { ASSERT_FALSE(DeviceSettingsApply(form, values)); }

  testing::TempDir dir;
  testing::FakeManagerUi ui;
  Manager manager;
  DeviceSettingsForm form;
  DialogValues values;
};

TEST_F(DeviceFixture, OpensWithTheRecordAndTheViewShown) {
  WriteName([](std::string& b) {
    b[1] = 1;
    b[10] = 0x03;
    b[11] = 0x01;
    b[94] = 2;
    b[126] = 251;  // outside 5..250
    b[127] = 3;    // outside 15..250
    b.replace(128, 6, "public");
    b.replace(224, 5, "Sato.");
  });
  Open();
  EXPECT_EQ(values.Text(kDevHostName), u"host7.example");
  EXPECT_EQ(values.Text(kDevComputerName), u"-----");
  EXPECT_EQ(values.Text(kDevAddress), u"198.18.0.7");
  EXPECT_EQ(values.Text(kDevAdministrator), u"Sato.");
  EXPECT_EQ(values.Text(kDevReadCommunity), u"public");
  EXPECT_TRUE(values.Checked(kDevSoftware));
  EXPECT_TRUE(values.Checked(kDevServer));
  EXPECT_TRUE(values.Checked(kDevServerSearch));
  EXPECT_TRUE(values.Checked(kDevHostResources));
  EXPECT_EQ(values.Choice(kDevDiskUnit), 0);  // "1000KB"
  EXPECT_EQ(values.Text(kDevScanInterval), u"5");
  EXPECT_EQ(form.image.byte127, 15);
  EXPECT_EQ(form.header.deviceId, kKey);
  EXPECT_STREQ(form.header.addressText, "198.18.0.7");

  ControlStates states = DeviceSettingsStates(form, values);
  EXPECT_TRUE(states.enabled[kDevServerSettings]);
  EXPECT_TRUE(states.enabled[kDevResourceSettings]);
  EXPECT_FALSE(states.enabled[kDevSoftware]);  // only with terminal information
  EXPECT_FALSE(states.enabled[kDevShareSecurity]);
  values.checks[kDevServer] = false;
  DeviceSettingsBoxClicked(form, values, kDevServer);
  EXPECT_FALSE(values.Checked(kDevServerSearch));
  states = DeviceSettingsStates(form, values);
  EXPECT_FALSE(states.enabled[kDevServerSearch]);
  EXPECT_FALSE(states.enabled[kDevServerSettings]);
  EXPECT_FALSE(DeviceSettingsOpen(manager, kKey + 1, form, values));
}

// A hub's view that holds another device of the same id before it (a list written before new ids
// were checked): the settings are those of the device chosen in the linked-device list, and its
// files are the ones written; with no device chosen, the first of the id.
TEST_F(DeviceFixture, TheChosenDeviceOfAnIdIsTheOneSet) {
  LinkedDeviceRow other = manager.tables.linked.rows[0];
  other.mac[5] = 0x01;
  manager.tables.linked.rows.insert(manager.tables.linked.rows.begin(), other);
  manager.chosen.linked.Choose(LinkedDeviceKeyOf(manager.tables.linked.rows[1]));
  Open();
  EXPECT_EQ(form.mac[5], 0xCC);
  EXPECT_EQ(form.header.mac[5], 0xCC);
  EXPECT_EQ(form.namePath, platform::Utf8ToUtf16(dir.File(kNameFile)));
  manager.chosen = DeviceChoices{};
  Open();
  EXPECT_EQ(form.mac[5], 0x01);
}

TEST_F(DeviceFixture, APrinterChangesOnlyItsAdministratorAndCommunities) {
  manager.tables.linked.rows[0].osType = 14;
  Open();
  const ControlStates states = DeviceSettingsStates(form, values);
  for (int id :
       {kDevTerminalInfo, kDevSoftware, kDevAntivirus, kDevHostResources, kDevResourceSettings,
        kDevDiskUnit, kDevScanInterval, kDevShareSecurity, kDevServer, kDevServerSearch,
        kDevServerSettings, kDevResourceGroup, kDevDiskUnitLabel, kDevIntervalLabel}) {
    EXPECT_FALSE(states.enabled.at(id)) << id;
  }
  EXPECT_EQ(states.enabled.count(kDevAdministrator), 0u);
  values.texts[kDevAdministrator] = u"総務課";
  values.texts[kDevWriteCommunity] = u"w-comm";
  Confirm();
  const std::string name = Name();
  ASSERT_EQ(name.size(), 600u);
  EXPECT_EQ(std::string(name.data() + 224), platform::Utf16ToCp932(u"総務課"));
  EXPECT_EQ(std::string(name.data() + 152), "w-comm");
  EXPECT_FALSE(FileExists(dir.File(kMailFile)));
}

TEST_F(DeviceFixture, OverlongTextsAreRefusedWithTheirLimits) {
  WriteName([](std::string& b) { b.replace(224, 3, "old"); });
  Open();
  values.texts[kDevAdministrator] = std::u16string(39, u'a');
  std::optional<DialogRefusal> refusal = DeviceSettingsApply(form, values);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->text, u"管理者名は、38 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_EQ(refusal->control, kDevAdministrator);
  EXPECT_EQ(refusal->restore, u"old");
  EXPECT_EQ(std::string(Name().data() + 224), "old");

  values.texts[kDevAdministrator] = std::u16string(38, u'a');
  values.texts[kDevWriteCommunity] = std::u16string(23, u'c');
  refusal = DeviceSettingsApply(form, values);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->text, u"コミュニティ名称は、22 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_EQ(refusal->control, kDevWriteCommunity);

  values.texts[kDevWriteCommunity] = std::u16string(22, u'c');
  Confirm();
  EXPECT_EQ(std::string(Name().data() + 224), std::string(38, 'a'));
  EXPECT_EQ(std::string(Name().data() + 152), std::string(22, 'c'));
}

TEST_F(DeviceFixture, WithoutTheSiteSnmpScanHostResourcesAreOff) {
  WriteName([](std::string& b) {
    b[11] = 0x07;
    b[15] = 1;
  });
  WriteWholeFile(dir.File(kMailFile), std::string("\x01\x00", 2) + std::string(242, '\0'));
  manager.record.snmpScan = 2;
  Open();
  EXPECT_FALSE(values.Checked(kDevHostResources));
  const ControlStates states = DeviceSettingsStates(form, values);
  EXPECT_FALSE(states.enabled.at(kDevHostResources));
  EXPECT_FALSE(states.enabled.at(kDevScanInterval));
  Confirm();
  EXPECT_EQ(Name()[11], 0);
  EXPECT_EQ(Name()[15], 0);
  EXPECT_FALSE(FileExists(dir.File(kMailFile)));
}

TEST_F(DeviceFixture, ServerScanWithoutHostResourcesKeepsTheMailFile) {
  WriteName([](std::string& b) {
    b[7] = 1;
    b[10] = 0x03;
  });
  manager.record.snmpScan = 2;
  Open();
  Confirm();
  const std::string mail = ReadWholeFile(dir.File(kMailFile));
  ASSERT_EQ(mail.size(), 244u);
  EXPECT_EQ(mail[0], 1);
  EXPECT_EQ(mail[1], 0);
  EXPECT_EQ(Name()[7], 1);
}

TEST_F(DeviceFixture, TurningOffResourcesAndServerSearchDeletesTheMailFile) {
  WriteName([](std::string& b) {
    b[7] = 1;
    b[10] = 0x03;
    b[11] = 0x03;
    b[14] = 1;
    b[15] = 1;
  });
  WriteWholeFile(dir.File(kMailFile), std::string("\x01\x00", 2) + std::string(242, '\0'));
  Open();
  values.checks[kDevHostResources] = false;
  DeviceSettingsBoxClicked(form, values, kDevHostResources);
  values.checks[kDevServerSearch] = false;
  Confirm();
  EXPECT_FALSE(FileExists(dir.File(kMailFile)));
  const std::string name = Name();
  EXPECT_EQ(name[7], 0);
  EXPECT_EQ(name[14], 0);
  EXPECT_EQ(name[15], 0);
  EXPECT_EQ(name[10], 0x01);
}

TEST_F(DeviceFixture, APortOfZeroTakesTheDefaultAndSwitchesItsProbeOff) {
  WriteName([](std::string& b) { b[10] = 0x03; });
  Open();
  ServerScanOpen(form, values);
  EXPECT_EQ(values.Text(kScanPortFirst + 3), u"110");
  EXPECT_EQ(values.Text(kScanInterval), u"5");
  values.checks[kScanOn] = true;
  values.checks[kScanFtp + 3] = true;  // POP3
  values.checks[kScanFtp] = true;      // FTP
  values.texts[kScanPortFirst + 3] = u"0";
  values.texts[kScanPortFirst] = u"2121";
  values.texts[kScanPortFirst + 5] = u"8080";  // USER1, not probed
  values.texts[kScanInterval] = u"60";
  ASSERT_FALSE(ServerScanApply(form, values));
  Confirm();
  const std::string name = Name();
  uint16_t port = 0;
  std::memcpy(&port, name.data() + 52, 2);
  EXPECT_EQ(port, 110);
  EXPECT_EQ(name[30], 0);
  std::memcpy(&port, name.data() + 40, 2);
  EXPECT_EQ(port, 2121);
  EXPECT_EQ(name[24], 1);
  std::memcpy(&port, name.data() + 60, 2);
  EXPECT_EQ(port, 8080);
  EXPECT_EQ(name[34], 0);
  EXPECT_EQ(static_cast<uint8_t>(name[125]), 60);
  EXPECT_EQ(name[7], 1);
}

// An interval outside its range is refused with a message that names the range, and the field
// shows its stored value again: "1" typed was stored as 5 without a word.
TEST_F(DeviceFixture, IntervalsOutsideTheirRangesAreRefusedWithTheRange) {
  WriteName([](std::string& b) {
    b[7] = 1;
    b[10] = 0x03;
    b[11] = 0x01;
    b[125] = 30;
    b[126] = 40;
  });
  const struct Case {
    const char16_t* typed;
    int stored;  // 0: refused
  } serverCases[] = {{u"1", 0}, {u"4", 0}, {u"255", 0}, {u"", 0}, {u"5", 5}, {u"254", 254}},
    resourceCases[] = {{u"1", 0}, {u"251", 0}, {u"0", 0}, {u"5", 5}, {u"250", 250}};
  for (const Case& c : serverCases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.typed));
    Open();
    ServerScanOpen(form, values);
    values.checks[kScanOn] = true;
    values.texts[kScanInterval] = c.typed;
    const auto refusal = ServerScanApply(form, values);
    if (c.stored == 0) {
      ASSERT_TRUE(refusal);
      EXPECT_EQ(refusal->text, u"スキャン間隔は、5 ～ 254 分の範囲で入力して下さい。");
      EXPECT_EQ(refusal->control, kScanInterval);
      EXPECT_EQ(refusal->restore, u"30");
      EXPECT_EQ(form.image.serverScanMinutes, 30);  // nothing taken
    } else {
      ASSERT_FALSE(refusal);
      EXPECT_EQ(form.image.serverScanMinutes, c.stored);
    }
  }
  for (const Case& c : resourceCases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.typed));
    Open();
    values.texts[kDevScanInterval] = c.typed;
    const auto refusal = DeviceSettingsApply(form, values);
    if (c.stored == 0) {
      ASSERT_TRUE(refusal);
      EXPECT_EQ(refusal->text, u"スキャン間隔は、5 ～ 250 分の範囲で入力して下さい。");
      EXPECT_EQ(refusal->control, kDevScanInterval);
      EXPECT_EQ(refusal->restore, u"40");
      EXPECT_EQ(static_cast<uint8_t>(Name()[126]), 40);
    } else {
      ASSERT_FALSE(refusal);
      EXPECT_EQ(static_cast<uint8_t>(Name()[126]), c.stored);
    }
  }
}

TEST_F(DeviceFixture, ABlockWithOnlyATitleIsItsMarksAroundIt) {
  WriteName([](std::string& b) { b[10] = 0x03; });
  Open();
  ServerScanOpen(form, values);
  values.checks[kScanOn] = true;
  values.checks[kScanMail] = true;
  values.checks[kScanCustomMail] = true;
  values.texts[kScanSender] = u"monitor@example.jp";
  ASSERT_FALSE(ServerScanApply(form, values));
  DialogValues text;
  MailTextOpen(form, 0, text);
  text.texts[kMailTitle] = u"Down";
  MailTextApply(form, 0, text);
  Confirm();
  const std::string mail = ReadWholeFile(dir.File(kMailFile));
  ASSERT_EQ(mail.size(), 244u + 12u);
  EXPECT_EQ(mail[0], 1);
  EXPECT_EQ(mail[1], 1);
  EXPECT_EQ(mail.substr(2, 6), std::string("\x0c\x00\x0c\x00\x00\x00", 6));
  EXPECT_EQ(mail.substr(8, 4), std::string("\x67\x12\x00\x00", 4));  // 4711
  EXPECT_EQ(mail.substr(12, 6), std::string("\x00\x11\x22\xAA\xBB\xCC", 6));
  EXPECT_EQ(std::string(mail.data() + 20), "198.18.0.7");
  EXPECT_EQ(std::string(mail.data() + 52), "monitor@example.jp");
  EXPECT_EQ(mail.substr(244), "$3,$Down$9,$");
  EXPECT_EQ(Name()[14], 1);
}

TEST_F(DeviceFixture, ANewServerGetsItsMailBlockAtTheNextConfirmation) {
  Open();
  values.checks[kDevServer] = true;
  values.checks[kDevServerSearch] = true;
  ServerScanOpen(form, values);
  values.checks[kScanOn] = true;
  values.checks[kScanMail] = true;
  ASSERT_FALSE(ServerScanApply(form, values));
  Confirm();
  EXPECT_EQ(ReadWholeFile(dir.File(kMailFile)).size(), 244u);
  EXPECT_EQ(Name()[10], 0x03);

  Open();
  Confirm();
  const std::string mail = ReadWholeFile(dir.File(kMailFile));
  EXPECT_EQ(mail[1], 1);
  EXPECT_EQ(mail.substr(244), "$9,$");
}

TEST_F(DeviceFixture, ADeviceWhoseServicesAreSearchedIsMarkedForTheDetail) {
  struct Case {
    const char* name;
    bool server;
    bool serverSearch;
    bool optionScan;  // box 1101 of the server option scan
    bool http;        // the one service probed
    uint8_t byte13;
    std::vector<std::u16string> detail;
  };
  const std::vector<std::u16string> notSearched = {u"サーバー登録有り・サービス検索無し"};
  const Case cases[] = {
      {"searched", true, true, true, true, 1, {u"HTTPサービス - (稼働中)"}},
      {"no service to probe", true, true, true, false, 0, notSearched},
      {"option scan off", true, true, false, true, 0, notSearched},
      {"no extended search", true, false, true, true, 0, notSearched},
      {"no server", false, false, true, true, 0, {u"サーバー登録無し"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A record marked before, whose HTTP service the monitor found running.
    WriteName([](std::string& b) {
      b[10] = 0x03;
      b[13] = 1;
      b[80] = 1;
    });
    Open();
    ServerScanOpen(form, values);
    values.checks[kScanOn] = c.optionScan;
    values.checks[kScanFtp + 4] = c.http;
    ASSERT_FALSE(ServerScanApply(form, values));
    values.checks[kDevServer] = c.server;
    values.checks[kDevServerSearch] = c.serverSearch;
    Confirm();
    const std::string name = Name();
    EXPECT_EQ(name[13], c.byte13);
    EXPECT_EQ(name[12], 0);

    LinkedDeviceRow row = manager.tables.linked.rows[0];
    row.serverFlags = static_cast<uint8_t>(name[10]);
    const DetailSources sources{manager.folders.devs, {}, 0};
    EXPECT_EQ(DeviceDetailFill(row, sources).serverServices, c.detail);
  }
}

TEST_F(DeviceFixture, WhatTheEngineWroteMeanwhileSurvives) {
  WriteName([](std::string& b) { b.replace(264, 5, "dns-1"); });
  Open();
  // The engine's search and monitor write while the dialog is open.
  WriteName([](std::string& b) {
    b[5] = 1;
    b[72] = 2;
    b.replace(176, 4, "Http");
    b.replace(264, 5, "dns-2");
    b.replace(480, 4, "user");
    b.replace(520, 5, "descr");
  });
  values.texts[kDevAdministrator] = u"admin";
  Confirm();
  const std::string name = Name();
  EXPECT_EQ(name[5], 1);
  EXPECT_EQ(name[72], 2);
  EXPECT_EQ(std::string(name.data() + 176), "Http");
  EXPECT_EQ(std::string(name.data() + 264), "dns-2");
  EXPECT_EQ(std::string(name.data() + 480), "user");
  EXPECT_EQ(std::string(name.data() + 520), "descr");
  EXPECT_EQ(std::string(name.data() + 224), "admin");
}

TEST_F(DeviceFixture, ResourceWarningsTakeTheSiteLevelsAndTheirMail) {
  WriteName([](std::string& b) {
    b[7] = 1;
    b[10] = 0x03;
    b[11] = 0x01;
    b[88] = 60;
  });
  Open();
  // Dialog 418 has controls of its own, whose ids dialog 416 uses for others.
  DialogValues warn;
  ResourceWarningOpen(form, manager.record, warn);
  EXPECT_EQ(warn.Text(kWarnCpu), u"60");
  EXPECT_EQ(warn.Text(kWarnMemory), u"81");
  EXPECT_EQ(warn.Text(kWarnProcesses), u"300");
  EXPECT_FALSE(ResourceWarningStates(warn).enabled.at(kWarnLevels));

  warn.checks[kWarnCheck] = true;
  warn.checks[kWarnLevels] = true;
  warn.checks[kWarnMail] = true;
  warn.checks[kWarnCustomMail] = true;
  warn.texts[kWarnStorage] = u"95";
  warn.texts[kWarnRecipient] = std::u16string(47, u'r');
  std::optional<DialogRefusal> refusal = ResourceWarningApply(form, warn);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->text, u"メールアドレスは、46 文字数（半角文字数）以内に収めて下さい。");
  EXPECT_EQ(refusal->control, kWarnRecipient);
  warn.texts[kWarnRecipient] = u"ops@example.jp";
  warn.texts[kWarnCc] = u"cc@example.jp";
  ASSERT_FALSE(ResourceWarningApply(form, warn));
  DialogValues text;
  text.texts[kMailTitle] = u"CPU";
  text.texts[kMailBody] = u"line1\nline2";
  MailTextApply(form, 1, text);
  Confirm();
  const std::string name = Name();
  EXPECT_EQ(name[11], 0x07);
  EXPECT_EQ(name[15], 1);
  EXPECT_EQ(name[88], 60);
  EXPECT_EQ(name[90], 95);
  const std::string mail = ReadWholeFile(dir.File(kMailFile));
  EXPECT_EQ(mail[1], 2);
  EXPECT_EQ(mail.substr(4, 2), std::string(2, '\0'));
  EXPECT_EQ(std::string(mail.data() + 196), "ops@example.jp");
  EXPECT_EQ(mail.substr(244), "$1,$cc@example.jp$3,$CPU$4,$line1\r\nline2$9,$");

  // Opened again, the dialogs show what was stored.
  Open();
  ResourceWarningOpen(form, manager.record, values);
  EXPECT_TRUE(values.Checked(kWarnCustomMail));
  EXPECT_EQ(values.Text(kWarnCc), u"cc@example.jp");
  MailTextOpen(form, 1, text);
  EXPECT_EQ(text.Text(kMailBody), u"line1\nline2");
}

TEST_F(DeviceFixture, ANegativeWarningLevelTakesThePresetInsteadOfWrapping) {
  // "-5" would wrap to a level of 251 % and "-1" to 65,535 processes: levels no host reaches,
  // so the warning would be off without a word. They take the presets as the site's levels do.
  Open();
  ResourceWarningOpen(form, manager.record, values);
  values.checks[kWarnCheck] = true;
  values.checks[kWarnLevels] = true;
  values.texts[kWarnCpu] = u"-5";
  values.texts[kWarnMemory] = u"80";
  values.texts[kWarnStorage] = u"-9";
  values.texts[kWarnProcesses] = u"-1";
  ASSERT_FALSE(ResourceWarningApply(form, values));
  EXPECT_EQ(form.image.warnCpuPercent, 75);
  EXPECT_EQ(form.image.warnMemoryPercent, 80);
  EXPECT_EQ(form.image.warnStoragePercent, 90);
  EXPECT_EQ(form.image.warnProcesses, 100);
}

TEST_F(DeviceFixture, AMailFileWithLengthsPastItsEndIsReadAsFarAsItGoes) {
  std::string mail("\x01\x03\x40\x00\x30\x00\x30\x00", 8);
  mail += std::string(236, '\0');
  mail += "$3,$cut$9,$";
  WriteWholeFile(dir.File(kMailFile), mail);
  Open();
  EXPECT_EQ(form.blocks[0].title, "cut");
  EXPECT_EQ(form.blocks[1].title, "");
  EXPECT_EQ(form.header.block1Length, 0);
}

TEST_F(DeviceFixture, LinksPutInPlaceOfTheFilesAreNeitherReadNorWrittenThrough) {
  // Any member of the group may put a link where the device's files belong.
  const std::string target = dir.File("elsewhere");
  std::string mail("\x01\x01\x08\x00\x08\x00\x00\x00", 8);
  mail += std::string(236, '\0') + "$3,$x$9,$";
  WriteWholeFile(target, mail);
  ASSERT_EQ(::symlink(target.c_str(), dir.File(kMailFile).c_str()), 0);
  ASSERT_EQ(::symlink(target.c_str(), dir.File(kNameFile).c_str()), 0);
  Open();
  EXPECT_EQ(form.blocks[0].title, "");
  EXPECT_EQ(form.image.collectTerminalInfo, 0);
  values.checks[kDevHostResources] = true;
  DeviceSettingsBoxClicked(form, values, kDevHostResources);
  values.texts[kDevAdministrator] = u"admin";
  // The write is refused and said so, and the dialog stays open.
  const std::optional<DialogRefusal> refusal = DeviceSettingsApply(form, values);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->kind, MessageKind::kError);
  EXPECT_NE(refusal->text.find(u"ファイルの出力に失敗しました。"), std::u16string::npos);
  EXPECT_EQ(ReadWholeFile(target), mail);
}

TEST_F(DeviceFixture, ANameRecordThatCannotBeWrittenKeepsTheDialogOpen) {
  Open();
  ASSERT_EQ(::mkdir(dir.File(kNameFile).c_str(), 0700), 0);
  values.texts[kDevAdministrator] = u"admin";
  const std::optional<DialogRefusal> refusal = DeviceSettingsApply(form, values);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->kind, MessageKind::kError);
  EXPECT_NE(refusal->text.find(platform::Utf8ToUtf16(dir.File(kNameFile))), std::u16string::npos);
}

TEST_F(DeviceFixture, MarksTypedIntoATextAreDropped) {
  DialogValues text;
  // Taking out one mark can join the bytes around it into another.
  text.texts[kMailTitle] = u"a$4,$b$1$1,$,$c";
  MailTextApply(form, 0, text);
  EXPECT_EQ(form.blocks[0].title, "abc");
  // A text that would end the mark before it or begin the one after it loses those bytes.
  text.texts[kMailTitle] = u"9,$title$1,";
  MailTextApply(form, 0, text);
  EXPECT_EQ(form.blocks[0].title, "title");
}

}  // namespace
}  // namespace kestrin
