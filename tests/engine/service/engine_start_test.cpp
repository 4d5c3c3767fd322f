// holdvane's start against what it finds in its folders: its start line names the version, the
// temporary file of a writer killed before its rename is gone once the engine is ready, a FIFO
// named like the settings file ends the start with status 17 and the reason in the log instead of
// hanging it, a reset of stored data that cannot finish ends the start with status 18 without
// touching anything outside, a data folder that cannot be made or a folder that cannot be written
// ends it with status 19 and changes nothing, a data folder named by mistake costs nothing once the
// files its reset set aside are moved back, a relative run folder ends it with status 6, and a
// configured folder whose way breaks the rule for links is named with the link.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/control_record.h"
#include "common/control_seal.h"
#include "common/record_file.h"
#include "common/text_field.h"
#include "engine/store/management_reset.h"
#include "platform/file_replace.h"
#include "platform/run_folder.h"
#include "tests/engine/service/engine_start_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/engine_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::EngineConfig;
using testing::FileExists;
using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteWholeFile;

TEST_F(EngineStartTest, AKilledWritersTemporaryFileIsGoneOnceTheEngineIsReady) {
  const std::string path = dir.File("Install/alert_mail1.ctl");
  WriteWholeFile(path, "old template");
  ChildProcess writer([&path](ChildProcess&) {
    platform::SetReplaceHookForTest([](platform::ReplacePoint point) {
      if (point == platform::ReplacePoint::kFlushed) ::raise(SIGKILL);
    });
    uint32_t err = 0;
    RecordFileWrite(path, 12, kRecordReplace, "new template", &err);
    return 0;
  });
  writer.Wait();
  // The killed writer's temporary files (the engine's own writers may have one of theirs open
  // at any moment).
  auto temporaries = [this] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("Install"))) {
      if (entry.path().filename().string().starts_with(".alert_mail1.ctl.")) ++count;
    }
    return count;
  };
  ASSERT_EQ(temporaries(), 1);

  const int started = StartAndWait();
  if (NoAdapter(started)) GTEST_SKIP() << "no network adapter here (status " << started << ")";
  ASSERT_EQ(started, kReady) << Log();
  EXPECT_EQ(temporaries(), 0);
  EXPECT_EQ(ReadWholeFile(path), "old template");
  EXPECT_EQ(StopAndWait(), 0);
}

// The start line names the version the build was made from and the engine's process, at the
// first start (which finds none of its folders: the line is written before the log folder is
// made) as at every later one.
TEST_F(EngineStartTest, TheStartLineNamesTheVersion) {
  for (const char* folder : {"Install", "Project", "Log"}) {
    ASSERT_EQ(::rmdir(dir.File(folder).c_str()), 0) << folder;
  }
  for (const char* start : {"first start", "second start"}) {
    SCOPED_TRACE(start);
    const int started = StartAndWait();
    if (NoAdapter(started)) GTEST_SKIP() << "no network adapter here (status " << started << ")";
    ASSERT_EQ(started, kReady) << Log();
    const std::string startLine =
        "Holdvane start " KESTRIN_VERSION " - " + std::to_string(engine) + " : ";
    EXPECT_NE(Log().find(startLine), std::string::npos) << Log();
    EXPECT_EQ(StopAndWait(), 0);
  }
}

// An engine started as an ordinary user (as the manager starts it when it is not root and runs
// the program itself) lacks the rights its probes need: its log says which, once it is ready.
TEST_F(EngineStartTest, AnEngineWithoutRootSaysWhichProbesItCannotRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the engine as another user";
  const std::string setpriv = "/usr/bin/setpriv";
  if (!FileExists(setpriv)) GTEST_SKIP() << "no setpriv here";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
    ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
  }
  ASSERT_EQ(::chown(dir.Path().c_str(), 65534, 65534), 0);
  // The configuration lives in a folder of its own.
  const std::filesystem::path configFile(config.Path());
  ASSERT_EQ(::chown(configFile.parent_path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(configFile.c_str(), 65534, 65534), 0);
  const int started = StartAndWait(
      {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all"});
  if (NoAdapter(started)) GTEST_SKIP() << "no network adapter here (status " << started << ")";
  ASSERT_EQ(started, kReady) << Log();
  const std::string said = "The engine lacks rights its probes need; every search will miss:";
  for (int i = 0; i < 3000 && Log().find(said) == std::string::npos; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  const std::string log = Log();
  EXPECT_NE(log.find(said), std::string::npos) << log;
  EXPECT_NE(log.find("ARP cache flush (needs root or CAP_NET_ADMIN)"), std::string::npos);
  EXPECT_EQ(StopAndWait(), 0);
}

TEST_F(EngineStartTest, AFifoNamedLikeTheSettingsFileEndsTheStartWithItsReason) {
  const std::string settings = dir.File("Install/KestrinBase.ctl");
  ASSERT_EQ(::mkfifo(settings.c_str(), 0660), 0);
  ::mkdir(dir.File("Project/Devs").c_str(), 02770);
  WriteWholeFile(dir.File("Project/Devs/02-00-00-00-00-01.name.dev"), "stored");
  const int status = StartAndWait();
  if (NoAdapter(status)) GTEST_SKIP() << "no network adapter here (status " << status << ")";
  EXPECT_EQ(status, 17);
  EXPECT_NE(Log().find("Refused " + settings + ": it is a FIFO"), std::string::npos) << Log();
  EXPECT_EQ(ReadWholeFile(dir.File("Project/Devs/02-00-00-00-00-01.name.dev")), "stored");
}

TEST_F(EngineStartTest, AResetThatCannotFinishEndsTheStart) {
  // A first start, but the Smart folder that the reset must empty is a link to a folder outside.
  ::mkdir(dir.File("outside").c_str(), 0700);
  WriteWholeFile(dir.File("outside/keep"), "precious");
  ASSERT_EQ(::symlink(dir.File("outside").c_str(), dir.File("Project/Smart").c_str()), 0);
  const int status = StartAndWait();
  if (NoAdapter(status)) GTEST_SKIP() << "no network adapter here (status " << status << ")";
  EXPECT_EQ(status, 18);
  EXPECT_EQ(ReadWholeFile(dir.File("outside/keep")), "precious");
  EXPECT_NE(Log().find("Resetting the stored data failed"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Refused " + dir.File("Project/Smart") + ": it is a symbolic link"),
            std::string::npos);
}

// The data folder moved to where the engine cannot make its Devs folder (the service may not write
// there, a file or a link stands in the way): the start ends with the folder and the reason in the
// log, and the installation's settings, mail settings and device list are all kept. Only a data
// folder that could be made and held nothing resets the stored data that goes with it.
TEST_F(EngineStartTest, ADataFolderThatCannotBeMadeResetsNothing) {
  const std::string settings = dir.File("Install/KestrinBase.ctl");
  const std::string mail = dir.File("Install/alert_env.ctl");
  const std::string devices = dir.File("Install/device_list.all");
  const std::string kept[3] = {"a settings record", "the mail settings", "the device list"};
  const auto writeKept = [&] {
    WriteWholeFile(settings, kept[0]);
    WriteWholeFile(mail, kept[1]);
    WriteWholeFile(devices, kept[2]);
  };
  const auto expectKept = [&] {
    EXPECT_EQ(ReadWholeFile(settings), kept[0]);
    EXPECT_EQ(ReadWholeFile(mail), kept[1]);
    EXPECT_EQ(ReadWholeFile(devices), kept[2]);
  };
  const std::string cannot =
      "A folder the engine writes cannot be made or written; no stored data was changed or reset";

  {
    SCOPED_TRACE("a file where the new data folder's parent should be");
    writeKept();
    WriteWholeFile(dir.File("moved"), "a file");
    EngineConfig moved(dir.File("Install"), dir.File("moved/Project"), dir.File("Log"));
    const int status = StartAndWait();
    EXPECT_EQ(status, 19) << Log();
    expectKept();
    EXPECT_NE(Log().find(cannot), std::string::npos) << Log();
    EXPECT_NE(Log().find(" " + dir.File("moved/Project") +
                         " cannot be written (3): it could not be made: not a directory"),
              std::string::npos)
        << Log();
  }

  if (::geteuid() == 0 && FileExists("/usr/bin/unshare")) {
    SCOPED_TRACE("a data folder on a read-only file system, as the unit's ProtectSystem= makes it");
    writeKept();
    ASSERT_EQ(::mkdir(dir.File("readonly").c_str(), 02770), 0);
    EngineConfig moved(dir.File("Install"), dir.File("readonly/Project"), dir.File("Log"));
    const int status = StartAndWait(
        {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
         "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$1\"",
         dir.File("readonly")});
    EXPECT_EQ(status, 19) << Log();
    expectKept();
    EXPECT_NE(Log().find(" " + dir.File("readonly/Project") +
                         " cannot be written (3): it could not be made: read-only file system"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("ReadWritePaths=" + dir.File("readonly/Project") + std::string(1, '\0')),
              std::string::npos)
        << Log();
  }
}

// What a folder tree holds, to tell whether anything in it changed: every name with its kind,
// mode, owner, size, time of last change and contents.
std::map<std::string, std::string> TreeState(const std::string& root) {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    std::string facts = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" +
                        std::to_string(st.st_gid) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) facts += " " + ReadWholeFile(entry.path());
    state[entry.path().string()] = facts;
  }
  return state;
}

// The data folder copied to a place the service's unit may not write, its drop-in forgotten: the
// engine used to run, every search seeming to end well while nothing reached the data folder. A
// folder the engine writes that takes no file (here on a read-only bind mount in a mount namespace
// of the test's own) ends the start with status 19 before anything is changed, and the log names
// the folder, the error and the drop-in that lets the unit write there.
TEST_F(EngineStartTest, AFolderTheEngineCannotWriteEndsTheStartAndChangesNothing) {
  if (::geteuid() != 0 || !FileExists("/usr/bin/unshare")) {
    GTEST_SKIP() << "needs root and unshare to mount a folder read-only";
  }
  // An installation that has run before.
  for (const char* folder : {"Project/ABCD", "Project/Base", "Project/Base/00001", "Project/Devs",
                             "Project/Smart", "Tmp"}) {
    ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 02770), 0) << folder;
  }
  ControlRecord settings = ControlRecordDefaults(5);
  SetFieldText(settings.siteName, "Head office");
  SealControlRecordCrc(settings);
  WriteWholeFile(dir.File("Install/KestrinBase.ctl"),
                 std::string(reinterpret_cast<const char*>(&settings), sizeof settings));
  WriteWholeFile(dir.File("Install/alert_env.ctl"), "mail settings");
  WriteWholeFile(dir.File("Install/device_list.all"), std::string(340, 'd'));
  WriteWholeFile(dir.File("Project/alert_dev.List"), std::string(340, 'a'));
  WriteWholeFile(dir.File("Project/Devs/02-00-00-00-00-01.name.dev"), "a device");
  WriteWholeFile(dir.File("Project/ABCD/00001.swh"), "a hub");

  const struct {
    const char* folder;  // mounted read-only
    const char* dropIn;  // the folder the drop-in must name
  } cases[] = {{"Project/Devs", "Project"},
               {"Install", "Install"},
               {"Project", "Project"},
               {"Tmp", "Tmp"}};  // where the mails' argument files are written
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const auto before =
        std::make_pair(TreeState(dir.File("Install")), TreeState(dir.File("Project")));
    const int status = StartAndWait(
        {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
         "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$1\"",
         dir.File(c.folder)});
    EXPECT_EQ(status, 19) << Log();
    EXPECT_EQ(TreeState(dir.File("Install")), before.first);
    EXPECT_EQ(TreeState(dir.File("Project")), before.second);
    EXPECT_NE(
        Log().find(" " + dir.File(c.folder) + " cannot be written (5): read-only file system"),
        std::string::npos)
        << Log();
    EXPECT_NE(Log().find(" Let the engine's unit write there: systemctl edit "
                         "Velkarno-HoldvaneEngine, add [Service] ReadWritePaths=" +
                         dir.File(c.dropIn) + std::string(1, '\0')),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("A folder the engine writes cannot be made or written; no stored data "
                         "was changed or reset and the engine does not start (0, 5): read-only "
                         "file system"),
              std::string::npos)
        << Log();
  }
}

// A typo in ProjectLocation names a new data folder, whose reset used to delete the settings, the
// mail settings, the device list and the search logs for good. The engine sets them aside and says
// where; moved back, with the right ProjectLocation, they are the installation's again.
TEST_F(EngineStartTest, ADataFolderNamedByMistakeCostsNothingOnceTheFilesAreMovedBack) {
  ASSERT_EQ(::mkdir(dir.File("Project/Devs").c_str(), 02770), 0);
  ControlRecord settings = ControlRecordDefaults(5);
  SetFieldText(settings.siteName, "Head office");
  SealControlRecordCrc(settings);
  const std::string stored(reinterpret_cast<const char*>(&settings), sizeof settings);
  const std::pair<std::string, std::string> files[] = {
      {"Install/KestrinBase.ctl", stored},
      {"Install/alert_env.ctl", std::string(472, '\0')},
      {"Install/device_list.all", std::string(340, 'd')},
      {"Log/Scan301.log", std::string(88, 'l')}};
  for (const auto& [file, bytes] : files) WriteWholeFile(dir.File(file), bytes);

  {
    EngineConfig typo(dir.File("Install"), dir.File("Projcet"), dir.File("Log"));
    const int status = StartAndWait();
    if (NoAdapter(status)) GTEST_SKIP() << "no network adapter here (status " << status << ")";
    ASSERT_EQ(status, kReady) << Log();
    EXPECT_EQ(StopAndWait(), 0);
  }
  const std::string said =
      " The settings record, mail settings and device list were set aside in " +
      dir.File("Install/before-reset.");
  const size_t at = Log().find(said);
  ASSERT_NE(at, std::string::npos) << Log();
  const size_t prefix = std::strlen(kSetAsidePrefix);
  const std::string aside = Log().substr(at + said.size() - prefix, prefix + 14);
  EXPECT_NE(
      Log().find(" The search logs and reports were set aside in " + dir.File("Log/" + aside)),
      std::string::npos)
      << Log();
  EXPECT_NE(ReadWholeFile(dir.File("Install/KestrinBase.ctl")), stored);

  for (const auto& [file, bytes] : files) {
    const size_t slash = file.find('/');
    const std::string moved = dir.File(file.substr(0, slash) + "/" + aside + file.substr(slash));
    ASSERT_EQ(std::rename(moved.c_str(), dir.File(file).c_str()), 0) << moved;
  }
  const int status = StartAndWait();
  ASSERT_EQ(status, kReady) << Log();
  EXPECT_EQ(StopAndWait(), 0);
  for (const auto& [file, bytes] : files) EXPECT_EQ(ReadWholeFile(dir.File(file)), bytes) << file;
}

// The engine as root hands a configured folder that a member made by hand to the group. A member
// used that to take another member's folder: renamed onto a configured folder inside a shared
// folder, or reached through a link that the member put at a configured folder in a folder of
// their own. Such a folder keeps its owner, group and mode, the engine writes nothing through the
// link, and only the configuring member's own folder, holding nothing but what the programs put
// there, is handed over. The group "kestrin" exists only in the engine's own mount namespace.
TEST_F(EngineStartTest, AnotherMembersFolderAtAConfiguredFolderIsNeverHandedOver) {
  if (::geteuid() != 0 || !FileExists("/usr/bin/unshare")) {
    GTEST_SKIP() << "needs root and unshare to give the engine a group of its own";
  }
  constexpr gid_t kGroup = 4242;
  constexpr uid_t kConfiguring = 65534;  // nobody, a member by the group's list
  constexpr uid_t kOther = 4000001;      // a member by its primary group
  WriteWholeFile(dir.File("group"),
                 ReadWholeFile("/etc/group") + "kestrin:x:" + std::to_string(kGroup) + ":nobody\n");
  const std::vector<std::string> withGroup = {"/usr/bin/unshare",
                                              "--mount",
                                              "--propagation",
                                              "private",
                                              "/bin/sh",
                                              "-c",
                                              "mount --bind \"$0\" /etc/group && exec \"$1\"",
                                              dir.File("group")};
  // /run is root's and nobody else's to write, unlike the temp folder, so that the folders above
  // the configured ones are where an administrator keeps them.
  ScopedEnv tmp("TMPDIR", "/run");
  TempDir top;
  ASSERT_EQ(::chmod(top.Path().c_str(), 0755), 0);
  const auto make = [](const std::string& path, mode_t mode, uid_t uid, gid_t gid) {
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0);
  };
  make(top.File("shared"), 02770, 0, kGroup);
  make(top.File("configuring"), 0755, kConfiguring, kConfiguring);
  make(top.File("other"), 0700, kOther, kGroup);  // the other member's home
  WriteWholeFile(top.File("other/.profile"), "private");
  ASSERT_EQ(::chown(top.File("other/.profile").c_str(), kOther, kGroup), 0);
  // The other member's private folder, renamed into the shared folder under the configured name.
  make(top.File("shared/Install"), 0700, kOther, kGroup);
  WriteWholeFile(top.File("shared/Install/secret"), "private");
  // The configuring member's link at the configured name, to the other member's home.
  ASSERT_EQ(::symlink(top.File("other").c_str(), top.File("configuring/Install").c_str()), 0);
  ASSERT_EQ(::lchown(top.File("configuring/Install").c_str(), kConfiguring, kConfiguring), 0);
  // The configuring member's own folder, as the trial makes it: mkdir, and the link to the list.
  make(top.File("configuring/Mine"), 0755, kConfiguring, kConfiguring);
  ASSERT_EQ(::symlink("/usr/share/ieee-data/oui.txt", top.File("configuring/Mine/oui.txt").c_str()),
            0);
  ASSERT_EQ(::lchown(top.File("configuring/Mine/oui.txt").c_str(), kConfiguring, kConfiguring), 0);

  struct stat before {};
  const struct {
    const char* install;
    const char* watched;  // the folder that must not change
    const char* said;
  } cases[] = {
      {"shared/Install", "shared/Install",
       ": it is user 4000001's, who did not write the configuration"},
      {"configuring/Install", "other",
       ": it is a symbolic link of another user that leads to a folder that user does not own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.install);
    EngineConfig configured(top.File(c.install), dir.File("Project"), dir.File("Log"));
    ASSERT_EQ(::chown(configured.Path().c_str(), kConfiguring, kConfiguring), 0);
    ASSERT_EQ(::lstat(top.File(c.watched).c_str(), &before), 0);
    const std::map<std::string, std::string> entries = TreeState(top.File(c.watched));
    StartAndWait(withGroup, top.File(c.install));
    if (engine > 0) StopAndWait();
    struct stat after {};
    ASSERT_EQ(::lstat(top.File(c.watched).c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (std::string(c.install) != c.watched) {
      EXPECT_EQ(TreeState(top.File(c.watched)), entries);  // nothing written through the link
    }
    EXPECT_NE(Log().find(c.said), std::string::npos) << Log();
  }

  EngineConfig mine(top.File("configuring/Mine"), dir.File("Project"), dir.File("Log"));
  ASSERT_EQ(::chown(mine.Path().c_str(), kConfiguring, kConfiguring), 0);
  StartAndWait(withGroup, top.File("configuring/Mine"));
  if (engine > 0) StopAndWait();
  struct stat handed {};
  ASSERT_EQ(::lstat(top.File("configuring/Mine").c_str(), &handed), 0);
  EXPECT_EQ(handed.st_mode & 07777, 02770u) << Log();
  EXPECT_EQ(handed.st_gid, kGroup);
  EXPECT_EQ(handed.st_uid, kConfiguring);
}

// A run folder named by a relative path ends the start with its reason, before the engine takes
// its lock or makes anything in the folder the path would name.
TEST_F(EngineStartTest, ARelativeRunFolderIsRefused) {
  ScopedEnv relative(platform::kRunFolderEnvVar, "run");
  const int status = StartAndWait();
  EXPECT_EQ(status, 6) << Log();
  EXPECT_NE(Log().find(" KESTRIN_RUN_DIR=run is no absolute path: name the run folder from /"),
            std::string::npos)
      << Log();
  EXPECT_FALSE(FileExists("run"));
  EXPECT_FALSE(FileExists(dir.File("Install/KestrinBase.ctl")));
}

// Without /proc the engine can open none of its shared files (it opens them through the
// descriptor that reached them, by its name there): the start ends with status 6, and its log,
// one that an earlier run left as well as a new one, says why.
TEST_F(EngineStartTest, WithoutProcTheStartEndsAndTheLogSaysWhy) {
  if (::geteuid() != 0 || !FileExists("/usr/bin/unshare")) {
    GTEST_SKIP() << "needs root and unshare to hide /proc";
  }
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reads its options and walks the threads for its leak check through /proc: an
  // engine built with it ends with the sanitizer's status 1 wherever /proc is missing.
  GTEST_SKIP() << "the address sanitizer cannot run without /proc";
#endif
  const std::vector<std::string> withoutProc = {"/usr/bin/unshare",
                                                "--mount",
                                                "--propagation",
                                                "private",
                                                "/bin/sh",
                                                "-c",
                                                "mount -t tmpfs none /proc && exec \"$0\""};
  for (const char* log : {"no log yet", "the log of an earlier run"}) {
    SCOPED_TRACE(log);
    const int status = StartAndWait(withoutProc);
    EXPECT_EQ(status, 6) << Log();
    EXPECT_NE(Log().find(" /proc is not mounted: the engine opens its shared files"),
              std::string::npos)
        << Log();
    std::remove(dir.File("Log/Holdvane.log").c_str());
    if (std::string(log) == "no log yet") {
      WriteWholeFile(dir.File("Log/Holdvane.log"), "");
      ASSERT_EQ(::chmod(dir.File("Log/Holdvane.log").c_str(), 0660), 0);
    }
  }
}

// The configured folders are reached by the same rule as every shared file: a ProjectLocation
// whose way leads through a link in a folder that a member owns is named at the start with the
// link and the reason, and nothing is written behind the link.
TEST_F(EngineStartTest, AConfiguredFolderWhoseWayBreaksTheLinkRuleIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders of another user";
  ASSERT_EQ(::mkdir(dir.File("member").c_str(), 0755), 0);
  ASSERT_EQ(::chown(dir.File("member").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::symlink(dir.File("Project").c_str(), dir.File("member/Project").c_str()), 0);
  EngineConfig linked(dir.File("Install"), dir.File("member/Project"), dir.File("Log"));
  const int status = StartAndWait();
  if (NoAdapter(status)) GTEST_SKIP() << "no network adapter here (status " << status << ")";
  // The start goes on as for a missing folder, and ends where its Devs folder cannot be made.
  EXPECT_EQ(status, 19);
  EXPECT_NE(Log().find(" ProjectLocation " + dir.File("member/Project") +
                       " cannot be used: the link " + dir.File("member/Project") +
                       ": it is a symbolic link in a folder that another user owns"),
            std::string::npos)
      << Log();
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("Project")));
}

}  // namespace
}  // namespace kestrin
