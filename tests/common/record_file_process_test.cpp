// The file layer between processes: a writer in another process is waited for, and a writer
// killed in the middle of a whole-file replace leaves the old file whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "common/record_file.h"
#include "platform/file.h"
#include "platform/win_error.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

// Forks a child that opens `path` as a writer, reports through a pipe that it holds the file,
// holds it for `holdMs` and exits.
pid_t HoldAsWriterInChild(const std::string& path, int holdMs) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    UniqueFd fd;
    uint32_t err = 0;
    const int rc = FileOpenRetry(path, fd, platform::kGenericRead | platform::kGenericWrite,
                                 platform::kFileShareRead, platform::kOpenExisting, &err, true, 3);
    const char status = rc == 0 ? 'y' : 'n';
    if (::write(ready[1], &status, 1) != 1) ::_exit(2);
    ::usleep(static_cast<useconds_t>(holdMs) * 1000);
    ::_exit(0);
  }
  ::close(ready[1]);
  char status = 0;
  const ssize_t n = ::read(ready[0], &status, 1);
  ::close(ready[0]);
  return n == 1 && status == 'y' ? pid : -1;
}

TEST(RecordFileProcessTest, WriterWaitsForAWriterInAnotherProcess) {
  TempDir dir;
  const std::string path = dir.File("KestrinBase.ctl");
  WriteWholeFile(path, "old!");
  const pid_t child = HoldAsWriterInChild(path, 700);
  ASSERT_GT(child, 0);

  // A reader is not held up.
  char buffer[4];
  uint32_t err = 0;
  EXPECT_EQ(RecordFileRead(path, 4, 1, buffer, 4, &err), 0);

  // The writer waits with real pauses until the child lets go, then replaces the file.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RecordFileWrite(path, 4, kRecordReplace, "new!", &err), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_EQ(ReadWholeFile(path), "new!");
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void NoSleep(uint32_t) {}

TEST(RecordFileProcessTest, WriterGivesUpWhenAnotherProcessHoldsTooLong) {
  TempDir dir;
  const std::string path = dir.File("busy.ctl");
  WriteWholeFile(path, "old!");
  const pid_t child = HoldAsWriterInChild(path, 60000);
  ASSERT_GT(child, 0);
  SetFileRetrySleep(&NoSleep);
  uint32_t err = 0;
  EXPECT_EQ(RecordFileWrite(path, 4, 1, "new!", &err), kLibOpenSharing);
  EXPECT_EQ(err, platform::kErrorSharingViolation);
  SetFileRetrySleep(nullptr);
  EXPECT_EQ(ReadWholeFile(path), "old!");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  // The lock dies with its holder.
  EXPECT_EQ(RecordFileWrite(path, 4, 1, "new!", &err), 0);
}

TEST(RecordFileProcessTest, CrashDuringReplaceLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir.File("device_list.all");
  const std::string old(4096, 'o');
  WriteWholeFile(path, old);
  const pid_t child = ::fork();
  if (child == 0) {
    // Die after the new contents are written and flushed, before they are renamed into place.
    platform::SetReplaceHookForTest([] { ::raise(SIGKILL); });
    uint32_t err = 0;
    const std::string fresh(8192, 'n');
    RecordFileWrite(path, static_cast<uint32_t>(fresh.size()), kRecordReplace, fresh.data(), &err);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadWholeFile(path), old);

  uint32_t err = 0;
  EXPECT_EQ(RecordFileWrite(path, 3, kRecordReplace, "new", &err), 0);
  EXPECT_EQ(ReadWholeFile(path), "new");
}

}  // namespace
}  // namespace kestrin
