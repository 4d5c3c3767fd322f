#include "common/control_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "common/control_seal.h"
#include "common/lib_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

std::string AsBytes(const ControlRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

class ControlFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.File("KestrinBase.ctl");
};

TEST_F(ControlFileTest, WholeRecordLoadsWithItsCountsClamped) {
  ControlRecord stored = ControlRecordDefaults(100);
  stored.groupCount = 12;
  stored.groups[1].switchCount = 40;
  SealControlRecordCrc(stored);
  WriteWholeFile(path, AsBytes(stored));

  ControlRecord record = ControlRecordDefaults(0);
  uint32_t err = 99;
  ASSERT_EQ(ControlFileLoad(path, record, &err), kControlFileLoaded);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(record.groupCount, 10);
  EXPECT_EQ(record.groups[1].switchCount, 10);
  EXPECT_EQ(record.crc, stored.crc);
  EXPECT_EQ(std::memcmp(record.siteName, stored.siteName, sizeof record.siteName), 0);
}

TEST_F(ControlFileTest, WrongSizeIsDamageAndTheFileIsKeptAside) {
  for (size_t size : {size_t{0}, size_t{17871}, size_t{17873}, size_t{40000}}) {
    SCOPED_TRACE(size);
    const std::string damaged(size, 'D');
    WriteWholeFile(path, damaged);
    ControlRecord record = ControlRecordDefaults(7);
    const ControlRecord before = record;
    uint32_t err = 0;
    EXPECT_EQ(ControlFileLoad(path, record, &err), kControlFileDamaged);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(ReadWholeFile(path + ".bad"), damaged);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  }
}

TEST_F(ControlFileTest, MissingFileIsFirstStartAndNothingIsTouched) {
  WriteWholeFile(dir.File("other.ctl"), "x");
  ControlRecord record = ControlRecordDefaults(7);
  EXPECT_EQ(ControlFileLoad(path, record, nullptr), kControlFileMissing);
  EXPECT_FALSE(FileExists(path + ".bad"));
  EXPECT_TRUE(FileExists(dir.File("other.ctl")));
}

TEST_F(ControlFileTest, UnreadableFileIsAnErrorAndStaysWhereItIs) {
  // A folder in the file's place cannot be opened for reading, whoever runs the test.
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  ControlRecord record = ControlRecordDefaults(7);
  uint32_t err = 0;
  const int rc = ControlFileLoad(path, record, &err);
  EXPECT_LT(rc, 0);
  EXPECT_NE(rc, kLibOpenFileNotFound);
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(FileExists(path + ".bad"));
}

TEST_F(ControlFileTest, WriteReplacesTheFileWholeWithoutRightsForOthers) {
  WriteWholeFile(path, "short");
  ::chmod(path.c_str(), 0644);
  ControlRecord record = ControlRecordDefaults(5);
  SealControlRecordAt(record, 6);
  ASSERT_EQ(ControlFileWrite(path, record, nullptr), 0);
  EXPECT_EQ(ReadWholeFile(path), AsBytes(record));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u);
}

}  // namespace
}  // namespace kestrin
