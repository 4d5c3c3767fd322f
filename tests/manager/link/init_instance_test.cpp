// The manager's start and its link to the engine, in one process with a fake screen: the folders
// of the configuration, a failing step's message, a second start that brings the first forward,
// and the reader thread's choice of senders.

#include "manager/link/init_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "common/instance_mutex.h"
#include "common/mailslot_message.h"
#include "common/settings_files.h"
#include "manager/manager.h"
#include "platform/creation_policy.h"
#include "platform/run_folder.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/foreign_sender.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FakeManagerUi;
using testing::ScopedEnv;
using testing::TempDir;

const std::string kPrimary = "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n";
const std::string kFallback = "[SOFTWARE\\Wow6432Node\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n";

class InitInstanceTest : public ::testing::Test {
 protected:
  InitInstanceTest()
      : config("KESTRIN_CONFIG", dir.File("kestrin.conf")),
        runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  std::string Folders(const std::string& root) const {
    return "InstallLocation = " + dir.File(root + "/Install") +
           "\nProjectLocation = " + dir.File(root + "/Project") +
           "\nApplicationLog = " + dir.File(root + "/Log") + "\n";
  }

  TempDir dir;
  ScopedEnv config;
  ScopedEnv runFolder;
};

TEST_F(InitInstanceTest, TheFoldersComeFromTheConfigurationOrTheStartStopsAtStepSeven) {
  struct Case {
    const char* name;
    std::string config;
    int result;
    std::string install;  // the folder the settings were written into
  };
  const Case cases[] = {
      {"the primary section", kPrimary + Folders("a") + kFallback + Folders("b"), 0, "a"},
      {"only the fallback section", kPrimary + kFallback + Folders("b"), 0, "b"},
      {"a value empty in both",
       kPrimary + "InstallLocation = /x\nProjectLocation = /y\n" + kFallback +
           "InstallLocation = /x\nApplicationLog = /z\n",
       kInitStepFolders, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteWholeFile(dir.File("kestrin.conf"), c.config);
    FakeManagerUi ui;
    Manager manager(ui);
    EXPECT_EQ(InitInstance(manager), c.result);
    CleanupInstance(manager);
    if (c.result == 0) {
      EXPECT_TRUE(ui.boxes.empty());
      EXPECT_EQ(ui.windowsCreated, 1);
      EXPECT_NE(ui.layoutReadSeen, 0);  // no layout file yet: the window opens centred
      EXPECT_TRUE(testing::FileExists(dir.File(c.install + "/Install/KestrinBase.ctl")));
      EXPECT_TRUE(testing::FileExists(dir.File(c.install + "/Project/Devs")));
      EXPECT_TRUE(testing::FileExists(dir.File(c.install + "/Project/Node")));
    } else {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
      EXPECT_EQ(ui.boxes[0].owner, MessageOwner::kNone);
      EXPECT_EQ(ui.boxes[0].text.rfind(u"プログラム初期処理でエラーが発生しました。（7, 0 - ", 0),
                0u);
      EXPECT_EQ(ui.windowsCreated, 0);
    }
  }
}

// The manager alone, first started on a fresh home whose configuration keeps everything under
// ~/.local/state (where a user's defaults go): the programs' folders take the shared rule, the
// folders above them stay the user's own, as mkdir -p would make them, so that no member of the
// group may add to ~/.local (and, say, put a ~/.local/bin on the user's PATH).
TEST_F(InitInstanceTest, OnAFreshHomeOnlyTheProgramsOwnFoldersAreShared) {
  const mode_t umaskBefore = ::umask(022);
  // The user's own group stands in for the group "kestrin", which holds the password files too.
  platform::SetSharedGroupForTest(::getegid());
  const std::string home = dir.File("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  const std::string state = home + "/.local/state/kestrin";
  testing::WriteWholeFile(dir.File("kestrin.conf"),
                          kPrimary + "InstallLocation = " + state + "/Install\nProjectLocation = " +
                              state + "/Project\nApplicationLog = " + state + "/Log\n");
  FakeManagerUi ui;
  Manager manager(ui);
  EXPECT_EQ(InitInstance(manager), 0);
  CleanupInstance(manager);
  ::umask(umaskBefore);
  platform::ResetSharedGroupForTest();

  const auto status = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  };
  for (const char* above : {"/.local", "/.local/state", "/.local/state/kestrin"}) {
    SCOPED_TRACE(above);
    const struct stat st = status(home + above);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(st.st_gid, ::getegid());
  }
  for (const char* own : {"/Install", "/Project", "/Log", "/Project/Devs", "/Project/Node"}) {
    SCOPED_TRACE(own);
    EXPECT_EQ(status(state + own).st_mode & 07777, 02770u);
  }
  // The files it writes at a first start are the group's to write as the engine's are, whatever
  // the user's umask (022 here): a second member of the group saves the settings too.
  for (const char* own :
       {"/Install/KestrinBase.ctl", "/Install/hist_dele.ctl", "/Install/alert_env.ctl"}) {
    SCOPED_TRACE(own);
    EXPECT_EQ(status(state + own).st_mode & 07777, 0660u);
  }
}

TEST_F(InitInstanceTest, TemporaryFilesOfKilledWritersAreRemovedAtStart) {
  testing::WriteWholeFile(dir.File("kestrin.conf"), kPrimary + Folders("a"));
  ASSERT_EQ(::mkdir(dir.File("a").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.File("a/Install").c_str(), 0700), 0);
  // A writer long gone, and one that still runs (the process that started this test).
  const std::string gone = dir.File("a/Install/.KestrinShow.ctl.999999999.1.tmp");
  const std::string alive =
      dir.File("a/Install/.KestrinView.ctl." + std::to_string(::getppid()) + ".1.tmp");
  testing::WriteWholeFile(gone, "half");
  testing::WriteWholeFile(alive, "half");
  FakeManagerUi ui;
  Manager manager(ui);
  ASSERT_EQ(InitInstance(manager), 0);
  CleanupInstance(manager);
  EXPECT_FALSE(testing::FileExists(gone));
  EXPECT_TRUE(testing::FileExists(alive));
}

TEST_F(InitInstanceTest, AFailedWindowIsStepTenWithItsPart) {
  testing::WriteWholeFile(dir.File("kestrin.conf"), kPrimary + Folders("a"));
  FakeManagerUi ui;
  ui.createWindowResult = 8;
  Manager manager(ui);
  EXPECT_EQ(InitInstance(manager), kInitStepWindow);
  CleanupInstance(manager);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, u"プログラム初期処理でエラーが発生しました。（10, 8 - 0）");
}

TEST_F(InitInstanceTest, ASecondStartBringsTheFirstForwardAndEnds) {
  testing::WriteWholeFile(dir.File("kestrin.conf"), kPrimary + Folders("a"));
  FakeManagerUi firstUi;
  Manager first(firstUi);
  ASSERT_EQ(InitInstance(first), 0);

  FakeManagerUi secondUi;
  Manager second(secondUi);
  EXPECT_EQ(InitInstance(second), kInitSecondInstance);
  CleanupInstance(second);
  EXPECT_TRUE(secondUi.boxes.empty());
  EXPECT_EQ(secondUi.windowsCreated, 0);

  EXPECT_TRUE(firstUi.RunUntil([&] { return firstUi.activations == 1; }));
  // The first one's objects are untouched by the second start.
  uint32_t error = 0;
  EXPECT_EQ(InstanceMutexExists(kManagerMutexName, &error), 1);
  EXPECT_TRUE(testing::FileExists(platform::RunObjectPath(kManagerSlotName)));
  CleanupInstance(first);
  EXPECT_EQ(InstanceMutexExists(kManagerMutexName, &error), 0);
}

TEST_F(InitInstanceTest, NoticesAreTakenOnlyFromRootOrTheManagersOwnUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "sending as another user needs root";
  testing::WriteWholeFile(dir.File("kestrin.conf"), kPrimary + Folders("a"));
  FakeManagerUi ui;
  Manager manager(ui);
  ASSERT_EQ(InitInstance(manager), 0);
  const std::string slot = platform::RunObjectPath(kManagerSlotName);
  testing::SlotOpenToAll(dir.Path(), platform::RunFolderPath(), slot);

  // A stranger's notice arrives first; the kernel keeps the order, so had it been taken it
  // would have been applied before the engine's.
  MailslotMessage forged{};
  MailslotCodeSet(forged, "S1M0", "51");
  ASSERT_TRUE(testing::SendAsNobody(slot, &forged, sizeof forged));
  MailslotMessage genuine{};
  MailslotCodeSet(genuine, "S1M0", "52");
  uint32_t error = 0;
  ASSERT_EQ(MailslotWriteAs(genuine, kManagerSlotName, u"Holdvane", &error), 0);

  ASSERT_TRUE(ui.RunUntil([&] { return !ui.log.empty(); }));
  ASSERT_EQ(ui.log.size(), 1u);
  EXPECT_EQ(ui.log[0].first.rfind(u"取得デバイスの基本スキャンを実施しています。", 0), 0u);
  CleanupInstance(manager);
}

}  // namespace
}  // namespace kestrin
