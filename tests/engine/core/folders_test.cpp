#include "engine/core/folders.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using platform::Utf16ToUtf8;

TEST(EngineFoldersTest, TmpLiesBesideTheInstallationFolder) {
  EXPECT_EQ(TmpFolderOf(u"/opt/apps/Engine"), u"/opt/apps/Tmp");
  EXPECT_EQ(TmpFolderOf(u"/Engine"), u"/Tmp");
  EXPECT_EQ(TmpFolderOf(u"Engine"), u"Tmp");
}

TEST(EngineFoldersTest, TheFoldersComeFromOneSection) {
  struct Case {
    const char* name;
    std::string config;
    bool found;
    std::string install;
    std::string project;
  };
  const std::string primary = "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n";
  const std::string fallback = "[SOFTWARE\\Wow6432Node\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n";
  const std::string log = "ApplicationLog = /x/L\n";
  const Case cases[] = {
      {"the primary section",
       primary + "InstallLocation = /a/I/\nProjectLocation = /a/P\n" + log + fallback +
           "InstallLocation = /b/I\nProjectLocation = /b/P\n" + log,
       true, "/a/I", "/a/P"},
      {"only the fallback section holds both",
       primary + "InstallLocation = /a/I\n" + log + fallback +
           "InstallLocation = /b/I\nProjectLocation = /b/P\n",
       true, "/b/I", "/b/P"},
      // The manager reads the three values by the same rule, so both programs use the same folders.
      {"the log folder missing in the primary section",
       primary + "InstallLocation = /a/I\nProjectLocation = /a/P\n" + fallback +
           "InstallLocation = /b/I\nProjectLocation = /b/P\n" + log,
       true, "/b/I", "/b/P"},
      {"neither section holds both",
       primary + "InstallLocation = /a/I\n" + fallback + "ProjectLocation = /b/P\n", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::WriteWholeFile(dir.File("kestrin.conf"), c.config);
    testing::ScopedEnv config("KESTRIN_CONFIG", dir.File("kestrin.conf"));
    EngineFolders folders;
    ASSERT_EQ(EngineFoldersRead(folders), c.found);
    if (!c.found) continue;
    EXPECT_EQ(Utf16ToUtf8(folders.install), c.install);
    EXPECT_EQ(Utf16ToUtf8(folders.project), c.project);
    EXPECT_EQ(Utf16ToUtf8(folders.tmp), c.install.substr(0, 3) + "Tmp");
    EXPECT_EQ(Utf16ToUtf8(folders.abcd), c.project + "/ABCD");
    EXPECT_EQ(Utf16ToUtf8(folders.base), c.project + "/Base");
    EXPECT_EQ(Utf16ToUtf8(folders.devs), c.project + "/Devs");
    EXPECT_EQ(Utf16ToUtf8(folders.smart), c.project + "/Smart");
  }
}

}  // namespace
}  // namespace kestrin
