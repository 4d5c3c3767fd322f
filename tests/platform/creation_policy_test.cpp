// The creation policy and the run folder: folders 2770 with the shared group, objects 0660, and
// the run folder found and made where the programs meet.

#include "platform/creation_policy.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/run_folder.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin::platform {
namespace {

using testing::TempDir;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

class SharedGroupGuard {
 public:
  explicit SharedGroupGuard(std::optional<gid_t> group) { SetSharedGroupForTest(group); }
  ~SharedGroupGuard() { ResetSharedGroupForTest(); }
};

TEST(CreationPolicyTest, FolderGetsGroupSharingModeAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another group";
  TempDir dir;
  constexpr gid_t kGroup = 65534;
  SharedGroupGuard guard(kGroup);
  const std::string folder = dir.File("Devs");
  ASSERT_EQ(PolicyMakeFolder(folder), 0u);
  const struct stat st = StatOf(folder);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, kSharedFolderMode);
  EXPECT_EQ(st.st_gid, kGroup);

  // What is made inside inherits the group from the set-group-id folder.
  const std::string file = folder + "/a.dat";
  testing::WriteWholeFile(file, "x");
  EXPECT_EQ(StatOf(file).st_gid, kGroup);

  EXPECT_EQ(PolicyMakeFolder(folder), kErrorAlreadyExists);
  EXPECT_EQ(PolicyMakeFolder(dir.File("no/such")), kErrorPathNotFound);
}

TEST(CreationPolicyTest, WithoutTheGroupTheCreatorsGroupStays) {
  TempDir dir;
  SharedGroupGuard guard(std::nullopt);
  const std::string folder = dir.File("Base");
  ASSERT_EQ(PolicyMakeFolder(folder), 0u);
  EXPECT_EQ(StatOf(folder).st_gid, StatOf(dir.Path()).st_gid);
  EXPECT_EQ(StatOf(folder).st_mode & 0777, kSharedFolderMode & 0777);
}

// The member who configured the installation folder made it by hand (their own group, no
// set-group-id bit) and the root engine already wrote a file there: the folder is handed to the
// group, so that what the engine writes next takes the group, and the engine's file takes it too.
TEST(CreationPolicyTest, AFolderAMemberMadeByHandIsHandedToTheGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders of another user";
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  constexpr uid_t kMember = 65534;
  constexpr gid_t kGroup = 65534;
  SharedGroupGuard guard(kGroup);
  const std::string install = dir.File("Install");
  // As the member's mkdir made it: their own (here root's) group, no set-group-id bit.
  ASSERT_EQ(::mkdir(install.c_str(), 0755), 0);
  ASSERT_EQ(::chown(install.c_str(), kMember, 0), 0);
  const std::string written = install + "/hist_dele.ctl";
  testing::WriteWholeFile(written, "x");
  ASSERT_EQ(::chmod(written.c_str(), 0660), 0);
  // The manager's file, made before it took the programs' creation rule.
  const std::string managers = install + "/KestrinShow.ctl";
  testing::WriteWholeFile(managers, "y");
  ASSERT_EQ(::chmod(managers.c_str(), 0640), 0);
  ASSERT_EQ(::chown(managers.c_str(), kMember, 0), 0);

  bool repaired = false;
  std::string why;
  // Not a member (its user is not in the group), so not handed over.
  SetSharedGroupForTest(kGroup - 1);
  EXPECT_EQ(PolicyFolderRepair(install, kMember, repaired, why), 0u);
  EXPECT_FALSE(repaired);
  EXPECT_EQ(why, "its owner is no member of the group");
  SetSharedGroupForTest(kGroup);

  ASSERT_EQ(PolicyFolderRepair(install, kMember, repaired, why), 0u);
  EXPECT_TRUE(repaired);
  EXPECT_EQ(why, "");
  EXPECT_EQ(StatOf(install).st_mode & 07777, kSharedFolderMode);
  EXPECT_EQ(StatOf(install).st_gid, kGroup);
  EXPECT_EQ(StatOf(install).st_uid, kMember);
  EXPECT_EQ(StatOf(written).st_gid, kGroup);
  EXPECT_EQ(StatOf(managers).st_gid, 0u);  // the member's own file is theirs to give
  const std::string next = install + "/EngSignal.ctl";
  testing::WriteWholeFile(next, "1");
  EXPECT_EQ(StatOf(next).st_gid, kGroup);

  // Once shared, it is left as it is.
  EXPECT_EQ(PolicyFolderRepair(install, kMember, repaired, why), 0u);
  EXPECT_FALSE(repaired);
}

// What a member can put at a configured folder to be handed somebody else's files, and what a
// folder may hold: each folder not handed over keeps its owner, group and mode, and only the
// engine's own files take the group.
TEST(CreationPolicyTest, OnlyTheConfiguringMembersFolderOfTheProgramsIsHandedOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders of another user";
  constexpr uid_t kMember = 65534;
  constexpr uid_t kOther = 4000001;
  constexpr gid_t kGroup = 65534;  // nobody's primary group: nobody is a member
  SharedGroupGuard guard(kGroup);
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  const auto entry = [](const std::string& path, mode_t mode, uid_t uid, bool folder = false) {
    if (folder) {
      ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    } else {
      testing::WriteWholeFile(path, "x");
    }
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(::chown(path.c_str(), uid, uid == kOther ? kGroup : 0), 0);
  };
  const struct Case {
    const char* name;
    std::optional<uid_t> configuredBy;
    uid_t owner;                                   // of the folder, 0755 (the other's 0700)
    std::function<void(const std::string&)> fill;  // what is in it
    bool handed;
    const char* why;
  } cases[] = {
      {"empty, the configuring member's", kMember, kMember, [](const std::string&) {}, true, ""},
      {"another member's private folder renamed into its place", kMember, kOther,
       [&](const std::string& f) { entry(f + "/secret", 0600, kOther); }, false,
       "it is user 4000001's, who did not write the configuration"},
      {"no configuration file: nobody chose it", std::nullopt, kMember, [](const std::string&) {},
       false, "it is user 65534's, who did not write the configuration"},
      {"root's", kMember, 0, [](const std::string&) {}, false,
       "it is root's, and a folder of root's is never changed"},
      {"the member's home named by mistake", kMember, kMember,
       [&](const std::string& f) { entry(f + "/.profile", 0644, kMember); }, false,
       "it holds .profile, which the programs did not make"},
      {"a folder of the member's own in it", kMember, kMember,
       [&](const std::string& f) { entry(f + "/photos", 0700, kMember, true); }, false,
       "it holds photos, which the programs did not make"},
      {"a FIFO in it", kMember, kMember,
       [&](const std::string& f) { ASSERT_EQ(::mkfifo((f + "/pipe").c_str(), 0600), 0); }, false,
       "it holds pipe, which the programs did not make"},
      {"a file of root's that only root's group reads, moved in", kMember, kMember,
       [&](const std::string& f) { entry(f + "/shadow.copy", 0640, 0); }, true, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.File("f" + std::to_string(n++));
    const mode_t mode = c.owner == kOther ? 0700 : 0755;
    ASSERT_EQ(::mkdir(folder.c_str(), mode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.owner, c.owner == kOther ? kGroup : 0), 0);
    c.fill(folder);
    const struct stat before = StatOf(folder);
    bool repaired = false;
    std::string why;
    EXPECT_EQ(PolicyFolderRepair(folder, c.configuredBy, repaired, why), 0u);
    EXPECT_EQ(repaired, c.handed);
    EXPECT_EQ(why, c.why);
    if (!c.handed) {
      EXPECT_EQ(StatOf(folder).st_mode, before.st_mode);
      EXPECT_EQ(StatOf(folder).st_gid, before.st_gid);
      EXPECT_EQ(StatOf(folder).st_uid, before.st_uid);
    }
    if (testing::FileExists(folder + "/shadow.copy")) {
      EXPECT_EQ(StatOf(folder + "/shadow.copy").st_gid, 0u);
      EXPECT_EQ(StatOf(folder + "/shadow.copy").st_mode & 07777, 0640u);
    }
  }

  // A link at the configured folder's own name is never handed over, whoever's folder it names.
  const std::string linked = dir.File("linked");
  ASSERT_EQ(::symlink(dir.File("f0").c_str(), linked.c_str()), 0);
  bool repaired = false;
  std::string why;
  EXPECT_EQ(PolicyFolderRepair(linked, kMember, repaired, why), kErrorAccessDenied);
  EXPECT_FALSE(repaired);
}

TEST(CreationPolicyTest, RootTheOwnUserAndGroupMembersAreAllowed) {
  if (::geteuid() == 65534) GTEST_SKIP() << "the test takes nobody for another user";
  struct Case {
    uid_t uid;
    gid_t gid;
    std::optional<gid_t> sharedGroup;
    bool allowed;
  } cases[] = {
      {0, 0, std::nullopt, true},
      {::geteuid(), ::getegid(), std::nullopt, true},
      {65534, 65534, std::nullopt, false},
      {65534, 65534, 65534, true},        // primary group is the shared one
      {65534, 1, 65534, true},            // the account's primary group is the shared one
      {65534, 65534, 1234567, false},     // neither primary nor in the account's group list
      {4000001, 4000001, 4000001, true},  // no account, but the kernel names the group
      {4000001, 4000002, 4000001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.uid << "/" << c.gid);
    SharedGroupGuard guard(c.sharedGroup);
    EXPECT_EQ(PolicyUserAllowed(c.uid, c.gid), c.allowed);
  }
}

// The mode of a bound socket's file is set on the socket; whatever else stands at its name (a link
// swapped in, a file) keeps its mode and group.
TEST(CreationPolicyTest, ASocketsModeNeverReachesThroughALink) {
  TempDir dir;
  SharedGroupGuard guard(std::nullopt);
  const std::string target = dir.File("target");
  testing::WriteWholeFile(target, "x");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const std::string link = dir.File("Kestrin_engine");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(PolicyApplyToPath(link, 0666), kErrorAccessDenied);
  EXPECT_EQ(PolicyApplyToPath(target, 0666), kErrorAccessDenied);
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0600u);

  const std::string socketPath = dir.File("Kestrin_gui");
  UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(PolicyApplyToPath(socketPath, 0660), 0u);
  EXPECT_EQ(StatOf(socketPath).st_mode & 07777, 0660u);
}

// The checks of the control socket and of the mailslot run on different threads, beside others
// that may read the account database with the non-reentrant calls: no answer takes another
// thread's account.
TEST(CreationPolicyTest, AccountLookupsOnOtherThreadsDoNotMixIn) {
  if (::geteuid() == 65534) GTEST_SKIP() << "the test takes nobody for another user";
  SharedGroupGuard guard(65534);
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!done) {
      const passwd* root = ::getpwuid(0);
      ASSERT_NE(root, nullptr);
    }
  });
  int wrong = 0;
  for (int i = 0; i < 2000; ++i) {
    if (!PolicyUserAllowed(65534, 1)) ++wrong;
    if (PolicyUserAllowed(4000001, 1)) ++wrong;  // no such account
  }
  done = true;
  other.join();
  EXPECT_EQ(wrong, 0);
}

TEST(CreationPolicyTest, UmaskShutsOthersOut) {
  const mode_t before = ::umask(022);
  CreationPolicyApply();
  TempDir dir;
  const std::string file = dir.File("f");
  testing::WriteWholeFile(file, "x");
  EXPECT_EQ(StatOf(file).st_mode & 0777, 0660u);
  ::umask(before);
}

class RunFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv(kRunFolderEnvVar);
    if (old != nullptr) saved_ = old;
    hadOld_ = old != nullptr;
  }
  void TearDown() override {
    if (hadOld_) {
      ::setenv(kRunFolderEnvVar, saved_.c_str(), 1);
    } else {
      ::unsetenv(kRunFolderEnvVar);
    }
  }
  std::string saved_;
  bool hadOld_ = false;
};

TEST_F(RunFolderTest, EnvironmentNamesTheFolderAndEnsureMakesItsLevels) {
  TempDir dir;
  const std::string run = dir.File("a/b/run");
  ::setenv(kRunFolderEnvVar, run.c_str(), 1);
  EXPECT_EQ(RunFolderPath(), run);
  ASSERT_EQ(RunFolderEnsure(), 0u);
  EXPECT_EQ(StatOf(run).st_mode & 0777, kSharedFolderMode & 0777);
  EXPECT_EQ(RunFolderEnsure(), 0u);

  testing::WriteWholeFile(dir.File("file"), "x");
  ::setenv(kRunFolderEnvVar, dir.File("file").c_str(), 1);
  EXPECT_EQ(RunFolderEnsure(), kErrorAccessDenied);
}

// A run folder named by a relative path would depend on where the program was started: it names
// no folder, and nothing falls back to the machine's own run folder in its place.
TEST_F(RunFolderTest, ARelativeSettingNamesNoFolder) {
  ::setenv(kRunFolderEnvVar, "run", 1);
  EXPECT_EQ(RunFolderRefusedSetting(), "run");
  EXPECT_EQ(RunFolderPath(), "");
  EXPECT_EQ(RunFolderEnsure(), kErrorInvalidName);
  EXPECT_EQ(RunObjectPath("Kestrin_engine"), "");

  for (const char* fine : {"/r", ""}) {
    SCOPED_TRACE(fine);
    ::setenv(kRunFolderEnvVar, fine, 1);
    EXPECT_EQ(RunFolderRefusedSetting(), "");
    EXPECT_NE(RunFolderPath(), "");
  }
}

TEST_F(RunFolderTest, RootWithoutEnvironmentUsesTheSystemFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "the system folder is root's";
  ::unsetenv(kRunFolderEnvVar);
  EXPECT_EQ(RunFolderPath(), kSystemRunFolder);
}

TEST_F(RunFolderTest, ObjectNamesArePlainFileNames) {
  ::setenv(kRunFolderEnvVar, "/r", 1);
  EXPECT_EQ(RunObjectPath("Kestrin_engine"), "/r/Kestrin_engine");
  for (const char* bad : {"", ".", "..", "a/b", "../x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RunObjectPath(bad), "");
  }
  EXPECT_EQ(RunObjectPath(std::string_view("a\0b", 3)), "");
}

}  // namespace
}  // namespace kestrin::platform
