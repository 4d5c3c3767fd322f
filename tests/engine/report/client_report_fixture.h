#pragma once
// A fixture for the client disk reports: the data folder and its Smart folder in a temp folder,
// made with the shared folders' rights as the engine makes them, and helpers that read what the
// reports left there.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "common/security.h"
#include "engine/core/folders.h"
#include "engine/report/client_report_files.h"
#include "engine/report/smart_folder_bound.h"
#include "platform/codepage.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {

class ClientReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uint32_t error = 0;
    ASSERT_EQ(FolderCreate(PathArg(dir.File("Project")), 0, &error), 0);
    ASSERT_EQ(FolderCreate(PathArg(dir.File("Project/Smart")), 0, &error), 0);
    Folders = EngineFolders{};
    Folders.project = platform::Utf8ToUtf16(dir.File("Project"));
    Folders.smart = platform::Utf8ToUtf16(dir.File("Project/Smart"));
    ClientFolderBudgetResetForTest();
    SmartFolderBoundResetForTest();
    SmartFolderLimitSet(kSmartFolderLimitDefaultMb << 20);
  }
  void TearDown() override { Folders = EngineFolders{}; }

  // A path inside the Smart folder.
  std::string Smart(const std::string& name) const { return dir.File("Project/Smart/" + name); }
  std::string Host(const std::string& name, const char* mac = "00-1C-14-AB-CD-EF") const {
    return Smart(std::string(mac) + "/" + name);
  }

  // Every name under the temp folder, relative to it, without following links.
  std::set<std::string> AllPaths() const { return PathsUnder(dir.Path(), ""); }

  static std::set<std::string> PathsUnder(const std::string& folder, const std::string& prefix) {
    std::set<std::string> paths;
    DIR* list = ::opendir(folder.c_str());
    if (list == nullptr) return paths;
    while (const dirent* entry = ::readdir(list)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string relative = prefix + name;
      paths.insert(relative);
      struct stat st {};
      if (::lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        paths.merge(PathsUnder(folder + "/" + name, relative + "/"));
      }
    }
    ::closedir(list);
    return paths;
  }

  static bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  TempDir dir;
};

}  // namespace kestrin::testing
