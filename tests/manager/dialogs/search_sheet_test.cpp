// The search-condition sheet as a user meets it: what each page shows, what its boxes do to the
// others, what OK stores at which offset of the settings record, the refusals, the timer's first
// search, and what reaches the disk and the engine when the sheet ends.

#include "manager/dialogs/search_sheet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "common/control_file.h"
#include "common/mailslot_message.h"
#include "common/stamp.h"
#include "manager/dialogs/search_basic_page.h"
#include "manager/dialogs/search_option_pages.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "platform/run_folder.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FakeManagerUi;
using testing::ScopedEnv;
using testing::TempDir;

// Local civil time as seconds since 2000 from a 14-digit stamp.
uint32_t At(const char* stamp) { return StampToSecondsA(stamp, 2000); }

const uint8_t* Bytes(const ControlRecord& record) {
  return reinterpret_cast<const uint8_t*>(&record);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SearchSheetTest : public ::testing::Test {
 protected:
  SearchSheetTest() : runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  void SetUp() override {
    ASSERT_EQ(::mkdir(dir.File("Install").c_str(), 0700), 0);
    manager.folders.settings.install = platform::Utf8ToUtf16(dir.File("Install"));
    uint32_t error = 0;
    ASSERT_EQ(MailslotCreate(MailslotOwner::kEngine, engineSlot, &error), 0);
    manager.record = ControlRecordDefaults(At("20260303100000"));
  }

  // Opens the sheet and shows the pages a user visits.
  void Open(std::initializer_list<int> pages = {kSearchBasicPage}) {
    SearchSheetOpen(manager, sheet);
    for (const int page : pages) SearchSheetShowPage(sheet, page);
  }

  // Clicks a box: its check turns over and its rule runs.
  void Click(int page, int id) {
    SheetPage& controls = sheet.pages[page];
    ASSERT_TRUE(controls.Enabled(id)) << id;
    controls.Check(id, !controls.Checked(id));
    SearchSheetCommand(sheet, page, id);
  }

  // OK that every shown page accepts, then the end of the sheet.
  void Accept(uint32_t now = At("20260303100700")) {
    DialogRefusal refusal;
    ASSERT_EQ(SearchSheetApply(manager, sheet, now, refusal), -1) << refusal.control;
    SearchSheetEnd(manager, sheet, now);
  }

  std::string Requests() {
    std::string codes;
    MailslotMessage message{};
    uint32_t error = 0;
    while (MailslotRead(engineSlot, message, 0, nullptr, &error) == 0) {
      codes += std::string(&message.letter, 4) + ";";
    }
    return codes;
  }

  SheetPage& Page(int page) { return sheet.pages[page]; }

  TempDir dir;
  ScopedEnv runFolder;
  FakeManagerUi ui;
  Manager manager{ui};
  platform::MailslotReceiver engineSlot;
  SearchSheet sheet;
};

TEST_F(SearchSheetTest, BasicPageShowsTheRecordAndGreysWhatCannotApply) {
  manager.record.arpConsistencyCheck = 1;
  manager.record.pingSearch = 1;
  manager.record.lookUpHostNames = 2;
  manager.record.newDeviceHighlight = 2;
  manager.record.snmpRetries = 2;
  manager.record.snmpTimeout = 500;
  Open();
  const SheetPage& page = Page(kSearchBasicPage);
  EXPECT_TRUE(page.Checked(kBasicArpConsistency));
  EXPECT_TRUE(page.Checked(kBasicPingSearch));
  EXPECT_FALSE(page.Checked(kBasicHostNames));
  EXPECT_TRUE(page.Checked(kBasicHighlightNew));
  EXPECT_TRUE(page.Checked(kBasicHighlightRed));
  EXPECT_TRUE(page.Enabled(kBasicHostNames));
  EXPECT_TRUE(page.Enabled(kBasicHighlightRed));
  EXPECT_EQ(page.Text(kBasicSnmpRetries), u"2");
  EXPECT_EQ(page.Text(kBasicSnmpTimeout), u"5");
  EXPECT_EQ(page.Text(kBasicSiteName), u"Local Kestrin");
  for (const int id : {kBasicActiveDirectory, kBasicAdDomain, kBasicAdUser, kBasicAdPassword}) {
    EXPECT_FALSE(page.Enabled(id)) << id;
  }
  EXPECT_FALSE(SearchSheetTabGreyed(sheet, kSearchOptionPage1));
}

TEST_F(SearchSheetTest, PingSearchOffGreysTheOtherTabsAndStoresItsDependantsOff) {
  manager.record.pingSearch = 1;
  manager.record.lookUpHostNames = 1;
  manager.record.showLostDevices = 1;
  manager.record.windowsExtendedScan = 1;
  manager.record.collectSystemInfo = 1;
  manager.record.engineOption41 = 1;
  Open();
  Click(kSearchBasicPage, kBasicPingSearch);
  EXPECT_TRUE(SearchSheetTabGreyed(sheet, kSearchOptionPage1));
  EXPECT_TRUE(SearchSheetTabGreyed(sheet, kSearchOptionPage2));
  EXPECT_FALSE(SearchSheetTabGreyed(sheet, kSearchBasicPage));
  EXPECT_FALSE(Page(kSearchBasicPage).Checked(kBasicHostNames));
  EXPECT_FALSE(Page(kSearchBasicPage).Enabled(kBasicShowLostDevices));

  Click(kSearchBasicPage, kBasicPingSearch);
  EXPECT_FALSE(SearchSheetTabGreyed(sheet, kSearchOptionPage1));
  Click(kSearchBasicPage, kBasicPingSearch);
  Accept();
  const uint8_t* record = Bytes(manager.record);
  EXPECT_EQ(record[34], 2);
  for (const int offset : {32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 44, 49, 50, 51}) {
    EXPECT_EQ(record[offset], 2) << offset;
  }
}

TEST_F(SearchSheetTest, OverLongTextsAreRefusedAndTheEditShowsTheValueInForce) {
  struct Case {
    int control;
    std::u16string typed;
    std::u16string message;
    std::u16string inForce;
  };
  const Case cases[] = {
      {kBasicSiteName, std::u16string(39, u'S'),
       u"システム名称は、38 文字数（半角文字数）以内に収めて下さい。", u"Local Kestrin"},
      // Twelve double-byte characters are 24 bytes.
      {kBasicReadCommunity, std::u16string(12, u'漢'),
       u"コミュニティ名称は、22 文字数（半角文字数）以内に収めて下さい。", u"quorly"},
      {kBasicWriteCommunity, std::u16string(23, u'w'),
       u"コミュニティ名称は、22 文字数（半角文字数）以内に収めて下さい。", u"mendora"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Open();
    Page(kSearchBasicPage).SetText(c.control, c.typed);
    Click(kSearchBasicPage, kBasicArpConsistency);
    DialogRefusal refusal;
    EXPECT_EQ(SearchSheetApply(manager, sheet, At("20260303100700"), refusal), kSearchBasicPage);
    EXPECT_EQ(refusal.kind, MessageKind::kError);
    EXPECT_EQ(refusal.text, c.message);
    EXPECT_EQ(refusal.control, c.control);
    EXPECT_EQ(refusal.restore, c.inForce);
    EXPECT_EQ(Page(kSearchBasicPage).Text(c.control), c.inForce);
    // Nothing was stored before every check passed.
    EXPECT_EQ(std::memcmp(&sheet.copy, &manager.record, sizeof sheet.copy), 0);
  }
}

TEST_F(SearchSheetTest, BasicOkStoresOptionsTextsAndCorrectedNumbers) {
  struct Case {
    std::u16string retries, timeout;
    uint8_t storedRetries;
    uint16_t storedTimeout;
  };
  const Case cases[] = {
      {u"3", u"10", 3, 1000}, {u"0", u"3", 0, 300}, {u"7", u"2", 0, 300}, {u"", u"11", 0, 300}};
  for (const Case& c : cases) {
    Open();
    SheetPage& page = Page(kSearchBasicPage);
    page.SetText(kBasicSnmpRetries, c.retries);
    page.SetText(kBasicSnmpTimeout, c.timeout);
    page.SetText(kBasicSiteName, u"  本社 ");
    page.SetText(kBasicReadCommunity, u"public");
    DialogRefusal refusal;
    ASSERT_EQ(SearchSheetApply(manager, sheet, At("20260303100700"), refusal), -1);
    const uint8_t* copy = Bytes(sheet.copy);
    EXPECT_EQ(copy[17], c.storedRetries);
    EXPECT_EQ(copy[18] | copy[19] << 8, c.storedTimeout);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy + 17576)),
              platform::Utf16ToCp932(u"本社"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy + 17632)), "public");
    EXPECT_EQ(copy[17622], 2);
    EXPECT_EQ(copy[17818], 0);
    EXPECT_EQ(copy[17819], 2);
  }
  Open();
  Page(kSearchBasicPage).SetText(kBasicSiteName, u"   ");
  Accept();
  EXPECT_STREQ(manager.record.siteName, "Local Kestrin");
}

TEST_F(SearchSheetTest, HighlightBoxesStoreOneOfThreeStyles) {
  struct Case {
    uint8_t before;
    bool highlight, red;
    uint8_t stored;
  };
  for (const Case& c :
       {Case{3, true, true, 2}, Case{3, true, false, 1}, Case{1, false, false, 3}}) {
    manager.record.newDeviceHighlight = c.before;
    Open();
    if (c.before == 3) Click(kSearchBasicPage, kBasicHighlightNew);
    if (!c.highlight) Click(kSearchBasicPage, kBasicHighlightNew);
    EXPECT_EQ(Page(kSearchBasicPage).Enabled(kBasicHighlightRed), c.highlight);
    if (c.red) Click(kSearchBasicPage, kBasicHighlightRed);
    Accept();
    EXPECT_EQ(Bytes(manager.record)[48], c.stored);
    EXPECT_EQ(manager.environment.newDeviceHighlight, c.stored != 3);
    EXPECT_EQ(manager.environment.newDeviceRedText, c.stored == 2);
  }
}

TEST(TimerFirstSearchTest, FirstSearchFollowsBasisAndInterval) {
  struct Case {
    int basis, interval;
    const char* now;
    const char* first;
  };
  const Case cases[] = {
      {kTimerBasisMinutes, 1, "20260303100700", "20260303111500"},  // every 15 minutes
      {kTimerBasisMinutes, 0, "20260303235959", "20260304001000"},  // every 10, across midnight
      {kTimerBasisMinutes, 9, "20260303100700", "20260303114500"},  // beyond the list: 45
      {kTimerBasisHours, 1, "20260303100700", "20260303120000"},    // every 2 hours
      {kTimerBasisHours, 8, "20260303100700", "20260304020000"},    // every 16 hours
      {kTimerBasisHours, 9, "20260303100700", "20260304100000"},    // every 24 hours
      {kTimerBasisHourOfDay, 5, "20260303100700", "20260304050000"},
      {kTimerBasisHourOfDay, 0, "20261231233000", "20270101000000"},
      {kTimerBasisHourOfDay, 23, "20240228120000", "20240229230000"},  // a leap day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(TimerFirstSearch(c.basis, c.interval, At(c.now)), At(c.first));
  }
}

TEST_F(SearchSheetTest, TimerPageShowsTheStoredBasisAndRefillsTheIntervals) {
  manager.record.pingSearch = 1;
  manager.record.timerSearch = 1;
  manager.record.timerBasis = 2;
  manager.record.timerInterval = 1;
  Open({kSearchBasicPage, kSearchOptionPage1});
  SheetPage& page = Page(kSearchOptionPage1);
  EXPECT_TRUE(page.Checked(kOpt1TimerSearch));
  EXPECT_EQ(page.Selection(kOpt1TimerBasis), kTimerBasisHours);
  EXPECT_EQ(page.states.lists[kOpt1TimerInterval].size(), 10u);
  EXPECT_EQ(page.states.lists[kOpt1TimerInterval][8], u"16");
  EXPECT_EQ(page.Selection(kOpt1TimerInterval), 1);
  EXPECT_TRUE(page.Enabled(kOpt1TimerInterval));

  page.Select(kOpt1TimerBasis, kTimerBasisHourOfDay);
  SearchSheetCommand(sheet, kSearchOptionPage1, kOpt1TimerBasis);
  ASSERT_EQ(page.states.lists[kOpt1TimerInterval].size(), 24u);
  EXPECT_EQ(page.states.lists[kOpt1TimerInterval][5], u"05時");
  EXPECT_EQ(page.Selection(kOpt1TimerInterval), 0);

  Click(kSearchOptionPage1, kOpt1TimerSearch);
  EXPECT_FALSE(page.Enabled(kOpt1TimerBasis));
  EXPECT_FALSE(page.Enabled(kOpt1IntervalLabel));
}

TEST_F(SearchSheetTest, TimerSwitchedOnLeavesTheFirstSearchToTheEngine) {
  manager.record.pingSearch = 1;
  manager.record.timerSearch = 2;
  Open({kSearchBasicPage, kSearchOptionPage1});
  Click(kSearchOptionPage1, kOpt1TimerSearch);
  Page(kSearchOptionPage1).Select(kOpt1TimerInterval, 1);
  Accept(At("20260303100700"));
  EXPECT_EQ(manager.record.timerSearch, 1);
  EXPECT_EQ(manager.record.timerBasis, 3);
  EXPECT_EQ(manager.record.timerInterval, 1);
  EXPECT_EQ(manager.record.nextTimerSearch, 0u);
}

TEST_F(SearchSheetTest, TimerLeftOnKeepsItsNewTimeOrAnHourLaterWhenPast) {
  struct Case {
    const char* endedAt;
    const char* stored;
  };
  for (const Case c :
       {Case{"20260303101000", "20260303111500"}, Case{"20260303113000", "20260303121500"}}) {
    SCOPED_TRACE(c.endedAt);
    manager.record.pingSearch = 1;
    manager.record.timerSearch = 1;
    manager.record.timerBasis = 3;
    manager.record.timerInterval = 0;
    Open({kSearchBasicPage, kSearchOptionPage1});
    Page(kSearchOptionPage1).Select(kOpt1TimerInterval, 1);
    DialogRefusal refusal;
    ASSERT_EQ(SearchSheetApply(manager, sheet, At("20260303100700"), refusal), -1);
    SearchSheetEnd(manager, sheet, At(c.endedAt));
    EXPECT_EQ(manager.record.nextTimerSearch, At(c.stored));
  }
}

TEST_F(SearchSheetTest, ScanChainGreysAndUnchecksWhatBuildsOnAnUncheckedBox) {
  manager.record.pingSearch = 1;
  manager.record.windowsExtendedScan = 1;
  manager.record.snmpScan = 1;
  manager.record.snmpResourceScan = 1;
  manager.record.warningNotice = 1;
  Open({kSearchBasicPage, kSearchOptionPage1});
  SheetPage& page = Page(kSearchOptionPage1);
  for (const int id : {kOpt1SnmpResourceScan, kOpt1DiskUnit, kOpt1WarningNotice, kOpt1CpuLevel,
                       kOpt1LevelLabelFirst, kOpt1LevelLabelLast}) {
    EXPECT_TRUE(page.Enabled(id)) << id;
  }
  Click(kSearchOptionPage1, kOpt1WindowsExtendedScan);
  for (const int id : {kOpt1SnmpScan, kOpt1SnmpResourceScan, kOpt1WarningNotice}) {
    EXPECT_FALSE(page.Checked(id)) << id;
    EXPECT_FALSE(page.Enabled(id)) << id;
  }
  EXPECT_FALSE(page.Enabled(kOpt1ProcessLevel));
  EXPECT_FALSE(page.Enabled(kOpt1DiskUnit));

  Click(kSearchOptionPage1, kOpt1WindowsExtendedScan);
  EXPECT_TRUE(page.Enabled(kOpt1SnmpScan));
  EXPECT_FALSE(page.Enabled(kOpt1SnmpResourceScan));
  Click(kSearchOptionPage1, kOpt1SnmpScan);
  Click(kSearchOptionPage1, kOpt1SnmpResourceScan);
  EXPECT_TRUE(page.Enabled(kOpt1WarningNotice));
  EXPECT_FALSE(page.Enabled(kOpt1CpuLevel));
  Click(kSearchOptionPage1, kOpt1WarningNotice);
  EXPECT_TRUE(page.Enabled(kOpt1CpuLevel));
}

TEST_F(SearchSheetTest, WarningLevelsOutOfRangeAndWithoutTheNoticeTakeTheirDefaults) {
  manager.record.pingSearch = 1;
  manager.record.windowsExtendedScan = 1;
  manager.record.snmpScan = 1;
  manager.record.snmpResourceScan = 1;
  manager.record.warningNotice = 1;
  Open({kSearchBasicPage, kSearchOptionPage1});
  SheetPage& page = Page(kSearchOptionPage1);
  page.SetText(kOpt1CpuLevel, u"99");
  page.SetText(kOpt1MemoryLevel, u"60");
  page.SetText(kOpt1StorageLevel, u"99");
  page.SetText(kOpt1ProcessLevel, u"999");
  Accept();
  const uint8_t* record = Bytes(manager.record);
  EXPECT_EQ(record[59], 75);
  EXPECT_EQ(record[60], 60);
  EXPECT_EQ(record[61], 90);
  EXPECT_EQ(record[62] | record[63] << 8, 100);
  EXPECT_EQ(record[46], 1);
  EXPECT_EQ(record[17816], 55);

  Open({kSearchBasicPage, kSearchOptionPage1});
  Page(kSearchOptionPage1).SetText(kOpt1CpuLevel, u"50");
  Click(kSearchOptionPage1, kOpt1WarningNotice);
  Accept();
  EXPECT_EQ(record[46], 2);
  EXPECT_EQ(record[59], 75);
  EXPECT_EQ(record[60], 75);
  EXPECT_EQ(record[61], 90);
  EXPECT_EQ(record[62] | record[63] << 8, 100);
}

TEST_F(SearchSheetTest, OptionPageOneStoresScansNoticesAndDiskUnit) {
  manager.record.pingSearch = 1;
  manager.record.portScan = 1;
  for (uint8_t& enable : manager.record.serviceEnables) enable = 1;
  Open({kSearchBasicPage, kSearchOptionPage1});
  SheetPage& page = Page(kSearchOptionPage1);
  EXPECT_TRUE(page.Enabled(kOpt1PortScanServices));
  Click(kSearchOptionPage1, kOpt1PortScan);
  EXPECT_FALSE(page.Enabled(kOpt1PortScanServices));
  Click(kSearchOptionPage1, kOpt1NotifyNewAlerts);
  EXPECT_TRUE(page.Enabled(kOpt1NotifyByMail));
  EXPECT_FALSE(page.Enabled(kOpt1NotifyByQueue));
  Click(kSearchOptionPage1, kOpt1NotifyByMail);
  EXPECT_TRUE(page.Enabled(kOpt1AlertMailText));
  page.Select(kOpt1DiskUnit, 0);
  Accept();
  const uint8_t* record = Bytes(manager.record);
  EXPECT_EQ(record[38], 2);
  for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(record[64 + slot], 0) << slot;
  EXPECT_EQ(record[56], 1);
  EXPECT_EQ(record[57], 1);
  EXPECT_EQ(record[58], 1);
  EXPECT_EQ(record[17623], 2);
}

TEST_F(SearchSheetTest, PageThreeStoresWhatItsBoxesShow) {
  struct Case {
    bool clickSystemInfo;
    uint8_t stored[3];
  };
  manager.record.pingSearch = 1;
  for (const Case c : {Case{false, {1, 1, 1}}, Case{true, {2, 1, 1}}}) {
    manager.record.collectSystemInfo = 1;
    manager.record.collectSoftware = 1;
    manager.record.mailOnInstallChange = 1;
    Open({kSearchBasicPage, kSearchOptionPage2});
    SheetPage& page = Page(kSearchOptionPage2);
    EXPECT_TRUE(page.Enabled(kOpt2ChangeMailText));
    if (c.clickSystemInfo) {
      Click(kSearchOptionPage2, kOpt2SystemInfo);
      EXPECT_FALSE(page.Enabled(kOpt2Software));
      EXPECT_FALSE(page.Enabled(kOpt2ChangeMailText));
      EXPECT_TRUE(page.Checked(kOpt2Software));
    }
    Accept();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Bytes(manager.record)[49 + i], c.stored[i]) << i;
  }
}

TEST_F(SearchSheetTest, PagesNeverShownKeepTheirFields) {
  manager.record.pingSearch = 1;
  manager.record.windowsNameScan = 1;
  manager.record.cpuThreshold = 42;
  manager.record.collectSoftware = 1;
  Open();
  Accept();
  EXPECT_EQ(manager.record.windowsNameScan, 1);
  EXPECT_EQ(manager.record.cpuThreshold, 42);
  EXPECT_EQ(manager.record.collectSoftware, 1);
}

TEST_F(SearchSheetTest, AnAcceptedSheetIsWrittenSealedAndTheEngineIsTold) {
  Open();
  Page(kSearchBasicPage).SetText(kBasicSiteName, u"Branch");
  sheet.alertMail.title[0] = 'A';
  Accept();
  ControlRecord read{};
  uint32_t error = 0;
  ASSERT_EQ(ControlFileLoad(dir.File("Install/KestrinBase.ctl"), read, &error), kControlFileLoaded);
  EXPECT_EQ(std::memcmp(&read, &manager.record, sizeof read), 0);
  EXPECT_STREQ(read.siteName, "Branch");
  EXPECT_NE(read.sealedAt, 0u);
  EXPECT_EQ(Requests(), std::string("S410;"));
  // The new site name is the opening command's to show (command_handler_test).
  EXPECT_TRUE(ui.menuUpdates.empty());
  // A missing template is created whole: 128 bytes of title and 2,048 of body.
  const std::string alert = FileBytes(dir.File("Install/alert_mail1.ctl"));
  ASSERT_EQ(alert.size(), 2176u);
  EXPECT_EQ(alert[0], 'A');
  EXPECT_EQ(FileBytes(dir.File("Install/alert_mail2.ctl")).size(), 2176u);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SearchSheetTest, ACancelledSheetChangesNothing) {
  std::string stored(2176, '\0');
  stored.replace(0, 5, "Title");
  stored.replace(128, 4, "Body");
  { std::ofstream(dir.File("Install/alert_mail1.ctl"), std::ios::binary) << stored; }
  const ControlRecord before = manager.record;
  Open();
  EXPECT_STREQ(sheet.alertMail.title, "Title");
  EXPECT_STREQ(sheet.alertMail.body, "Body");
  std::strcpy(sheet.alertMail.title, "Changed");
  Page(kSearchBasicPage).SetText(kBasicSiteName, u"Elsewhere");
  DialogRefusal refusal;
  ASSERT_EQ(SearchSheetApply(manager, sheet, At("20260303100700"), refusal), -1);
  SearchSheetCancel(sheet);
  SearchSheetEnd(manager, sheet, At("20260303100700"));
  EXPECT_EQ(std::memcmp(&before, &manager.record, sizeof before), 0);
  EXPECT_EQ(FileBytes(dir.File("Install/alert_mail1.ctl")), stored);
  EXPECT_FALSE(std::ifstream(dir.File("Install/KestrinBase.ctl")).good());
  EXPECT_EQ(Requests(), "");
}

TEST_F(SearchSheetTest, ARecordThatCannotBeWrittenIsToldAndNotAnnounced) {
  ASSERT_EQ(::mkdir(dir.File("Install/KestrinBase.ctl").c_str(), 0700), 0);
  const ControlRecord before = manager.record;
  Open();
  Page(kSearchBasicPage).SetText(kBasicSiteName, u"Branch");
  Accept();
  ASSERT_FALSE(ui.boxes.empty());
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
  EXPECT_EQ(std::memcmp(&before, &manager.record, sizeof before), 0);
  EXPECT_EQ(Requests(), "");
  EXPECT_TRUE(ui.menuUpdates.empty());
}

// The record and the two templates are saved all or none: whichever of the three cannot be
// written (a folder at its name), the others are as they were before, the record in memory too,
// the failure is told once and the engine hears nothing.
TEST_F(SearchSheetTest, TheRecordAndTheTwoTemplatesAreSavedAllOrNone) {
  std::string alertStored(2176, '\0');
  alertStored.replace(0, 8, "Old alert");
  const ControlRecord opened = manager.record;
  for (const char* unwritable : {"alert_mail1.ctl", "alert_mail2.ctl", "KestrinBase.ctl"}) {
    SCOPED_TRACE(unwritable);
    TempDir folder;
    manager.folders.settings.install = platform::Utf8ToUtf16(folder.File(""));
    manager.record = opened;
    ui.boxes.clear();
    // The new-alert template is there, the change template is not, nor is the record file.
    const bool alertUnwritable = std::string(unwritable) == "alert_mail1.ctl";
    if (!alertUnwritable) {
      std::ofstream(folder.File("alert_mail1.ctl"), std::ios::binary) << alertStored;
    }
    ASSERT_EQ(::mkdir(folder.File(unwritable).c_str(), 0700), 0);

    Open();
    Page(kSearchBasicPage).SetText(kBasicSiteName, u"Branch");
    std::strcpy(sheet.alertMail.title, "New alert");
    std::strcpy(sheet.changeMail.title, "New change");
    Accept();

    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
    EXPECT_EQ(std::memcmp(&opened, &manager.record, sizeof opened), 0);
    EXPECT_EQ(Requests(), "");
    if (!alertUnwritable) {
      EXPECT_EQ(FileBytes(folder.File("alert_mail1.ctl")), alertStored);
    }
    if (std::string(unwritable) != "alert_mail2.ctl") {
      EXPECT_FALSE(std::ifstream(folder.File("alert_mail2.ctl")).good());
    }
    if (std::string(unwritable) != "KestrinBase.ctl") {
      EXPECT_FALSE(std::ifstream(folder.File("KestrinBase.ctl")).good());
    }
  }
}

}  // namespace
}  // namespace kestrin
