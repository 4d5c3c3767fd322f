#include "engine/service/settings_load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "common/control_seal.h"
#include "common/lib_error.h"
#include "common/registration_lists.h"
#include "common/text_field.h"
#include "engine/core/folders.h"
#include "engine/core/settings.h"
#include "engine/store/management_reset.h"
#include "platform/codepage.h"
#include "platform/win_error.h"
#include "tests/engine/service/test_manager.h"
#include "tests/support/engine_config.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::EngineConfig;
using testing::FileExists;
using testing::ManagerFirstStart;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

constexpr uint32_t kNow = 626869800;  // 2019-11-12 10:30

void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}

ControlRecord RecordOf(const std::string& bytes) {
  ControlRecord record;
  EXPECT_EQ(bytes.size(), sizeof record);
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

// An installation with stored data everywhere the reset reaches, and files it must leave alone.
class StoredDataTest : public ::testing::Test {
 protected:
  StoredDataTest() : config(Install(), Project(), Log()) {
    for (const char* folder :
         {"Install", "Project/ABCD", "Project/Base/00001", "Project/Base/00007/a", "Project/Devs",
          "Project/Smart/02-00-00-00-00-01", "Log"}) {
      MakeFolders(dir.File(folder));
    }
    const char* files[] = {"Project/ABCD/00003.swh",
                           "Project/Base/00007/a/x",
                           "Project/Devs/02-00-00-00-00-01.name.dev",
                           "Project/Devs/C6120001.SW.OCTETS",
                           "Project/Smart/02-00-00-00-00-01/drive.dat",
                           "Project/alert_dev.List",
                           "Project/groups_list.reg",
                           "Project/switch_list.reg",
                           "Install/device_list.all",
                           "Install/alert_env.ctl",
                           "Log/Scan0.log",
                           "Log/Scan5.report",
                           "Log/Scan301.log",
                           "Log/Scan512.report"};
    for (const char* file : files) WriteWholeFile(dir.File(file), "old data");
    for (const char* file : kept) WriteWholeFile(dir.File(file), "keep");
    EXPECT_TRUE(EngineFoldersRead(Folders));
  }
  ~StoredDataTest() override { Folders = EngineFolders{}; }

  std::string Install() const { return dir.File("Install"); }
  std::string Project() const { return dir.File("Project"); }
  std::string Log() const { return dir.File("Log"); }

  void ExpectStoredDataReset() {
    for (const char* gone :
         {"Project/ABCD/00003.swh", "Project/Base/00007", "Project/Devs/02-00-00-00-00-01.name.dev",
          "Project/Devs/C6120001.SW.OCTETS", "Project/Smart/02-00-00-00-00-01",
          "Project/alert_dev.List", "Project/switch_list.reg", "Install/device_list.all",
          "Install/alert_env.ctl", "Log/Scan0.log", "Log/Scan5.report", "Log/Scan301.log",
          "Log/Scan512.report"}) {
      EXPECT_FALSE(FileExists(dir.File(gone))) << gone;
    }
    for (const char* file : kept) EXPECT_EQ(ReadWholeFile(dir.File(file)), "keep") << file;
    struct stat st {};
    EXPECT_EQ(::stat(dir.File("Project/Base/00001").c_str(), &st), 0);
    EXPECT_EQ(::stat(dir.File("Project/Base/00002").c_str(), &st), 0);

    std::vector<GroupListRecord> groups;
    ASSERT_EQ(GroupListRead(dir.File("Project/groups_list.reg").c_str(), groups, nullptr), 0);
    ASSERT_EQ(groups.size(), 2u);  // the old history is gone, the two default groups written
    EXPECT_EQ(groups[0].groupId, 1);
    EXPECT_EQ(groups[1].groupId, 2);
    EXPECT_EQ(groups[1].registeredAt, kNow);
    EXPECT_EQ(FieldText(groups[1].name), "Group2");
  }

  static constexpr const char* kept[] = {"Project/keep.txt", "Install/other.ctl",
                                         "Log/Holdvane.log", "Log/Scan6.log"};
  TempDir dir;
  EngineConfig config;
};

TEST_F(StoredDataTest, ResetForAMissingSettingsFileKeepsUnnamedBytes) {
  std::memset(&EngineSettings, 0, sizeof EngineSettings);
  EngineSettings.serviceEnables[3] = 1;
  EngineSettings.reserved0[0] = 0x5A;
  EngineSettings.groupCount = 7;
  EXPECT_EQ(ManagementDataReset(kNow, kResetSettingsMissing), 0);
  ExpectStoredDataReset();

  const ControlRecord written = RecordOf(ReadWholeFile(dir.File("Install/KestrinBase.ctl")));
  EXPECT_EQ(std::memcmp(&written, &EngineSettings, sizeof written), 0);
  EXPECT_EQ(written.groupCount, 2);
  EXPECT_EQ(written.sealedAt, kNow);
  EXPECT_EQ(written.nextTimerSearch, kNow);
  EXPECT_EQ(written.crc, 0u);
  EXPECT_EQ(written.serviceEnables[3], 1);  // not named by the defaults: kept
  EXPECT_EQ(written.reserved0[0], 0x5A);
  EXPECT_EQ(FieldText(written.siteName), "Local Kestrin");
  EXPECT_EQ(FieldText(written.readCommunity), "quorly");
}

TEST_F(StoredDataTest, ResetForAMissingDevsFolderClearsAndSealsTheRecord) {
  std::memset(&EngineSettings, 0, sizeof EngineSettings);
  EngineSettings.serviceEnables[3] = 1;
  EngineSettings.reserved0[0] = 0x5A;
  EXPECT_EQ(ManagementDataReset(kNow, kResetDevsMissing), 0);
  ExpectStoredDataReset();

  const ControlRecord written = RecordOf(ReadWholeFile(dir.File("Install/KestrinBase.ctl")));
  EXPECT_EQ(written.serviceEnables[3], 0);
  EXPECT_EQ(written.reserved0[0], 0);
  EXPECT_EQ(written.crc, ControlRecordCrc(written));
  EXPECT_NE(written.crc, 0u);
  EXPECT_EQ(written.groups[0].groupId, 1);
}

// A data folder named by mistake (a typo in ProjectLocation) is new, and its reset used to delete
// the installation's settings, mail settings, device list and search logs for good. They are set
// aside, beside where they were, in a folder named after the reset's time, and moved back they
// bring the registrations back.
TEST_F(StoredDataTest, AResetForANewDataFolderSetsTheFilesAsideToBeMovedBack) {
  ControlRecord stored = ControlRecordDefaults(5);
  SetFieldText(stored.siteName, "Head office");
  SealControlRecordCrc(stored);
  const std::string storedBytes(reinterpret_cast<const char*>(&stored), sizeof stored);
  WriteWholeFile(dir.File("Install/KestrinBase.ctl"), storedBytes);
  const std::string aside = "before-reset.20191112103000";  // the time of kNow
  const std::string setAside[] = {"Install/KestrinBase.ctl", "Install/alert_env.ctl",
                                  "Install/device_list.all", "Log/Scan0.log",
                                  "Log/Scan5.report",        "Log/Scan301.log",
                                  "Log/Scan512.report"};
  std::memset(&EngineSettings, 0, sizeof EngineSettings);

  ResetAside where;
  ASSERT_EQ(ManagementDataReset(kNow, kResetDevsMissing, nullptr, &where), 0);
  EXPECT_EQ(where.install, platform::Utf8ToUtf16(dir.File("Install/" + aside)));
  EXPECT_EQ(where.log, platform::Utf8ToUtf16(dir.File("Log/" + aside)));
  ExpectStoredDataReset();
  for (const std::string& file : setAside) {
    const size_t slash = file.find('/');
    const std::string moved = dir.File(file.substr(0, slash) + "/" + aside + file.substr(slash));
    EXPECT_EQ(ReadWholeFile(moved), file == "Install/KestrinBase.ctl" ? storedBytes : "old data")
        << file;
  }
  EXPECT_EQ(FieldText(RecordOf(ReadWholeFile(dir.File("Install/KestrinBase.ctl"))).siteName),
            "Local Kestrin");
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("Install/" + aside).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0770u);  // the shared folders' rule: the group may move them back

  // A second reset in the same second takes a folder of its own.
  ASSERT_EQ(ManagementDataReset(kNow, kResetDevsMissing, nullptr, &where), 0);
  EXPECT_EQ(where.install, platform::Utf8ToUtf16(dir.File("Install/" + aside + ".2")));
  EXPECT_EQ(where.log, u"");  // no search log was left to set aside
  EXPECT_TRUE(FileExists(dir.File("Install/" + aside + "/KestrinBase.ctl")));

  // Moved back, the files are the installation's again.
  for (const std::string& file : setAside) {
    const size_t slash = file.find('/');
    const std::string moved = dir.File(file.substr(0, slash) + "/" + aside + file.substr(slash));
    ASSERT_EQ(std::rename(moved.c_str(), dir.File(file).c_str()), 0) << file;
  }
  uint32_t error = 0;
  ASSERT_EQ(EngineSettingsLoad(kNow, DevsFolderFound::kPresent, &error), 0);
  EXPECT_EQ(FieldText(EngineSettings.siteName), "Head office");
  EXPECT_EQ(ReadWholeFile(dir.File("Install/KestrinBase.ctl")), storedBytes);
  EXPECT_EQ(ReadWholeFile(dir.File("Log/Scan301.log")), "old data");
}

// A reset tells its first failure, after trying every step: here the settings record cannot be
// written (a folder stands at its name), so the caller must not start as if all were well.
TEST_F(StoredDataTest, AResetReturnsItsFirstFailure) {
  ::mkdir(dir.File("Install/KestrinBase.ctl").c_str(), 0700);
  std::memset(&EngineSettings, 0, sizeof EngineSettings);
  uint32_t error = 0;
  EXPECT_EQ(ManagementDataReset(kNow, kResetSettingsMissing, &error), kLibOpenAccessDenied);
  EXPECT_EQ(error, platform::kErrorAccessDenied);
  EXPECT_FALSE(FileExists(dir.File("Project/Devs/02-00-00-00-00-01.name.dev")));
  EXPECT_TRUE(FileExists(dir.File("Project/Base/00002")));

  // In the start-up load that is a failed reset, not an unreadable settings file.
  ::rmdir(dir.File("Install/KestrinBase.ctl").c_str());
  ::mkdir(dir.File("Install/KestrinBase.ctl.bad").c_str(), 0700);
  WriteWholeFile(dir.File("Install/KestrinBase.ctl.bad/x"), "x");
  WriteWholeFile(dir.File("Install/KestrinBase.ctl"), "damaged");
  bool resetFailed = false;
  EXPECT_LT(EngineSettingsLoad(kNow, DevsFolderFound::kPresent, &error, &resetFailed), 0);
  EXPECT_FALSE(resetFailed);  // the damaged file could not be moved aside: nothing was reset

  // A first start whose Devs folder is a link that a group member put there.
  std::remove(dir.File("Install/KestrinBase.ctl").c_str());
  ASSERT_EQ(::chmod(dir.File("Project").c_str(), 02770), 0);
  ::rename(dir.File("Project/Devs").c_str(), dir.File("Devs.old").c_str());
  ASSERT_EQ(::symlink(dir.File("Devs.old").c_str(), dir.File("Project/Devs").c_str()), 0);
  EXPECT_EQ(EngineSettingsLoad(kNow, DevsFolderFound::kPresent, &error, &resetFailed),
            kLibNullArgument);
  EXPECT_TRUE(resetFailed);
  EXPECT_EQ(error, platform::kErrorAccessDenied);
}

TEST_F(StoredDataTest, LoadResetsOnlyForAReason) {
  const ControlRecord stored = [] {
    ControlRecord r = ControlRecordDefaults(5);
    SetFieldText(r.siteName, "Head office");
    r.groups[0].switches[0].address[0] = 198;
    SealControlRecordCrc(r);
    return r;
  }();
  const std::string storedBytes(reinterpret_cast<const char*>(&stored), sizeof stored);
  const std::string settingsPath = dir.File("Install/KestrinBase.ctl");
  constexpr DevsFolderFound kPresent = DevsFolderFound::kPresent;
  struct Case {
    const char* name;
    std::string file;  // "" no file; "<dir>" a folder in its place
    DevsFolderFound devs;
    bool loaded;   // the load succeeds
    bool reset;    // stored data was reset
    bool keptBad;  // the old file lies at .bad
  };
  const Case cases[] = {
      {"a sound file", storedBytes, kPresent, true, false, false},
      {"no settings file: a first start", "", kPresent, true, true, false},
      {"a new data folder beside a device list", storedBytes, DevsFolderFound::kNewDataFolder, true,
       true, false},
      {"the Devs folder lost beside other data resets nothing", storedBytes,
       DevsFolderFound::kMissing, true, false, false},
      {"a damaged file is kept", storedBytes.substr(1), kPresent, true, true, true},
      {"a file that cannot be read resets nothing", "<dir>", kPresent, false, false, false},
      {"a FIFO at the name resets nothing", "<fifo>", kPresent, false, false, false},
      {"a link at the name resets nothing", "<link>", kPresent, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(dir.File("Project/Devs/02-00-00-00-00-01.name.dev"), "old data");
    WriteWholeFile(dir.File("Install/device_list.all"), "old data");
    std::remove((settingsPath + ".bad").c_str());
    ::rmdir(settingsPath.c_str());
    std::remove(settingsPath.c_str());
    if (c.file == "<dir>") {
      ::mkdir(settingsPath.c_str(), 0755);
    } else if (c.file == "<fifo>") {
      ASSERT_EQ(::mkfifo(settingsPath.c_str(), 0660), 0);
    } else if (c.file == "<link>") {
      WriteWholeFile(dir.File("sound.ctl"), storedBytes);
      ASSERT_EQ(::symlink(dir.File("sound.ctl").c_str(), settingsPath.c_str()), 0);
    } else if (!c.file.empty()) {
      WriteWholeFile(settingsPath, c.file);
    }
    std::memset(&EngineSettings, 0, sizeof EngineSettings);

    uint32_t error = 0;
    const int result = EngineSettingsLoad(kNow, c.devs, &error);
    EXPECT_EQ(result == 0, c.loaded) << result;
    EXPECT_EQ(FileExists(dir.File("Project/Devs/02-00-00-00-00-01.name.dev")), !c.reset);
    EXPECT_EQ(FileExists(settingsPath + ".bad"), c.keptBad);
    if (c.keptBad) {
      EXPECT_EQ(ReadWholeFile(settingsPath + ".bad"), c.file);
    }
    if (!c.loaded) {
      EXPECT_NE(error, 0u);
      continue;
    }
    const ControlRecord written = RecordOf(ReadWholeFile(settingsPath));
    EXPECT_EQ(std::memcmp(&written, &EngineSettings, sizeof written), 0);
    EXPECT_EQ(FieldText(written.siteName), c.reset ? "Local Kestrin" : "Head office");
  }
  ::rmdir(settingsPath.c_str());
}

TEST_F(StoredDataTest, AnEmptySiteNameIsRepairedAndSealed) {
  ControlRecord stored = ControlRecordDefaults(5);
  std::memset(stored.siteName, 0, sizeof stored.siteName);
  stored.siteName[0] = ' ';
  stored.siteName[1] = 'x';
  SealControlRecordCrc(stored);
  WriteWholeFile(dir.File("Install/KestrinBase.ctl"),
                 std::string(reinterpret_cast<const char*>(&stored), sizeof stored));
  ASSERT_EQ(EngineSettingsLoad(kNow, DevsFolderFound::kPresent, nullptr), 0);
  const ControlRecord written = RecordOf(ReadWholeFile(dir.File("Install/KestrinBase.ctl")));
  EXPECT_EQ(std::string(written.siteName, sizeof written.siteName),
            std::string("Local Kestrin") + std::string(27, '\0'));
  EXPECT_EQ(written.crc, ControlRecordCrc(written));
  EXPECT_EQ(written.sealedAt, 5u);  // the repair keeps the time of the last change
  EXPECT_TRUE(FileExists(dir.File("Project/Devs/02-00-00-00-00-01.name.dev")));
}

// The manager's first start writes the settings record and the mail settings, and may do so while
// the engine starts in a new data folder. Where no search result was ever stored, that is a first
// start: the record and the mail settings stay as the manager wrote them, nothing is set aside, and
// the data folder gets the record's two groups. A device list, or one search log or report, left
// beside the new data folder still makes it the reset that sets the installation's files aside.
TEST(FirstStartTest, ANewDataFolderIsAFirstStartWhereNoSearchResultWasEverStored) {
  struct Case {
    const char* name;
    const char* stored;  // a search result left beside the new data folder, or none
    bool firstStart;
  };
  const Case cases[] = {
      {"nothing stored", nullptr, true},
      {"a device list", "Install/device_list.all", false},
      {"a search log", "Log/Scan301.log", false},
      {"a search report of the older form", "Log/Scan5.report", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EngineConfig config(dir.File("Install"), dir.File("Project"), dir.File("Log"));
    for (const char* folder : {"Install", "Project/Devs", "Log"}) MakeFolders(dir.File(folder));
    ASSERT_TRUE(EngineFoldersRead(Folders));
    ASSERT_TRUE(ManagerFirstStart(dir.File("Install"), dir.File("Project"), dir.File("Log")));
    const std::string settingsBytes = ReadWholeFile(dir.File("Install/KestrinBase.ctl"));
    const std::string mailBytes = ReadWholeFile(dir.File("Install/alert_env.ctl"));
    ASSERT_EQ(mailBytes.size(), 472u);
    if (c.stored != nullptr) WriteWholeFile(dir.File(c.stored), "old data");
    std::memset(&EngineSettings, 0, sizeof EngineSettings);

    uint32_t error = 0;
    bool resetFailed = true;
    ASSERT_EQ(EngineSettingsLoad(kNow, DevsFolderFound::kNewDataFolder, &error, &resetFailed), 0);
    EXPECT_FALSE(resetFailed);
    const std::string aside = "before-reset.20191112103000";  // the time of kNow
    EXPECT_EQ(FileExists(dir.File("Install/" + aside)), !c.firstStart);
    EXPECT_EQ(ReadWholeFile(dir.File("Install/KestrinBase.ctl")) == settingsBytes, c.firstStart);
    EXPECT_EQ(std::memcmp(&EngineSettings, settingsBytes.data(), sizeof EngineSettings) == 0,
              c.firstStart);
    if (c.firstStart) {
      EXPECT_EQ(ReadWholeFile(dir.File("Install/alert_env.ctl")), mailBytes);
      EXPECT_FALSE(FileExists(dir.File("Log/" + aside)));
    } else {
      EXPECT_FALSE(FileExists(dir.File("Install/alert_env.ctl")));
      EXPECT_EQ(ReadWholeFile(dir.File("Install/" + aside + "/alert_env.ctl")), mailBytes);
      const std::string stored = c.stored;
      const size_t slash = stored.find('/');
      EXPECT_EQ(
          ReadWholeFile(dir.File(stored.substr(0, slash) + "/" + aside + stored.substr(slash))),
          "old data");
    }

    // Either way the data folder holds the two groups, each once.
    struct stat st {};
    EXPECT_EQ(::stat(dir.File("Project/Base/00001").c_str(), &st), 0);
    EXPECT_EQ(::stat(dir.File("Project/Base/00002").c_str(), &st), 0);
    std::vector<GroupListRecord> groups;
    ASSERT_EQ(GroupListRead(dir.File("Project/groups_list.reg").c_str(), groups, nullptr), 0);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(FieldText(groups[0].name), "Group1");
    EXPECT_EQ(FieldText(groups[1].name), "Group2");
    Folders = EngineFolders{};
  }
}

}  // namespace
}  // namespace kestrin
