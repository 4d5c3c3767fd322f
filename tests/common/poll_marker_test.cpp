// Poll markers: only plain names directly inside the run folder's markers folder are written, and
// a marker replaces whatever stood at its name without opening or following it.

#include "common/poll_marker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/run_folder.h"
#include "platform/win_error.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteWholeFile;

class PollMarkerTest : public ::testing::Test {
 protected:
  PollMarkerTest() : run(platform::kRunFolderEnvVar, dir.File("run")) {}
  void SetUp() override { ASSERT_EQ(PollMarkerFolderEnsure(), 0u); }

  std::string Markers() const { return dir.File("run/markers"); }

  TempDir dir;
  ScopedEnv run;
};

TEST_F(PollMarkerTest, OnlyPlainNamesInsideTheMarkersFolderAreTaken) {
  const std::string markers = Markers();
  struct Case {
    std::string path;
    std::string name;
  } cases[] = {
      {markers + "/snmp_set.0001A2B3.tmp", "snmp_set.0001A2B3.tmp"},
      {markers + "/a-b_c.9", "a-b_c.9"},
      {markers + "/..hidden", "..hidden"},
      {markers + "/../escaped", ""},
      {markers + "/sub/marker", ""},
      {markers + "/", ""},
      {markers, ""},
      {markers + "/.", ""},
      {markers + "/..", ""},
      {markers + "/with space", ""},
      {markers + "/new\nline", ""},
      {markers + "x/marker", ""},  // a sibling folder that starts alike
      {dir.File("marker"), ""},
      {"/etc/passwd", ""},
      {"markers/marker", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PollMarkerName(c.path), c.name);
  }
}

TEST_F(PollMarkerTest, WritesOneByteAndRefusesOtherPaths) {
  const std::string marker = Markers() + "/snmp_set.00000010.tmp";
  ASSERT_EQ(PollMarkerWrite(marker), 0u);
  EXPECT_EQ(ReadWholeFile(marker), "1");
  struct stat st {};
  ASSERT_EQ(::stat(marker.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  ASSERT_EQ(PollMarkerWrite(marker), 0u);  // written again over the old one
  EXPECT_EQ(ReadWholeFile(marker), "1");

  EXPECT_EQ(PollMarkerWrite(Markers() + "/../escaped"), platform::kErrorInvalidName);
  EXPECT_FALSE(FileExists(dir.File("run/escaped")));
  EXPECT_EQ(PollMarkerWrite(dir.File("outside")), platform::kErrorInvalidName);
  EXPECT_FALSE(FileExists(dir.File("outside")));
}

TEST_F(PollMarkerTest, WhatStandsAtTheNameIsReplacedNeverFollowed) {
  WriteWholeFile(dir.File("target"), "keep");
  ASSERT_EQ(::symlink(dir.File("target").c_str(), (Markers() + "/link").c_str()), 0);
  ASSERT_EQ(::link(dir.File("target").c_str(), (Markers() + "/hard").c_str()), 0);
  ASSERT_EQ(::mkfifo((Markers() + "/pipe").c_str(), 0660), 0);
  for (const char* name : {"link", "hard", "pipe"}) {
    SCOPED_TRACE(name);
    const std::string marker = Markers() + "/" + name;
    ASSERT_EQ(PollMarkerWrite(marker), 0u);
    struct stat st {};
    ASSERT_EQ(::lstat(marker.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadWholeFile(marker), "1");
  }
  EXPECT_EQ(ReadWholeFile(dir.File("target")), "keep");

  // A folder at the name is not replaced.
  ASSERT_EQ(::mkdir((Markers() + "/folder").c_str(), 0770), 0);
  EXPECT_NE(PollMarkerWrite(Markers() + "/folder"), 0u);
}

TEST_F(PollMarkerTest, AMarkersFolderThatIsALinkIsNotUsed) {
  ASSERT_EQ(::rmdir(Markers().c_str()), 0);
  ASSERT_EQ(::mkdir(dir.File("elsewhere").c_str(), 0770), 0);
  ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), Markers().c_str()), 0);
  EXPECT_NE(PollMarkerWrite(Markers() + "/marker"), 0u);
  EXPECT_FALSE(FileExists(dir.File("elsewhere/marker")));
  // Nothing is left behind in the folder: no temporary file either.
  EXPECT_EQ(::rmdir(dir.File("elsewhere").c_str()), 0);
}

// The names in the markers folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string MarkerName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "snmp_set.%08X.tmp", i);
  return name;
}

TEST_F(PollMarkerTest, TheFolderHoldsABoundedNumberAndTheOldestGoFirst) {
  // Markers nobody deleted, each with a known age: marker i is i seconds younger than marker 0.
  const int full = static_cast<int>(kPollMarkerCapacity);
  for (int i = 0; i < full; ++i) {
    const std::string path = Markers() + "/" + MarkerName(i);
    WriteWholeFile(path, "1");
    const timespec times[2] = {{1000000 + i, 0}, {1000000 + i, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  // Something a group member put there counts like a marker and is only unlinked, never followed;
  // a folder is left alone.
  WriteWholeFile(dir.File("target"), "keep");
  const std::string link = Markers() + "/aaa-link";
  ASSERT_EQ(::symlink(dir.File("target").c_str(), link.c_str()), 0);
  const timespec oldest[2] = {{999999, 0}, {999999, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), oldest, AT_SYMLINK_NOFOLLOW), 0);
  ASSERT_EQ(::mkdir((Markers() + "/folder").c_str(), 0770), 0);

  ASSERT_EQ(PollMarkerWrite(Markers() + "/newest"), 0u);
  const std::vector<std::string> names = Names(Markers());
  // Half the bound is kept, the youngest; then the new marker.
  ASSERT_EQ(names.size(), kPollMarkerCapacity / 2 + 1 + 1);  // and the folder
  EXPECT_EQ(names.front(), "folder");
  EXPECT_EQ(names[1], "newest");
  for (int i = full - static_cast<int>(kPollMarkerCapacity / 2) + 1; i < full; ++i) {
    EXPECT_TRUE(FileExists(Markers() + "/" + MarkerName(i))) << i;
  }
  EXPECT_FALSE(FileExists(Markers() + "/" + MarkerName(0)));
  struct stat st {};
  EXPECT_NE(::lstat(link.c_str(), &st), 0);
  EXPECT_EQ(ReadWholeFile(dir.File("target")), "keep");

  // However many markers are written, the bound holds.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(PollMarkerWrite(Markers() + "/" + MarkerName(100000 + i)), 0u);
    ASSERT_LE(Names(Markers()).size(), kPollMarkerCapacity + 1);
  }
  EXPECT_TRUE(FileExists(Markers() + "/" + MarkerName(100000 + 199)));
}

TEST_F(PollMarkerTest, AFolderRemovedMeanwhileIsMadeAgain) {
  ASSERT_EQ(::rmdir(Markers().c_str()), 0);
  ASSERT_EQ(PollMarkerWrite(Markers() + "/marker"), 0u);
  EXPECT_EQ(ReadWholeFile(Markers() + "/marker"), "1");
  struct stat st {};
  ASSERT_EQ(::lstat(Markers().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0770u);

  // The whole run folder gone: both are made again.
  std::filesystem::remove_all(dir.File("run"));
  ASSERT_EQ(PollMarkerWrite(Markers() + "/marker"), 0u);
  EXPECT_EQ(ReadWholeFile(Markers() + "/marker"), "1");
}

}  // namespace
}  // namespace kestrin
