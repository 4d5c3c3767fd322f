// The file layer between processes: a writer in another process is waited for, a writer that
// comes while a replace holds the file goes after it, a writer killed in the middle of a
// whole-file replace leaves the old file whole and its temporary file is removed at the next
// start, and a full disk leaves the old file whole.

#include <errno.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/record_file.h"
#include "platform/file.h"
#include "platform/file_replace.h"
#include "platform/win_error.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::ChildProcess;
using testing::FileExists;

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

// A child that holds a file open as a writer until it is told to let go.
struct HeldFile {
  pid_t pid = -1;
  UniqueFd release;  // closing it lets the child go
};

// Forks a child that opens `path` as a writer, reports through a pipe that it holds the file and
// holds it until the parent closes `release`. It exits 0, or 3 when the file's contents changed
// while it held it.
HeldFile HoldAsWriterInChild(const std::string& path) {
  int ready[2], release[2];
  if (::pipe(ready) != 0) return {};
  if (::pipe(release) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    UniqueFd fd;
    uint32_t err = 0;
    const int rc = FileOpenRetry(path, fd, platform::kGenericRead | platform::kGenericWrite,
                                 platform::kFileShareRead, platform::kOpenExisting, &err, true, 3);
    const std::string held = ReadWholeFile(path);
    const char status = rc == 0 ? 'y' : 'n';
    if (::write(ready[1], &status, 1) != 1) ::_exit(2);
    char ignored;
    while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::_exit(ReadWholeFile(path) == held ? 0 : 3);
  }
  ::close(ready[1]);
  ::close(release[0]);
  HeldFile child{pid, UniqueFd(release[1])};
  char status = 0;
  const ssize_t n = ::read(ready[0], &status, 1);
  ::close(ready[0]);
  if (n != 1 || status != 'y') {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return {};
  }
  return child;
}

// The writer's pauses: the first one lets the holding child go and waits for its end, so that the
// writer's next try finds the file free however slow the machine; every pause is a real one.
HeldFile* holder = nullptr;
int holderStatus = -1;
int writerPauses = 0;
void ReleaseHolderAtTheFirstPause(uint32_t ms) {
  if (writerPauses++ == 0 && holder != nullptr) {
    holder->release.Reset();
    while (::waitpid(holder->pid, &holderStatus, 0) < 0 && errno == EINTR) {
    }
  }
  ::usleep(ms * 1000);
}

TEST(RecordFileProcessTest, WriterWaitsForAWriterInAnotherProcess) {
  TempDir dir;
  const std::string path = dir.File("KestrinBase.ctl");
  WriteWholeFile(path, "old!");
  HeldFile child = HoldAsWriterInChild(path);
  ASSERT_GT(child.pid, 0);

  // A reader is not held up.
  char buffer[4];
  uint32_t err = 0;
  EXPECT_EQ(RecordFileRead(path, 4, 1, buffer, 4, &err), 0);

  // The writer pauses until the child has let go, then replaces the file; the child saw the file
  // unchanged to its end.
  holder = &child;
  holderStatus = -1;
  writerPauses = 0;
  SetFileRetrySleep(&ReleaseHolderAtTheFirstPause);
  EXPECT_EQ(RecordFileWrite(path, 4, kRecordReplace, "new!", &err), 0);
  SetFileRetrySleep(nullptr);
  holder = nullptr;
  EXPECT_GT(writerPauses, 0);
  EXPECT_EQ(ReadWholeFile(path), "new!");
  if (writerPauses == 0) {
    child.release.Reset();
    ::waitpid(child.pid, &holderStatus, 0);
  }
  EXPECT_TRUE(WIFEXITED(holderStatus) && WEXITSTATUS(holderStatus) == 0) << holderStatus;
}

void NoSleep(uint32_t) {}

TEST(RecordFileProcessTest, WriterGivesUpWhenAnotherProcessHoldsTooLong) {
  TempDir dir;
  const std::string path = dir.File("busy.ctl");
  WriteWholeFile(path, "old!");
  const HeldFile child = HoldAsWriterInChild(path);
  ASSERT_GT(child.pid, 0);
  SetFileRetrySleep(&NoSleep);
  uint32_t err = 0;
  EXPECT_EQ(RecordFileWrite(path, 4, 1, "new!", &err), kLibOpenSharing);
  EXPECT_EQ(err, platform::kErrorSharingViolation);
  SetFileRetrySleep(nullptr);
  EXPECT_EQ(ReadWholeFile(path), "old!");
  ::kill(child.pid, SIGKILL);
  ::waitpid(child.pid, nullptr, 0);

  // The lock dies with its holder.
  EXPECT_EQ(RecordFileWrite(path, 4, 1, "new!", &err), 0);
}

// The child, as a second writer: tells the parent 'w' the first time it has to wait for the file.
ChildProcess* waitingChild = nullptr;
void TellWhenWaiting(uint32_t ms) {
  if (waitingChild != nullptr) {
    waitingChild->Tell('w');
    waitingChild = nullptr;
  }
  ::usleep(ms * 1000);
}

// The replace under test runs in this process; its hook starts a second writer while the lock is
// held and lets the replace go on once that writer waits (or has ended without waiting).
std::function<int(ChildProcess&)> secondWriter;
std::unique_ptr<ChildProcess> second;
char secondSaid = 0;
void StartSecondWriterWhileLocked(platform::ReplacePoint point) {
  if (point != platform::ReplacePoint::kLocked || second != nullptr) return;
  second = std::make_unique<ChildProcess>(secondWriter);
  secondSaid = second->Heard();
}

TEST(RecordFileProcessTest, AnAppendDuringTheReplaceOfAMissingFileGoesAfterIt) {
  TempDir dir;
  const std::string path = dir.File("groups_list.reg");
  secondWriter = [&path](ChildProcess& self) {
    platform::SetReplaceHookForTest(nullptr);
    waitingChild = &self;
    SetFileRetrySleep(&TellWhenWaiting);
    uint32_t err = 0;
    return RecordFileWrite(path, 4, kRecordAppend, "BBBB", &err) == 2 ? 0 : 1;
  };
  platform::SetReplaceHookForTest(&StartSecondWriterWhileLocked);
  uint32_t err = 0;
  EXPECT_EQ(RecordFileWrite(path, 4, kRecordReplace, "AAAA", &err), 0);
  platform::SetReplaceHookForTest(nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(secondSaid, 'w');  // the append had to wait for the replace
  EXPECT_EQ(second->Wait(), 0);
  second.reset();
  EXPECT_EQ(ReadWholeFile(path), "AAAABBBB");
}

TEST(RecordFileProcessTest, CrashDuringReplaceLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir.File("device_list.all");
  const std::string old(4096, 'o');
  WriteWholeFile(path, old);
  const pid_t child = ::fork();
  if (child == 0) {
    // Die after the new contents are written and flushed, before they are renamed into place.
    platform::SetReplaceHookForTest([](platform::ReplacePoint point) {
      if (point == platform::ReplacePoint::kFlushed) ::raise(SIGKILL);
    });
    uint32_t err = 0;
    const std::string fresh(8192, 'n');
    RecordFileWrite(path, static_cast<uint32_t>(fresh.size()), kRecordReplace, fresh.data(), &err);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadWholeFile(path), old);

  // The next start removes the temporary file that the killed writer left, and only that.
  const std::vector<std::string> kept = {"device_list.all", ".device_list.all.tmp", "a.1.2.tmp"};
  for (const std::string& name : kept) {
    if (!FileExists(dir.File(name))) WriteWholeFile(dir.File(name), "x");
  }
  EXPECT_EQ(Entries(dir.Path()).size(), kept.size() + 1);
  EXPECT_EQ(RecordFileLeftoversRemove(dir.Path()), 1u);
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>(kept.begin(), kept.end()));

  uint32_t err = 0;
  EXPECT_EQ(RecordFileWrite(path, 3, kRecordReplace, "new", &err), 0);
  EXPECT_EQ(ReadWholeFile(path), "new");
}

// The temporary file of a writer that still runs stays, even when its process number was taken by
// an earlier writer; so does one in a folder reached only through a link.
TEST(RecordFileProcessTest, ALiveWritersTemporaryFileStays) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("Devs").c_str(), 0770), 0);
  const std::string path = dir.File("Devs/device_list.all");
  ChildProcess writer([&path](ChildProcess& self) {
    static ChildProcess* me = &self;
    platform::SetReplaceHookForTest([](platform::ReplacePoint point) {
      if (point != platform::ReplacePoint::kFlushed) return;
      me->Tell();
      me->WaitForGo();
    });
    uint32_t err = 0;
    return RecordFileWrite(path, 3, kRecordReplace, "new", &err) == 0 ? 0 : 1;
  });
  ASSERT_EQ(writer.Heard(), 'y');
  ASSERT_EQ(::symlink(dir.File("Devs").c_str(), dir.File("linked").c_str()), 0);
  EXPECT_EQ(RecordFileLeftoversRemove(dir.Path()), 0u);
  EXPECT_EQ(Entries(dir.File("Devs")).size(), 2u);  // the stand-in target and the new contents
  writer.Go();
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(Entries(dir.File("Devs")), std::set<std::string>{"device_list.all"});
}

// A full disk while the new contents are written: the result says so and the old file is whole.
TEST(RecordFileProcessTest, AFullDiskLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string disk = dir.File("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
  ChildProcess child([&disk](ChildProcess& self) {
    // A small file system of its own, seen only by this child.
    const int flags = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    if (::unshare(flags) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
      self.Tell('s');
      return 0;
    }
    const std::string path = disk + "/device_list.all";
    const std::string old(16 * 1024, 'o');
    WriteWholeFile(path, old);
    uint32_t err = 0;
    const std::string fresh(128 * 1024, 'n');
    const int rc = RecordFileWrite(path, static_cast<uint32_t>(fresh.size()), kRecordReplace,
                                   fresh.data(), &err);
    // The errno stays with the error, for the log to say why.
    const bool sound = rc == kLibDiskFull && err == platform::kErrorHandleDiskFull &&
                       platform::GetLastErrno() == ENOSPC && ReadWholeFile(path) == old &&
                       Entries(disk).size() == 1;
    self.Tell(sound ? 'y' : 'n');
    if (!sound) std::fprintf(stderr, "result %d, error %u\n", rc, err);
    return 0;
  });
  const char heard = child.Heard();
  if (heard == 's') GTEST_SKIP() << "no mount namespace for a small file system here";
  EXPECT_EQ(heard, 'y');
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace kestrin
