// Folders made and emptied under the shared access rule: the result codes of folder creation, the
// modes it leaves, and a recursive delete that never leaves its tree.

#include "common/security.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "common/instance_mutex.h"
#include "platform/codepage.h"
#include "platform/creation_policy.h"
#include "platform/run_folder.h"
#include "platform/win_error.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(FolderCreateTest, ResultCodesAndCreatedLevels) {
  const mode_t umaskBefore = ::umask(022);
  TempDir dir;
  const std::string root = dir.Path();
  WriteWholeFile(root + "/plain", "x");
  ASSERT_EQ(::mkdir((root + "/old").c_str(), 0700), 0);
  const struct {
    std::string path;
    uint32_t flags;
    int result;
    uint32_t err;
    std::string made;     // a folder that exists afterwards ("" for none)
    std::string notMade;  // a path that does not
  } cases[] = {
      {"/P/Q/R", kFolderCreateLevels, 0, 0, "/P/Q/R", ""},
      {"/S/T/U", 0, kLibFolderPathNotFound, 3, "", "/S"},
      {"/old", 0, kLibFolderExists, 183, "/old", ""},
      {"/old", kFolderCreateLevels, kLibFolderExists, 183, "/old", ""},
      {"/new/", 0, 0, 0, "/new", ""},
      {"/F/G/report.csv", kFolderCreateLevels | kFolderCreateForFile, 0, 0, "/F/G",
       "/F/G/report.csv"},
      {"/H/report.csv", kFolderCreateForFile, 0, 0, "/H", "/H/report.csv"},
      {"/J/K/report.csv", kFolderCreateForFile, kLibFolderPathNotFound, 3, "", "/J"},
      {"/plain/sub/deeper", kFolderCreateLevels, kLibFolderPathNotFound, 3, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    uint32_t err = 12345;
    EXPECT_EQ(FolderCreate(root + c.path, c.flags, &err), c.result);
    EXPECT_EQ(err, c.err);
    if (!c.made.empty()) {
      EXPECT_TRUE(IsFolder(root + c.made));
    }
    if (!c.notMade.empty()) {
      EXPECT_FALSE(FileExists(root + c.notMade));
    }
  }
  // A level made inside a shared folder is shared like it.
  uint32_t err = 0;
  ASSERT_EQ(FolderCreate(root + "/P/Q/R/S/T", kFolderCreateLevels, &err), 0);
  // The folders asked for carry the shared mode, and so does a level inside one of them; the
  // levels above them, in a folder that is not shared, are the creator's own, with the mode its
  // umask gives (a user's ~/.local must never be handed to the group).
  for (const char* made : {"/P/Q/R", "/F/G", "/new", "/H", "/P/Q/R/S", "/P/Q/R/S/T"}) {
    SCOPED_TRACE(made);
    EXPECT_EQ(ModeOf(root + made) & 0777, 0770u);
    EXPECT_NE(ModeOf(root + made) & S_ISGID, 0u);
  }
  for (const char* above : {"/P", "/P/Q", "/F"}) {
    SCOPED_TRACE(above);
    EXPECT_EQ(ModeOf(root + above), 0755u);
    struct stat st {};
    ASSERT_EQ(::stat((root + above).c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, ::getegid());
  }
  EXPECT_EQ(ModeOf(root + "/old"), 0700u);
  ::umask(umaskBefore);
}

// Under the service's unit root starts with the umask 0007: a level it makes above a configured
// folder would be 0770 and root's group, so that no member of the group could reach the folders
// below it. Root's levels are 0755; the configured folder itself takes the shared rule.
TEST(FolderCreateTest, RootsLevelsAboveAFolderLetEveryUserThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  testing::ChildProcess engine([&dir](testing::ChildProcess&) {
    ::umask(0007);
    platform::CreationPolicyApply();
    uint32_t err = 0;
    return FolderCreate(dir.File("srv/kestrin/Log"), kFolderCreateLevels, &err);
  });
  ASSERT_EQ(engine.Wait(), 0);
  EXPECT_EQ(ModeOf(dir.File("srv")), 0755u);
  EXPECT_EQ(ModeOf(dir.File("srv/kestrin")), 0755u);
  EXPECT_EQ(ModeOf(dir.File("srv/kestrin/Log")) & 0777, 0770u);
}

TEST(FolderCreateTest, UnusablePathsAreRefused) {
  uint32_t err = 12345;
  EXPECT_EQ(FolderCreate(static_cast<const char16_t*>(nullptr), 1, &err), kLibNullArgument);
  EXPECT_EQ(FolderCreate(u"", 1, &err), kLibNullArgument);
  EXPECT_EQ(FolderCreate(std::u16string(260, u'a'), 1, &err), kLibNullArgument);
  EXPECT_EQ(err, 12345u);
}

TEST(FolderCreateTest, UtfSixteenPathsAreCreatedUnderTheirUtfEightNames) {
  TempDir dir;
  const std::u16string path = platform::Utf8ToUtf16(dir.Path()) + u"/監視/データ";
  uint32_t err = 0;
  EXPECT_EQ(FolderCreate(path, kFolderCreateLevels, &err), 0);
  EXPECT_TRUE(IsFolder(dir.Path() + "/監視/データ"));
}

// A tree with the kinds of entries a recursive delete meets.
class FolderDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(tree_.c_str(), 0770), 0);
    ASSERT_EQ(::mkdir(outside_.c_str(), 0770), 0);
    WriteWholeFile(outside_ + "/keep.txt", "outside");
    WriteWholeFile(tree_ + "/a.txt", "a");
    WriteWholeFile(tree_ + "/readonly.dat", "r");
    ASSERT_EQ(::chmod((tree_ + "/readonly.dat").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir((tree_ + "/sub").c_str(), 0770), 0);
    ASSERT_EQ(::mkdir((tree_ + "/sub/deeper").c_str(), 0770), 0);
    WriteWholeFile(tree_ + "/sub/b.txt", "b");
    WriteWholeFile(tree_ + "/sub/deeper/c", "c");
    ASSERT_EQ(::symlink(outside_.c_str(), (tree_ + "/sub/to-outside").c_str()), 0);
    ASSERT_EQ(::symlink((outside_ + "/keep.txt").c_str(), (tree_ + "/file-link").c_str()), 0);
  }

  bool Empty(const std::string& folder) {
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      (void)e;
      ++entries;
    }
    return entries == 0;
  }

  TempDir dir_;
  std::string tree_ = dir_.File("Tmp");
  std::string outside_ = dir_.File("outside");
};

TEST_F(FolderDeleteTest, EmptiesTheTreeWithoutFollowingLinks) {
  uint32_t err = 12345;
  EXPECT_EQ(FolderDeleteFiles(tree_ + "/*", kFolderDeleteSubfolders, nullptr, &err), 0);
  EXPECT_TRUE(IsFolder(tree_));
  EXPECT_TRUE(Empty(tree_));
  EXPECT_EQ(ReadWholeFile(outside_ + "/keep.txt"), "outside");
  EXPECT_EQ(err, 12345u);
}

TEST_F(FolderDeleteTest, WithoutTheSubfolderFlagOnlyTopFilesGo) {
  uint32_t err = 0;
  EXPECT_EQ(FolderDeleteFiles(tree_ + "/*", 0, nullptr, &err), 0);
  EXPECT_FALSE(FileExists(tree_ + "/a.txt"));
  EXPECT_FALSE(FileExists(tree_ + "/readonly.dat"));
  EXPECT_TRUE(FileExists(tree_ + "/sub/b.txt"));
  EXPECT_TRUE(FileExists(tree_ + "/sub/deeper/c"));
  EXPECT_EQ(ReadWholeFile(outside_ + "/keep.txt"), "outside");
}

TEST_F(FolderDeleteTest, FiltersByExtensionOrAge) {
  for (const char* name : {"x.log", "y.LOG", "z.csv", "noext", "dot."}) {
    WriteWholeFile(tree_ + "/sub/" + name, "f");
  }
  FolderDeleteFilter logs;
  logs.extensions = {"log"};
  uint32_t err = 0;
  EXPECT_EQ(FolderDeleteFiles(tree_ + "/sub/*", kFolderDeleteByExtension, &logs, &err), 0);
  for (const char* gone : {"x.log", "y.LOG", "noext", "dot."}) {
    EXPECT_FALSE(FileExists(tree_ + "/sub/" + gone)) << gone;
  }
  EXPECT_TRUE(FileExists(tree_ + "/sub/z.csv"));

  utimbuf old{1000, 1000};
  ASSERT_EQ(::utime((tree_ + "/sub/z.csv").c_str(), &old), 0);
  FolderDeleteFilter before;
  before.writtenBefore = 2000;
  EXPECT_EQ(FolderDeleteFiles(tree_ + "/sub/*", 0, &before, &err), 0);
  EXPECT_FALSE(FileExists(tree_ + "/sub/z.csv"));
  EXPECT_TRUE(FileExists(tree_ + "/sub/b.txt"));
}

TEST_F(FolderDeleteTest, UnusablePatternsAndMissingFolders) {
  for (const std::string bad : {"", "/*", "Tmp/*", "relative/x/*", "/x/y", "/x/y*"}) {
    SCOPED_TRACE(bad);
    uint32_t err = 12345;
    EXPECT_EQ(FolderDeleteFiles(bad, kFolderDeleteSubfolders, nullptr, &err), kLibNullArgument);
  }
  uint32_t err = 0;
  EXPECT_EQ(FolderDeleteFiles(dir_.File("missing") + "/*", kFolderDeleteSubfolders, nullptr, &err),
            0);
  EXPECT_EQ(err, platform::kErrorPathNotFound);
  EXPECT_TRUE(FileExists(tree_ + "/a.txt"));
}

// The stored-data reset runs as root and empties Base, Devs, Smart and ABCD: a link put in the
// place of one of them, or of a folder on the way to it, must not lead the deletion elsewhere.
TEST_F(FolderDeleteTest, AFolderThatIsALinkIsRefused) {
  const std::string project = dir_.File("Project");
  ASSERT_EQ(::mkdir(project.c_str(), 02770), 0);
  ASSERT_EQ(::chmod(project.c_str(), 02770), 0);
  ASSERT_EQ(::symlink(outside_.c_str(), (project + "/Devs").c_str()), 0);
  ASSERT_EQ(::symlink(dir_.Path().c_str(), (project + "/Up").c_str()), 0);
  for (const std::string& pattern : {project + "/Devs/*", project + "/Up/outside/*"}) {
    SCOPED_TRACE(pattern);
    uint32_t err = 0;
    EXPECT_EQ(FolderDeleteFiles(pattern, kFolderDeleteSubfolders, nullptr, &err), kLibNullArgument);
    EXPECT_EQ(err, platform::kErrorAccessDenied);
  }
  EXPECT_EQ(ReadWholeFile(outside_ + "/keep.txt"), "outside");
}

TEST(InstanceMutexTest, SecondInstanceIsRefusedAndPresenceIsSeen) {
  TempDir dir;
  testing::ScopedEnv runDir(platform::kRunFolderEnvVar, dir.File("run"));
  uint32_t err = 12345;
  EXPECT_EQ(InstanceMutexExists(kEngineMutexName, &err), 0);
  EXPECT_EQ(err, 0u);

  platform::NamedMutex engine;
  ASSERT_EQ(InstanceMutexCreate(kEngineMutexName, engine), 0u);
  EXPECT_TRUE(FileExists(dir.File("run/HoldvaneMultexQX.lock")));
  platform::NamedMutex second;
  EXPECT_EQ(InstanceMutexCreate(kEngineMutexName, second), platform::kErrorAlreadyExists);
  EXPECT_EQ(InstanceMutexExists(kEngineMutexName, &err), 1);
  EXPECT_EQ(InstanceMutexExists(kManagerMutexName, &err), 0);
  EXPECT_EQ(KernelObjectGrantAccess(engine.Fd(), kDaclShared), 0);
  EXPECT_EQ(ModeOf(dir.File("run/HoldvaneMultexQX.lock")), platform::kSharedFileMode);

  engine.Release();
  EXPECT_EQ(InstanceMutexExists(kEngineMutexName, &err), 0);
}

}  // namespace
}  // namespace kestrin
