#include "common/record_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/file.h"
#include "platform/file_replace.h"
#include "platform/win_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using platform::kErrorSharingViolation;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

std::atomic<int> sleeps{0};
void CountingSleep(uint32_t) { ++sleeps; }

// A writer's handle that a sleep hook lets go of after a number of tries.
UniqueFd* releaseHolder = nullptr;
void ReleaseAfterFiveTries(uint32_t) {
  if (++sleeps == 5 && releaseHolder != nullptr) releaseHolder->Reset();
}

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sleeps = 0;
    SetFileRetrySleep(&CountingSleep);
  }
  void TearDown() override { SetFileRetrySleep(nullptr); }

  // A file of `records` records of 56 bytes, record i filled with the letter 'a' + i.
  std::string MakeRecords(const std::string& name, int records) {
    std::string bytes;
    for (int i = 0; i < records; ++i) bytes += std::string(56, static_cast<char>('a' + i));
    WriteWholeFile(dir.File(name), bytes);
    return dir.File(name);
  }

  TempDir dir;
};

TEST_F(RecordFileTest, WriteModesPlaceRecordsAsTheModeTableSays) {
  const std::string record(56, 'X');
  struct Case {
    const char* name;
    int existingBytes;  // -1: no file
    int32_t mode;
    int expected;
    std::string expectedBytes;
  };
  const std::string aa(56, 'a'), bb(56, 'b');
  const Case cases[] = {
      {"record n overwrites", 112, 1, 0, record + bb},
      {"n = records + 1 appends", 112, 3, 0, aa + bb + record},
      {"n = records + 2 fails and writes nothing", 112, 4, kLibWriteBeyondEnd, aa + bb},
      {"n on a missing file", -1, 1, kLibOpenFileNotFound, ""},
      {"-1 on a new file creates it", -1, kRecordCreateNew, 0, record},
      {"-1 on an existing file", 112, kRecordCreateNew, kLibOpenFileExists, aa + bb},
      {"-2 replaces an existing file", 112, kRecordReplace, 0, record},
      {"-2 creates a missing file", -1, kRecordReplace, 0, record},
      {"-3 appends and counts", 112, kRecordAppend, 3, aa + bb + record},
      {"-3 on a missing file", -1, kRecordAppend, 1, record},
      {"-4 appends to an existing file", 112, kRecordAppendExisting, 0, aa + bb + record},
      {"-4 on a missing file", -1, kRecordAppendExisting, kLibOpenFileNotFound, ""},
      {"-5 appends at the exact end", 100, kRecordAppendBytes, 0, aa + bb.substr(0, 44) + record},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("modes.dat");
    ::unlink(path.c_str());
    if (c.existingBytes >= 0) WriteWholeFile(path, (aa + bb).substr(0, c.existingBytes));
    uint32_t err = 0;
    EXPECT_EQ(RecordFileWrite(path, 56, c.mode, record.data(), &err), c.expected);
    if (c.expected == kLibOpenFileNotFound) {
      EXPECT_FALSE(testing::FileExists(path));
    } else {
      EXPECT_EQ(ReadWholeFile(path), c.expectedBytes);
    }
  }
}

TEST_F(RecordFileTest, AppendOverwritesATrailingPartialRecord) {
  // 100 bytes with record size 56: one whole record and 44 bytes of a partial one.
  const std::string path = dir.File("partial.reg");
  WriteWholeFile(path, std::string(100, 'p'));
  const std::string record(56, 'N');
  uint32_t err = 99;
  EXPECT_EQ(RecordFileWrite(path, 56, kRecordAppend, record.data(), &err), 2);
  EXPECT_EQ(ReadWholeFile(path), std::string(56, 'p') + record);
}

TEST_F(RecordFileTest, SizeZeroCreatesEmptiesOrCuts) {
  const std::string path = dir.File("empty.ctl");
  uint32_t err = 0;
  EXPECT_EQ(RecordFileWrite(path, 0, kRecordReplace, nullptr, &err), 0);
  EXPECT_EQ(ReadWholeFile(path), "");
  WriteWholeFile(path, "content");
  EXPECT_EQ(RecordFileWrite(path, 0, kRecordReplace, nullptr, &err), 1);
  EXPECT_EQ(ReadWholeFile(path), "");
  WriteWholeFile(path, "content");
  EXPECT_EQ(RecordFileWrite(path, 0, kRecordCut, nullptr, &err), 0);
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_EQ(RecordFileWrite(path, 0, 1, nullptr, &err), kLibBadArgument);
  EXPECT_EQ(RecordFileWrite(path, 0, kRecordAppend, nullptr, &err), kLibBadArgument);
}

TEST_F(RecordFileTest, ByteUnitsWriteAtByteOffsets) {
  const std::string path = dir.File("bytes.bin");
  WriteWholeFile(path, "0123456789");
  uint32_t err = 0;
  EXPECT_EQ(RecordFileWrite(path, kByteUnits | 3, 5, "abc", &err), 0);
  EXPECT_EQ(ReadWholeFile(path), "0123abc789");
}

// A replaced file takes the creation rule's mode, whatever an earlier writer gave the old one: a
// manager that wrote 0640 under its user's umask, and an engine that kept that mode, shut a second
// member of the group out of the settings for good.
TEST_F(RecordFileTest, ReplaceGivesTheSharedMode) {
  const std::string path = dir.File("mode.ctl");
  for (const mode_t old : {0640, 0600, 0604, 0666}) {
    SCOPED_TRACE(old);
    WriteWholeFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), old), 0);
    uint32_t err = 0;
    ASSERT_EQ(RecordFileWrite(path, 3, kRecordReplace, "new", &err), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
  }
}

// A file that holds a password: neither the new file nor its temporary file is ever open to
// others, even when an administrator opened the old one to them by hand.
std::string tempFolder;
mode_t tempMode = 0;
void NoteTemporaryFileMode(platform::ReplacePoint point) {
  if (point != platform::ReplacePoint::kFlushed) return;
  for (const auto& entry : std::filesystem::directory_iterator(tempFolder)) {
    if (entry.path().filename().string().ends_with(".tmp")) {
      struct stat st {};
      if (::stat(entry.path().c_str(), &st) == 0) tempMode = st.st_mode & 07777;
    }
  }
}

TEST_F(RecordFileTest, ASecretIsNeverWrittenIntoAFileOthersMayRead) {
  const std::string path = dir.File("alert_env.ctl");
  WriteWholeFile(path, "old password");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  tempFolder = dir.Path();
  tempMode = 0;
  platform::SetReplaceHookForTest(&NoteTemporaryFileMode);
  uint32_t err = 0;
  EXPECT_EQ(RecordFileReplace(path, "new password", 12, true, &err), 0);
  platform::SetReplaceHookForTest(nullptr);
  EXPECT_NE(tempMode, 0u);
  EXPECT_EQ(tempMode & S_IRWXO, 0u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IRWXO, 0u);
  EXPECT_EQ(st.st_mode & S_IRWXU, static_cast<mode_t>(S_IRUSR | S_IWUSR));
  EXPECT_EQ(ReadWholeFile(path), "new password");
}

// When the new contents cannot be put in place, the result is a write code, not an open code.
std::string blockedTarget;
void PutAFolderAtTheName(platform::ReplacePoint point) {
  if (point != platform::ReplacePoint::kFlushed) return;
  ::rename(blockedTarget.c_str(), (blockedTarget + ".aside").c_str());
  ::mkdir(blockedTarget.c_str(), 0700);
  WriteWholeFile(blockedTarget + "/inside", "x");
}

TEST_F(RecordFileTest, AReplaceThatCannotPutItsContentsInPlaceIsAWriteFailure) {
  blockedTarget = dir.File("device_list.all");
  WriteWholeFile(blockedTarget, "old");
  platform::SetReplaceHookForTest(&PutAFolderAtTheName);
  uint32_t err = 0;
  EXPECT_EQ(RecordFileWrite(blockedTarget, 3, kRecordReplace, "new", &err), kLibWriteFailed);
  platform::SetReplaceHookForTest(nullptr);
  EXPECT_NE(err, 0u);
  EXPECT_EQ(ReadWholeFile(blockedTarget + ".aside"), "old");
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
  }
}

TEST_F(RecordFileTest, ReadEdgeCases) {
  const std::string path = MakeRecords("two.dat", 2);
  char buffer[64] = {};
  uint32_t err = 12345;
  EXPECT_EQ(RecordFileRead(path, 56, 2, buffer, sizeof buffer, &err), 0);
  EXPECT_EQ(std::string(buffer, 56), std::string(56, 'b'));

  err = 12345;
  // Record 3 starts exactly at the end: a short read of 0 bytes, errOut left as the open set it.
  EXPECT_EQ(RecordFileRead(path, 56, 3, buffer, sizeof buffer, &err), kLibShortRead);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(RecordFileRead(path, 56, 4, buffer, sizeof buffer, &err), kLibReadBeyondEnd);

  // A partial last record: errOut carries the number of bytes that were read.
  WriteWholeFile(path, std::string(56 + 20, 'z'));
  EXPECT_EQ(RecordFileRead(path, 56, 2, buffer, sizeof buffer, &err), kLibShortRead);
  EXPECT_EQ(err, 20u);

  EXPECT_EQ(RecordFileRead(path, 0, 1, buffer, sizeof buffer, &err), kLibBadArgument);
  EXPECT_EQ(RecordFileRead(path, 56, 0, buffer, sizeof buffer, &err), kLibBadArgument);
  EXPECT_EQ(RecordFileRead(path, 128, 1, buffer, sizeof buffer, &err), kLibBadArgument);
}

TEST_F(RecordFileTest, WholeFileReadReturnsTheSizeAndRespectsTheBuffer) {
  const std::string path = MakeRecords("whole.dat", 2);
  std::string buffer(200, '\0');
  uint32_t err = 0;
  EXPECT_EQ(RecordFileRead(path, kWholeFile, 1, buffer.data(), 200, &err), 112);
  EXPECT_EQ(buffer.substr(0, 112), ReadWholeFile(path));

  // A file larger than the buffer is refused and nothing lands past it.
  std::string small(120, '#');
  EXPECT_EQ(RecordFileRead(path, kWholeFile, 1, small.data(), 100, &err), kLibBadArgument);
  EXPECT_EQ(err, platform::kErrorInsufficientBuffer);
  EXPECT_EQ(small, std::string(120, '#'));
}

TEST_F(RecordFileTest, OpenErrorsMapToTheirCodes) {
  char buffer[8];
  uint32_t err = 0;
  EXPECT_EQ(RecordFileRead(dir.File("missing"), 8, 1, buffer, 8, &err), kLibOpenFileNotFound);
  EXPECT_EQ(err, platform::kErrorFileNotFound);
  EXPECT_EQ(RecordFileRead(dir.File("nofolder/missing"), 8, 1, buffer, 8, &err),
            kLibOpenPathNotFound);
  EXPECT_EQ(err, platform::kErrorPathNotFound);
  EXPECT_EQ(RecordFileRead(dir.Path(), 8, 1, buffer, 8, &err), kLibOpenAccessDenied);
  // Anything but a regular file at the name is refused the same way, by every operation.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0660), 0);
  ASSERT_EQ(::symlink(dir.File("fifo").c_str(), dir.File("link").c_str()), 0);
  for (const char* name : {"fifo", "link"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    EXPECT_EQ(RecordFileRead(path, 8, 1, buffer, 8, &err), kLibOpenAccessDenied);
    EXPECT_EQ(err, platform::kErrorAccessDenied);
    EXPECT_EQ(RecordFileWrite(path, 8, kRecordAppend, buffer, &err), kLibOpenAccessDenied);
    EXPECT_EQ(RecordFileWrite(path, 8, kRecordReplace, buffer, &err), kLibOpenAccessDenied);
    EXPECT_EQ(FileCheck(dir.Path(), name, 1, &err), kLibOpenAccessDenied);
  }
  uint32_t size = 0;
  EXPECT_EQ(FileQueryInfo(dir.File("link"), &size, nullptr, &err), kLibOpenAccessDenied);
  EXPECT_EQ(RecordFileRead("", 8, 1, buffer, 8, &err), kLibOpenPathLength);
  EXPECT_EQ(RecordFileRead(static_cast<const char*>(nullptr), 8, 1, buffer, 8, &err),
            kLibOpenPathLength);
  if (::geteuid() != 0) {
    const std::string locked = dir.File("locked");
    WriteWholeFile(locked, "x");
    ::chmod(locked.c_str(), 0);
    EXPECT_EQ(RecordFileRead(locked, 1, 1, buffer, 8, &err), kLibOpenAccessDenied);
    EXPECT_EQ(err, platform::kErrorAccessDenied);
  }
}

TEST_F(RecordFileTest, PathLimitIsCheckedInTheCallersForm) {
  // 259 units are tried (and fail for the missing file); 260 are refused before any system call.
  const std::string prefix = dir.Path() + "/";
  char buffer[8];
  uint32_t err = 0;
  const std::string at259 = prefix + std::string(259 - prefix.size(), 'n');
  const std::string at260 = prefix + std::string(260 - prefix.size(), 'n');
  EXPECT_EQ(RecordFileRead(at259, 8, 1, buffer, 8, &err), kLibOpenFileNotFound);
  EXPECT_EQ(RecordFileRead(at260, 8, 1, buffer, 8, &err), kLibOpenPathLength);

  // A UTF-16 path counts in UTF-16 units (each of these characters takes three bytes in UTF-8;
  // folders of 50 characters keep every name within the file system's limit).
  const std::u16string widePrefix(prefix.begin(), prefix.end());
  std::u16string wide259 = widePrefix;
  while (wide259.size() < 259) {
    wide259 += (wide259.size() - widePrefix.size()) % 51 == 50 ? u'/' : u'\u65E5';
  }
  EXPECT_EQ(RecordFileRead(wide259, 8, 1, buffer, 8, &err), kLibOpenPathNotFound);
  EXPECT_EQ(RecordFileRead(wide259 + u'x', 8, 1, buffer, 8, &err), kLibOpenPathLength);
  // A single name longer than the file system allows is an invalid name.
  EXPECT_EQ(RecordFileRead(widePrefix + std::u16string(100, u'\u65E5'), 8, 1, buffer, 8, &err),
            kLibOpenInvalidName);

  EXPECT_EQ(RecordFileWrite(std::u16string(widePrefix + u"\u65E5\u672C.dat"), 2, kRecordReplace,
                            "ok", &err),
            0);
  EXPECT_EQ(ReadWholeFile(prefix + "\xE6\x97\xA5\xE6\x9C\xAC.dat"), "ok");
  // The same name in code page 932.
  EXPECT_EQ(RecordFileRead(prefix + "\x93\xfa\x96\x7b.dat", 2, 1, buffer, 8, &err), 0);
}

TEST_F(RecordFileTest, ReadRunCountsAndReadsWholeRecords) {
  const std::string path = MakeRecords("run.dat", 3);
  WriteWholeFile(path, ReadWholeFile(path) + "tail");
  char buffer[56 * 4];
  uint32_t err = 0;
  uint32_t count = 0;
  EXPECT_EQ(RecordFileReadRun(path, 56, kRunCountOnly, &count, buffer, sizeof buffer, &err), 0);
  EXPECT_EQ(count, 3u);
  count = 0;
  EXPECT_EQ(RecordFileReadRun(path, 56, kRunReadAll, &count, buffer, sizeof buffer, &err),
            kLibSuccess);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buffer[56 * 2], 'c');
  count = 5;
  EXPECT_EQ(RecordFileReadRun(path, 56, 2, &count, buffer, sizeof buffer, &err), kLibShortRead);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(buffer[0], 'b');
  // Never more than the buffer holds.
  count = 3;
  EXPECT_EQ(RecordFileReadRun(path, 56, 1, &count, buffer, 56 * 2, &err), 0);
  EXPECT_EQ(count, 2u);
  count = 1;
  EXPECT_EQ(RecordFileReadRun(path, 56, 9, &count, buffer, sizeof buffer, &err), kLibReadBeyondEnd);

  WriteWholeFile(path, "short");
  EXPECT_EQ(RecordFileReadRun(path, 56, kRunCountOnly, &count, buffer, sizeof buffer, &err),
            kLibBadArgument);
}

TEST_F(RecordFileTest, QueryInfoReportsSizeAttributesAndWildcards) {
  WriteWholeFile(dir.File("b.swh"), "12345");
  WriteWholeFile(dir.File("a.swh"), "1");
  uint32_t size = 0, attributes = 0, err = 0;
  EXPECT_EQ(FileQueryInfo(dir.File("b.swh"), &size, &attributes, &err), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(attributes, kFileAttributeArchive);
  EXPECT_EQ(FileQueryInfo(dir.File("*.swh"), &size, nullptr, &err), 0);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(FileQueryInfo(dir.Path(), nullptr, &attributes, &err), 0);
  EXPECT_EQ(attributes, kFileAttributeDirectory);
  EXPECT_EQ(FileQueryInfo(dir.File("*.none"), &size, nullptr, &err), kLibOpenFileNotFound);
  EXPECT_EQ(FileQueryInfo(dir.File("x/y"), &size, nullptr, &err), kLibOpenPathNotFound);

  // Sizes are 32-bit: a file of 4 GiB - 1 bytes or more (sparse here) has the largest size, never
  // the small one its low 32 bits would give.
  const struct {
    off_t bytes;
    uint32_t size;
  } sizes[] = {
      {0xFFFFFFFEll, 0xFFFFFFFEu},
      {0xFFFFFFFFll, 0xFFFFFFFFu},
      {0x100000064ll, 0xFFFFFFFFu},  // the low 32 bits: 100
      {0x300000000ll, 0xFFFFFFFFu},  // the low 32 bits: 0
  };
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.bytes);
    WriteWholeFile(dir.File("sparse"), "");
    ASSERT_EQ(::truncate(dir.File("sparse").c_str(), c.bytes), 0);
    ASSERT_EQ(FileQueryInfo(dir.File("sparse"), &size, nullptr, &err), 0);
    EXPECT_EQ(size, c.size);
  }
  ::unlink(dir.File("sparse").c_str());
}

TEST_F(RecordFileTest, FileCheckDeletesOnlyEmptyFiles) {
  WriteWholeFile(dir.File("empty"), "");
  WriteWholeFile(dir.File("one"), "1");
  uint32_t err = 0;
  const std::string folder = dir.Path();
  EXPECT_EQ(FileCheck(folder, "one", 0, &err), 0);
  EXPECT_EQ(FileCheck(folder, "one", 1, &err), 0);
  EXPECT_TRUE(testing::FileExists(dir.File("one")));
  EXPECT_EQ(FileCheck(folder, "empty", 0, &err), 0);
  EXPECT_TRUE(testing::FileExists(dir.File("empty")));
  EXPECT_EQ(FileCheck(folder, "empty", 1, &err), 1);
  EXPECT_FALSE(testing::FileExists(dir.File("empty")));
  EXPECT_EQ(FileCheck(folder, "empty", 0, &err), kLibOpenFileNotFound);
  EXPECT_EQ(FileCheck(folder, "one", 2, &err), kLibBadArgument);
  EXPECT_EQ(FileCheck(static_cast<const char*>(nullptr), dir.File("one"), 0, &err), 0);
}

TEST_F(RecordFileTest, FileCheckLeavesAnEmptyFileThatAWriterHolds) {
  const std::string path = dir.File("held");
  UniqueFd writer;
  uint32_t err = 0;
  ASSERT_EQ(FileOpenRetry(path, writer, platform::kGenericRead | platform::kGenericWrite,
                          platform::kFileShareRead, platform::kCreateAlways, &err, true, 3),
            0);
  EXPECT_EQ(FileCheck(dir.Path(), "held", 1, &err), kLibDeleteSharing);
  EXPECT_EQ(err, kErrorSharingViolation);
  EXPECT_TRUE(testing::FileExists(path));
}

TEST_F(RecordFileTest, TriesFollowTheRetryParameter) {
  const struct {
    int retry;
    int tries;
  } cases[] = {{-1, 1}, {0, 10}, {1, 10}, {2, 10}, {3, 15}, {45, 225}, {46, 225}, {1000, 225}};
  const std::string path = dir.File("busy");
  UniqueFd holder;
  uint32_t err = 0;
  ASSERT_EQ(FileOpenRetry(path, holder, platform::kGenericWrite, platform::kFileShareRead,
                          platform::kOpenAlways, &err, true, 3),
            0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.retry);
    EXPECT_EQ(FileOpenTries(c.retry), c.tries);
    sleeps = 0;
    UniqueFd second;
    EXPECT_EQ(FileOpenRetry(path, second, platform::kGenericWrite, platform::kFileShareRead,
                            platform::kOpenAlways, &err, true, c.retry),
              kLibOpenSharing);
    EXPECT_EQ(err, kErrorSharingViolation);
    EXPECT_EQ(sleeps.load(), c.tries - 1);
    EXPECT_FALSE(second.Valid());
  }
}

TEST_F(RecordFileTest, WriterInAnotherThreadIsWaitedForAndReadersAreNot) {
  const std::string path = MakeRecords("shared.dat", 1);
  UniqueFd holder;
  uint32_t err = 0;
  ASSERT_EQ(FileOpenRetry(path, holder, platform::kGenericRead | platform::kGenericWrite,
                          platform::kFileShareRead, platform::kOpenExisting, &err, true, 3),
            0);
  // A reader opens at once while the writer holds the file.
  char buffer[56];
  EXPECT_EQ(RecordFileRead(path, 56, 1, buffer, 56, &err), 0);
  EXPECT_EQ(sleeps.load(), 0);

  // A second writer from another thread gives up after its 15 tries...
  int result = 0;
  std::thread([&] {
    uint32_t threadErr = 0;
    result = RecordFileWrite(path, 56, 1, std::string(56, 'T').data(), &threadErr);
    err = threadErr;
  }).join();
  EXPECT_EQ(result, kLibOpenSharing);
  EXPECT_EQ(err, kErrorSharingViolation);
  EXPECT_EQ(sleeps.load(), 14);

  // ...and succeeds when the first lets go within them.
  sleeps = 0;
  releaseHolder = &holder;
  SetFileRetrySleep(&ReleaseAfterFiveTries);
  std::thread([&] {
    uint32_t threadErr = 0;
    result = RecordFileWrite(path, 56, 1, std::string(56, 'T').data(), &threadErr);
  }).join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sleeps.load(), 5);
  EXPECT_EQ(ReadWholeFile(path), std::string(56, 'T'));
  releaseHolder = nullptr;
}

TEST_F(RecordFileTest, UpdateChangesAnExistingFileWhileHoldingItsWritersLock) {
  const std::string path = MakeRecords("update.dat", 2);
  uint32_t err = 0;
  // Another writer that comes while the change runs finds the file held (and gives up after its
  // tries here, where no pause lets the change finish first).
  int writerResult = 0;
  EXPECT_EQ(RecordFileUpdate(
                path, 1024,
                [&](std::string& contents) {
                  EXPECT_EQ(contents.size(), 112u);
                  std::thread([&] {
                    uint32_t threadErr = 0;
                    writerResult =
                        RecordFileWrite(path, 56, 1, std::string(56, 'W').data(), &threadErr);
                  }).join();
                  contents.replace(0, 56, std::string(56, 'U'));
                  return RecordUpdate::kReplace;
                },
                &err),
            0);
  EXPECT_EQ(writerResult, kLibOpenSharing);
  EXPECT_EQ(ReadWholeFile(path), std::string(56, 'U') + std::string(56, 'b'));

  // Keep leaves the file as it was, delete removes it.
  EXPECT_EQ(RecordFileUpdate(
                path, 1024, [](std::string&) { return RecordUpdate::kKeep; }, &err),
            0);
  EXPECT_EQ(ReadWholeFile(path), std::string(56, 'U') + std::string(56, 'b'));
  EXPECT_EQ(RecordFileUpdate(
                path, 1024, [](std::string&) { return RecordUpdate::kDelete; }, &err),
            0);
  EXPECT_FALSE(testing::FileExists(path));
}

TEST_F(RecordFileTest, UpdateNeverCreatesAndRefusesWhatItCannotReadWhole) {
  bool called = false;
  auto change = [&](std::string& contents) {
    called = true;
    contents = "changed";
    return RecordUpdate::kReplace;
  };
  uint32_t err = 0;
  EXPECT_EQ(RecordFileUpdate(dir.File("missing"), 1024, change, &err), kLibOpenFileNotFound);
  EXPECT_FALSE(testing::FileExists(dir.File("missing")));

  const std::string big = MakeRecords("big.dat", 3);
  EXPECT_EQ(RecordFileUpdate(big, 100, change, &err), kLibBadArgument);
  EXPECT_EQ(err, platform::kErrorInsufficientBuffer);
  EXPECT_EQ(ReadWholeFile(big).size(), 168u);

  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0660), 0);
  ASSERT_EQ(::symlink(big.c_str(), dir.File("link").c_str()), 0);
  for (const char* name : {"fifo", "link"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RecordFileUpdate(dir.File(name), 1024, change, &err), kLibOpenAccessDenied);
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(ReadWholeFile(big).size(), 168u);
}

TEST_F(RecordFileTest, UpdateWaitsForAWriterThatHoldsTheFile) {
  const std::string path = MakeRecords("held.dat", 1);
  UniqueFd holder;
  uint32_t err = 0;
  ASSERT_EQ(FileOpenRetry(path, holder, platform::kGenericRead | platform::kGenericWrite,
                          platform::kFileShareRead, platform::kOpenExisting, &err, true, 3),
            0);
  releaseHolder = &holder;
  SetFileRetrySleep(&ReleaseAfterFiveTries);
  int result = -1;
  std::thread([&] {
    uint32_t threadErr = 0;
    result = RecordFileUpdate(
        path, 1024,
        [](std::string& contents) {
          contents += "!";
          return RecordUpdate::kReplace;
        },
        &threadErr);
  }).join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sleeps.load(), 5);
  EXPECT_EQ(ReadWholeFile(path), std::string(56, 'a') + "!");
  releaseHolder = nullptr;
}

// Contents written ahead take the file's place only at the commit, only while the caller says it
// is unchanged, and only over a file that is still there; whatever is not committed leaves the
// file as it was and no temporary file behind. A writer that holds the file is waited for at the
// commit, as at a replace.
TEST_F(RecordFileTest, AWriteAheadTakesTheFilesPlaceOnlyAtACommitWhileUnchanged) {
  const auto leftovers = [this] {
    int temps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File(""))) {
      temps += platform::IsReplaceTempName(entry.path().filename().string(), nullptr) ? 1 : 0;
    }
    return temps;
  };
  const struct {
    const char* name;
    bool unchanged;
    bool removed;  // the file is gone before the commit
    std::string expected;
  } cases[] = {
      {"unchanged", true, false, "new"},
      {"changed", false, false, "old"},
      {"gone", true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("ahead.dat");
    WriteWholeFile(path, "old");
    {
      platform::ReplaceAhead ahead;
      uint32_t err = 0;
      ASSERT_EQ(RecordFileWriteAhead(path, "new", 3, ahead, &err), 0);
      EXPECT_EQ(ReadWholeFile(path), "old");
      EXPECT_EQ(leftovers(), 1);
      if (c.removed) {
        ASSERT_EQ(::unlink(path.c_str()), 0);
      }
      bool asked = false, committed = true;
      EXPECT_EQ(RecordFileCommitAhead(
                    ahead,
                    [&] {
                      asked = true;
                      return c.unchanged;
                    },
                    &committed, &err),
                0);
      EXPECT_EQ(committed, c.unchanged && !c.removed);
      EXPECT_EQ(asked, !c.removed);
    }
    EXPECT_EQ(testing::FileExists(path), !c.removed);
    if (!c.removed) {
      EXPECT_EQ(ReadWholeFile(path), c.expected);
    }
    EXPECT_EQ(leftovers(), 0);
    ::unlink(path.c_str());
  }

  const std::string path = MakeRecords("held.dat", 1);
  platform::ReplaceAhead ahead;
  uint32_t err = 0;
  ASSERT_EQ(RecordFileWriteAhead(path, "new", 3, ahead, &err), 0);
  UniqueFd holder;
  ASSERT_EQ(FileOpenRetry(path, holder, platform::kGenericRead | platform::kGenericWrite,
                          platform::kFileShareRead, platform::kOpenExisting, &err, true, 3),
            0);
  releaseHolder = &holder;
  SetFileRetrySleep(&ReleaseAfterFiveTries);
  bool committed = false;
  EXPECT_EQ(RecordFileCommitAhead(
                ahead, [] { return true; }, &committed, &err),
            0);
  EXPECT_TRUE(committed);
  EXPECT_EQ(sleeps.load(), 5);
  EXPECT_EQ(ReadWholeFile(path), "new");
  releaseHolder = nullptr;
}

}  // namespace
}  // namespace kestrin
