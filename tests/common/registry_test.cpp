#include "common/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "common/registry_folders.h"
#include "platform/win_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::TempDir;
using testing::WriteWholeFile;

// The three folders as both programs read them (common/registry_folders.h).
struct Folders {
  std::u16string install, project, log;
};

Folders ReadFolders() {
  RegistryFolders folders;
  RegistryFoldersRead(folders);
  return {folders.install, folders.project, folders.applicationLog};
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv(kConfigEnvVar, dir.File("kestrin.conf").c_str(), 1); }
  void TearDown() override { ::unsetenv(kConfigEnvVar); }
  TempDir dir;
};

TEST_F(RegistryTest, FoldersComeFromThePrimaryThenTheFallbackSection) {
  const std::string primary =
      "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n"
      "InstallLocation = /srv/k/Install\nProjectLocation=/srv/k/Project\n"
      "ApplicationLog=\"/srv/k/Log\"\n";
  const std::string fallback =
      "[SOFTWARE\\Wow6432Node\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n"
      "InstallLocation=/fb/Install\nProjectLocation=/fb/Project\nApplicationLog=/fb/Log\n";
  struct Case {
    const char* name;
    std::string file;
    Folders expected;
  };
  const Case cases[] = {
      {"primary complete",
       primary + fallback,
       {u"/srv/k/Install", u"/srv/k/Project", u"/srv/k/Log"}},
      {"only the fallback complete", fallback, {u"/fb/Install", u"/fb/Project", u"/fb/Log"}},
      {"one value empty in the primary",
       primary + "ApplicationLog=\n" + fallback,
       {u"/fb/Install", u"/fb/Project", u"/fb/Log"}},
      {"one value empty in both",
       "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\nInstallLocation=/a\nProjectLocation=\n"
       "ApplicationLog=/c\n[SOFTWARE\\Wow6432Node\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\n"
       "InstallLocation=/d\nApplicationLog=/f\n",
       {u"/d", u"", u"/f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(dir.File("kestrin.conf"), c.file);
    const Folders f = ReadFolders();
    EXPECT_EQ(f.install, c.expected.install);
    EXPECT_EQ(f.project, c.expected.project);
    EXPECT_EQ(f.log, c.expected.log);
  }
}

TEST_F(RegistryTest, NoFileGivesTheBuiltInFolders) {
  const Folders f = ReadFolders();
  EXPECT_FALSE(f.install.empty());
  EXPECT_NE(f.install, f.project);
  char narrow[kRegistryValueBytes] = {};
  ASSERT_EQ(RegistryReadValue(kHkeyLocalMachine, kRegistryKeyPrimary, kValueProjectLocation, narrow,
                              sizeof narrow, 0, 0),
            1);
  EXPECT_EQ(std::string(narrow), BuiltInRegistryValue(kValueProjectLocation));
  EXPECT_EQ(RegistryReadValue(kHkeyLocalMachine, kRegistryKeyPrimary, "Adapter", narrow,
                              sizeof narrow, 0, 0),
            0);
}

TEST_F(RegistryTest, MissingValueOrSmallBufferLeavesTheBuffer) {
  WriteWholeFile(dir.File("kestrin.conf"),
                 "[SOFTWARE\\Velkarno\\Gorlan\\Kestrin\\Holdvane]\nInstallLocation=/x/y/z\n");
  char buffer[4] = {'k', 'e', 'e', 'p'};
  EXPECT_EQ(RegistryReadValue(kHkeyLocalMachine, kRegistryKeyPrimary, kValueInstallLocation, buffer,
                              sizeof buffer, 0, 0),
            0);
  EXPECT_EQ(std::string(buffer, 4), "keep");
  EXPECT_EQ(RegistryReadValue(kHkeyLocalMachine, kRegistryKeyPrimary, kValueApplicationLog, buffer,
                              sizeof buffer, 0, 0),
            0);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
  EXPECT_EQ(std::string(buffer, 4), "keep");
}

}  // namespace
}  // namespace kestrin
