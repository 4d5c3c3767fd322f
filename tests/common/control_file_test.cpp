#include "common/control_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/control_seal.h"
#include "common/lib_error.h"
#include "common/record_file.h"
#include "platform/win_error.h"
#include "tests/support/child_process.h"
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

// Names that are no file of ours: nothing is read through them, nothing moved, and a FIFO does not
// hold the load up.
TEST_F(ControlFileTest, ALinkOrAFifoAtTheNameIsAnErrorAndNothingIsMoved) {
  ::alarm(20);
  const std::string outside = dir.File("outside");
  WriteWholeFile(outside, std::string(kControlRecordSize, 'O'));
  for (const char* kind : {"link", "fifo"}) {
    SCOPED_TRACE(kind);
    std::remove(path.c_str());
    if (std::string(kind) == "link") {
      ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
    } else {
      ASSERT_EQ(::mkfifo(path.c_str(), 0660), 0);
    }
    ControlRecord record = ControlRecordDefaults(7);
    uint32_t err = 0;
    EXPECT_EQ(ControlFileLoad(path, record, &err), kLibOpenAccessDenied);
    EXPECT_EQ(err, platform::kErrorAccessDenied);
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(path + ".bad"));
  }
  ::alarm(0);
}

// The other program writes a sound record just as this one finds a damaged file: the record waits
// for the move aside and is then the file in place; only the damaged file lies at ".bad".
testing::ChildProcess* waitingWriter = nullptr;
void TellWhenWaiting(uint32_t ms) {
  if (waitingWriter != nullptr) {
    waitingWriter->Tell('w');
    waitingWriter = nullptr;
  }
  ::usleep(ms * 1000);
}
std::string racePath;
ControlRecord raceRecord;
std::unique_ptr<testing::ChildProcess> raceWriter;
char raceWriterSaid = 0;
void WriteASoundRecordMeanwhile() {
  raceWriter = std::make_unique<testing::ChildProcess>([](testing::ChildProcess& self) {
    SetControlFileDamagedHookForTest(nullptr);
    waitingWriter = &self;
    SetFileRetrySleep(&TellWhenWaiting);
    return ControlFileWrite(racePath, raceRecord, nullptr) == 0 ? 0 : 1;
  });
  raceWriterSaid = raceWriter->Heard();
}

TEST_F(ControlFileTest, ARecordWrittenWhileTheDamagedFileIsMovedAsideIsKept) {
  racePath = path;
  raceRecord = ControlRecordDefaults(11);
  SealControlRecordAt(raceRecord, 12);
  const std::string damaged(100, 'D');
  WriteWholeFile(path, damaged);
  SetControlFileDamagedHookForTest(&WriteASoundRecordMeanwhile);
  ControlRecord record = ControlRecordDefaults(7);
  EXPECT_EQ(ControlFileLoad(path, record, nullptr), kControlFileDamaged);
  SetControlFileDamagedHookForTest(nullptr);
  ASSERT_NE(raceWriter, nullptr);
  EXPECT_EQ(raceWriterSaid, 'w');  // the writer had to wait for the loader's lock
  EXPECT_EQ(raceWriter->Wait(), 0);
  raceWriter.reset();
  EXPECT_EQ(ReadWholeFile(path + ".bad"), damaged);
  EXPECT_EQ(ReadWholeFile(path), AsBytes(raceRecord));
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

TEST_F(ControlFileTest, TimerWriteChangesTheNextTimeAlone) {
  ControlRecord stored = ControlRecordDefaults(100);
  SealControlRecordCrc(stored);
  WriteWholeFile(path, AsBytes(stored));
  ASSERT_EQ(ControlFileTimerWrite(path, 0x2F0A1B2C, nullptr), 0);
  std::string expected = AsBytes(stored);
  const char next[4] = {0x2C, 0x1B, 0x0A, 0x2F};
  expected.replace(24, 4, next, 4);
  EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST_F(ControlFileTest, TimerWriteLeavesDamagedMissingAndForeignFilesAlone) {
  const std::string damaged(17871, 'D');
  WriteWholeFile(path, damaged);
  EXPECT_EQ(ControlFileTimerWrite(path, 5, nullptr), kLibShortRead);
  EXPECT_EQ(ReadWholeFile(path), damaged);

  std::remove(path.c_str());
  EXPECT_EQ(ControlFileTimerWrite(path, 5, nullptr), kLibOpenFileNotFound);
  EXPECT_FALSE(FileExists(path));

  // A link someone put at the name is not followed.
  const std::string target = dir.File("elsewhere");
  WriteWholeFile(target, AsBytes(ControlRecordDefaults(1)));
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  EXPECT_LT(ControlFileTimerWrite(path, 5, nullptr), 0);
  EXPECT_EQ(ReadWholeFile(target), AsBytes(ControlRecordDefaults(1)));
}

}  // namespace
}  // namespace kestrin
