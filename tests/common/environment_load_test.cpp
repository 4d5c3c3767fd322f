#include "common/environment_load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/control_seal.h"
#include "common/lib_error.h"
#include "common/mailslot_message.h"
#include "platform/codepage.h"
#include "platform/mailslot.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

std::string AsBytes(const void* data, size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// An installation with its three folders, the engine's receive slot in a run folder of its own,
// and a few stored search results that a reset would delete.
class EnvironmentLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"Install", "Project", "Log", "Run", "Project/ABCD", "Project/Base"}) {
      ASSERT_EQ(::mkdir(dir.File(sub).c_str(), 0770), 0);
    }
    folders.install = platform::Utf8ToUtf16(dir.File("Install"));
    folders.project = platform::Utf8ToUtf16(dir.File("Project"));
    folders.applicationLog = platform::Utf8ToUtf16(dir.File("Log"));
  }

  std::string Install(const std::string& name) { return dir.File("Install/" + name); }
  std::string Project(const std::string& name) { return dir.File("Project/" + name); }

  const std::vector<std::string>& StoredResults() {
    static const std::vector<std::string> names = {
        "Project/alert_dev.List", "Install/device_list.all", "Log/Scan0.log",
        "Log/Scan5.report",       "Log/Scan112.log",         "Log/Scan301.report",
        "Project/ABCD/00001.swh", "Project/groups_list.reg", "Project/switch_list.reg",
    };
    return names;
  }
  void MakeStoredResults() {
    for (const std::string& name : StoredResults()) WriteWholeFile(dir.File(name), "stored");
  }

  int Load(bool enginePresent = false) {
    return LoadEnvironment(folders, enginePresent, record, layout, view, result, nullptr);
  }

  TempDir dir;
  testing::ScopedEnv runFolder{"KESTRIN_RUN_DIR", dir.File("Run")};
  SettingsFolders folders;
  ControlRecord record = ControlRecordDefaults(0);
  WindowLayoutRecord layout{};
  ViewStateBlock view{};
  EnvironmentLoadResult result;
};

TEST_F(EnvironmentLoadTest, FirstStartWritesSealedDefaultsAndDeletesNothing) {
  MakeStoredResults();
  ASSERT_EQ(Load(), 0);
  EXPECT_TRUE(result.recordCreated);
  EXPECT_FALSE(result.recordReset);

  const std::string file = ReadWholeFile(Install("KestrinBase.ctl"));
  ASSERT_EQ(file.size(), 17872u);
  EXPECT_EQ(U32At(file, 28), SealCrc32(file.data() + 32, 17616 - 32));
  EXPECT_NE(U32At(file, 28), 0u);
  EXPECT_EQ(file.substr(17576, 14), std::string("Local Kestrin\0", 14));
  EXPECT_EQ(AsBytes(&record, sizeof record), file);
  for (const std::string& name : StoredResults()) EXPECT_TRUE(FileExists(dir.File(name))) << name;
  EXPECT_FALSE(FileExists(Install("KestrinBase.ctl.bad")));

  // The two small settings files get their defaults, exactly.
  // hist_dele.ctl: years basis, no backup, one year, deleted in April.
  EXPECT_EQ(ReadWholeFile(Install("hist_dele.ctl")), std::string("2"
                                                                 "0"
                                                                 "01"
                                                                 "04") +
                                                         std::string(14, '0') + "0090" +
                                                         std::string(56, ' '));
  const std::string env = ReadWholeFile(Install("alert_env.ctl"));
  ASSERT_EQ(env.size(), 472u);
  EXPECT_EQ(U32At(env, 288), 25u);
  EXPECT_EQ(U32At(env, 292), 465u);
  EXPECT_EQ(U32At(env, 296), 110u);
  EXPECT_EQ(U32At(env, 300), 995u);
  EXPECT_EQ(env[305], 1);
  EXPECT_EQ(env[307], 1);
}

TEST_F(EnvironmentLoadTest, DamagedRecordIsKeptAsideAndStoredDataReset) {
  for (size_t size : {size_t{17871}, size_t{17873}}) {
    SCOPED_TRACE(size);
    MakeStoredResults();
    WriteWholeFile(Project("ABCD/keep.txt"), "x");
    ASSERT_EQ(::mkdir(Project("ABCD/sub").c_str(), 0770), 0);
    WriteWholeFile(Project("ABCD/sub/00002.swh"), "x");
    WriteWholeFile(Install("alert_env.ctl"), std::string(472, 'e'));
    const std::string damaged(size, 'D');
    WriteWholeFile(Install("KestrinBase.ctl"), damaged);

    ASSERT_EQ(Load(), 0);
    EXPECT_TRUE(result.recordReset);
    EXPECT_FALSE(result.recordCreated);
    EXPECT_EQ(ReadWholeFile(Install("KestrinBase.ctl.bad")), damaged);
    for (const std::string& name : StoredResults()) {
      if (name == "Project/groups_list.reg") continue;
      EXPECT_FALSE(FileExists(dir.File(name))) << name;
    }
    EXPECT_FALSE(FileExists(Project("ABCD/keep.txt")));
    EXPECT_FALSE(FileExists(Project("ABCD/sub")));
    EXPECT_TRUE(FileExists(Project("ABCD")));

    // The default groups: their folders and two fresh history records.
    EXPECT_TRUE(FileExists(Project("Base/00001")));
    EXPECT_TRUE(FileExists(Project("Base/00002")));
    const std::string groups = ReadWholeFile(Project("groups_list.reg"));
    ASSERT_EQ(groups.size(), 2 * 56u);
    EXPECT_EQ(groups.substr(0, 2), std::string("\x01\0", 2));
    EXPECT_EQ(groups.substr(16, 7), std::string("Group1\0", 7));
    EXPECT_EQ(groups.substr(56, 2), std::string("\x02\0", 2));
    EXPECT_EQ(U32At(groups, 4), record.sealedAt);

    const std::string file = ReadWholeFile(Install("KestrinBase.ctl"));
    ASSERT_EQ(file.size(), 17872u);
    EXPECT_EQ(U32At(file, 28), SealCrc32(file.data() + 32, 17616 - 32));
    EXPECT_EQ(AsBytes(&record, sizeof record), file);
    // The mail environment was deleted by the reset and written again with its defaults.
    EXPECT_EQ(ReadWholeFile(Install("alert_env.ctl")).size(), 472u);
    EXPECT_EQ(U32At(ReadWholeFile(Install("alert_env.ctl")), 288), 25u);
    ::rmdir(Project("Base/00001").c_str());
    ::rmdir(Project("Base/00002").c_str());
  }
}

// A reset that could not delete a stored result says so, after doing all the rest.
TEST_F(EnvironmentLoadTest, AResetThatCannotDeleteAResultReportsItsFirstFailure) {
  MakeStoredResults();
  ASSERT_EQ(std::remove(Project("alert_dev.List").c_str()), 0);
  ASSERT_EQ(::mkdir(Project("alert_dev.List").c_str(), 0770), 0);
  WriteWholeFile(Project("alert_dev.List/x"), "x");
  WriteWholeFile(Install("KestrinBase.ctl"), "damaged");
  uint32_t error = 0;
  EXPECT_EQ(LoadEnvironment(folders, false, record, layout, view, result, &error),
            kLibDeleteFailed);
  EXPECT_NE(error, 0u);
  EXPECT_FALSE(FileExists(Install("device_list.all")));
  EXPECT_EQ(ReadWholeFile(Install("KestrinBase.ctl")).size(), 17872u);
}

TEST_F(EnvironmentLoadTest, UnreadableRecordStopsTheLoadAndTouchesNothing) {
  MakeStoredResults();
  ASSERT_EQ(::mkdir(Install("KestrinBase.ctl").c_str(), 0770), 0);
  const int rc = Load();
  EXPECT_LT(rc, 0);
  EXPECT_NE(rc, kLibOpenFileNotFound);
  for (const std::string& name : StoredResults()) EXPECT_TRUE(FileExists(dir.File(name))) << name;
  EXPECT_FALSE(FileExists(Install("KestrinBase.ctl.bad")));
  EXPECT_FALSE(FileExists(Install("hist_dele.ctl")));
}

TEST_F(EnvironmentLoadTest, BlankSiteNameIsRepairedAndResealed) {
  for (const char* blank : {"", " ",
                            "\x1F"
                            "abc"}) {
    SCOPED_TRACE(blank);
    ControlRecord stored = ControlRecordDefaults(1234);
    std::memset(stored.siteName, 0, sizeof stored.siteName);
    std::strcpy(stored.siteName, blank);
    stored.pingSearch = 2;
    stored.reserved0[3] = 0x77;
    SealControlRecordCrc(stored);
    WriteWholeFile(Install("KestrinBase.ctl"), AsBytes(&stored, sizeof stored));

    ASSERT_EQ(Load(), 0);
    const std::string file = ReadWholeFile(Install("KestrinBase.ctl"));
    EXPECT_EQ(file.substr(17576, 40), "Local Kestrin" + std::string(27, '\0'));
    EXPECT_EQ(U32At(file, 28), SealCrc32(file.data() + 32, 17616 - 32));
    EXPECT_EQ(file[34], 2) << "the settings are kept";
    EXPECT_EQ(file[3], 0x77) << "reserved bytes stay as found";
    EXPECT_EQ(U32At(file, 8), 1234u) << "a repair is no change of the settings";
  }
}

TEST_F(EnvironmentLoadTest, StoredSmallFilesAreKeptUnlessTheyCannotHoldTheirSettings) {
  ControlRecord stored = ControlRecordDefaults(5);
  SealControlRecordCrc(stored);
  WriteWholeFile(Install("KestrinBase.ctl"), AsBytes(&stored, sizeof stored));
  struct Case {
    const char* name;
    std::string envBefore, histBefore;
    bool envDefaults, histDefaults;
  };
  const std::string head(472, '\0');  // no SMTP server yet: a valid setting
  const Case cases[] = {
      {"both valid", head, "1106" + std::string(76, ' '), false, false},
      {"too short", std::string(1, 'e'), std::string(79, '1'), true, true},
      // The mails read a settings file cut inside its head as far as it goes: it stays.
      {"settings cut inside the head", std::string(441, 'e'), "1106" + std::string(76, ' '), false,
       false},
      {"history starts with 0", head, std::string(80, '\0'), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(Install("alert_env.ctl"), c.envBefore);
    WriteWholeFile(Install("hist_dele.ctl"), c.histBefore);
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(ReadWholeFile(Install("alert_env.ctl")) != c.envBefore, c.envDefaults);
    EXPECT_EQ(ReadWholeFile(Install("hist_dele.ctl")) != c.histBefore, c.histDefaults);
  }
}

TEST_F(EnvironmentLoadTest, ViewFilesAreReadAndCorrected) {
  // No view files at all: defaults.
  ASSERT_EQ(Load(), 0);
  EXPECT_NE(result.layoutRead, 0);
  EXPECT_EQ(layout.splitterX, 260);
  EXPECT_EQ(layout.flags, 3u);
  EXPECT_EQ(view.switchSortColumn, 2);
  EXPECT_EQ(view.infoTabs[0], 2u);

  WindowLayoutRecord storedLayout = WindowLayoutDefaults();
  storedLayout.splitterX = 300;
  ViewStateBlock storedView = ViewStateDefaults();
  storedView.switchSortColumn = 3;
  storedView.switchSortDirection = 1;
  storedView.switchColumnDirections[4] = 1;
  storedView.alertSortColumn = 5;
  storedView.alertSortDirection = 1;
  storedView.infoTabs[1] = 3;
  storedView.clearedAtStart = 1;
  storedView.segmentView = 1;
  storedView.runtime12[0] = 0xCC;
  storedView.selectedSwitchId = 42;
  WriteWholeFile(Install("KestrinShow.ctl"), AsBytes(&storedLayout, sizeof storedLayout));
  WriteWholeFile(Install("KestrinView.ctl"), AsBytes(&storedView, sizeof storedView));
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(result.layoutRead, 0);
  EXPECT_EQ(layout.splitterX, 300);
  EXPECT_EQ(view.switchSortColumn, 2);
  EXPECT_EQ(view.switchSortDirection, 0);
  EXPECT_EQ(view.switchColumnDirections[4], 0);
  EXPECT_EQ(view.alertSortColumn, 5);
  EXPECT_EQ(view.alertSortDirection, 1);
  EXPECT_EQ(view.infoTabs[1], 3u);
  EXPECT_EQ(view.clearedAtStart, 0);
  EXPECT_EQ(view.segmentView, 1);
  EXPECT_EQ(view.runtime12[0], 0);
  EXPECT_EQ(view.selectedSwitchId, 42);

  // A layout file that cannot be read resets the sort state and tabs even with a view file.
  WriteWholeFile(Install("KestrinShow.ctl"), "short");
  ASSERT_EQ(Load(), 0);
  EXPECT_NE(result.layoutRead, 0);
  EXPECT_EQ(layout.splitterX, 260);
  EXPECT_EQ(view.alertSortColumn, 0);
  EXPECT_EQ(view.alertSortDirection, 0);
  EXPECT_EQ(view.infoTabs[1], 0u);
}

TEST_F(EnvironmentLoadTest, RunningEngineIsToldOfAFirstStartOnly) {
  platform::MailslotReceiver engineSlot;
  uint32_t err = 0;
  ASSERT_EQ(MailslotCreate(MailslotOwner::kEngine, engineSlot, &err), 0) << err;

  ASSERT_EQ(Load(/*enginePresent=*/true), 0);
  EXPECT_TRUE(result.engineNotified);
  MailslotMessage message;
  ASSERT_EQ(MailslotRead(engineSlot, message, 1000, nullptr, &err), 0);
  EXPECT_EQ(message.letter, 'S');
  EXPECT_EQ(message.subCode, '4');
  EXPECT_EQ(message.third, 0);
  EXPECT_EQ(FieldText(message.sender), "Kestrin-Mgr");

  // The record exists now: a second start sends nothing, nor does a first start without engine.
  ASSERT_EQ(Load(true), 0);
  EXPECT_FALSE(result.engineNotified);
  ::unlink(Install("KestrinBase.ctl").c_str());
  ASSERT_EQ(Load(false), 0);
  EXPECT_TRUE(result.recordCreated);
  EXPECT_FALSE(result.engineNotified);
  EXPECT_EQ(MailslotRead(engineSlot, message, 0, nullptr, &err), 1);
}

TEST_F(EnvironmentLoadTest, SaveAtExitClampsSplittersAndWritesTheRecordUnsealed) {
  ControlRecord held = ControlRecordDefaults(77);
  SealControlRecordCrc(held);
  held.listDate = '1';  // changed by the main window after the last seal
  uint16_t widths[kLayoutLists][kLayoutColumns] = {};
  widths[0][1] = 222;
  WindowPlacementRecord placement{};
  placement.normalLeft = 100;
  placement.normalRight = 900;  // 800 wide
  placement.normalTop = 50;
  placement.normalBottom = 650;  // 600 high
  struct Case {
    int32_t x, y, wantX, wantY;
  };
  for (const Case& c : {Case{100, 400, 150, 400}, Case{750, 500, 680, 460}}) {
    SCOPED_TRACE(c.x);
    ViewStateBlock live = ViewStateDefaults();
    live.toolbarShow = 5;
    live.statusBarShow = 0;
    live.splitterX = c.x;
    live.splitterY = c.y;
    live.linkedSortColumn = 4;
    EXPECT_EQ(SaveViewFiles(folders, held, live, placement, widths), 0);
    EXPECT_EQ(live.splitterX, c.wantX);
    EXPECT_EQ(live.splitterY, c.wantY);
    EXPECT_EQ(live.linkedSortColumn, 1);

    const std::string show = ReadWholeFile(Install("KestrinShow.ctl"));
    ASSERT_EQ(show.size(), 280u);
    EXPECT_EQ(U32At(show, 44), 1u);
    EXPECT_EQ(U32At(show, 48), static_cast<uint32_t>(c.wantX));
    EXPECT_EQ(U32At(show, 52), static_cast<uint32_t>(c.wantY));
    EXPECT_EQ(show[58], static_cast<char>(222));
    EXPECT_EQ(ReadWholeFile(Install("KestrinView.ctl")), AsBytes(&live, sizeof live));
    EXPECT_EQ(ReadWholeFile(Install("KestrinBase.ctl")), AsBytes(&held, sizeof held));
  }
}

}  // namespace
}  // namespace kestrin
