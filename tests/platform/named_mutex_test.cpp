// Named mutexes between processes: a holder is seen by others, the presence test takes nothing,
// and a holder that dies lets go.

#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/creation_policy.h"
#include "platform/win_error.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace kestrin::platform {
namespace {

using testing::ChildProcess;
using testing::FileExists;
using testing::TempDir;

bool Held(const std::string& path) {
  bool held = false;
  EXPECT_EQ(NamedMutexProbe(path, held), 0u);
  return held;
}

class NamedMutexTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = dir_.File("HoldvaneMultexQX.lock");

  // A child that takes the mutex, says so, and holds it until told to go or killed.
  ChildProcess HolderChild() {
    return ChildProcess([this](ChildProcess& self) {
      NamedMutex mutex;
      self.Tell(mutex.Acquire(path_) == 0 ? 'y' : 'n');
      self.WaitForGo();
      return 0;
    });
  }
};

TEST_F(NamedMutexTest, HolderInAnotherProcessIsSeenAndExcludesOthers) {
  ChildProcess holder = HolderChild();
  ASSERT_EQ(holder.Heard(), 'y');
  EXPECT_TRUE(Held(path_));
  NamedMutex mine;
  EXPECT_EQ(mine.Acquire(path_), kErrorAlreadyExists);
  EXPECT_FALSE(mine.Held());

  holder.Go();
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_FALSE(Held(path_));
  EXPECT_EQ(mine.Acquire(path_), 0u);
}

TEST_F(NamedMutexTest, PresenceTestTakesAndCreatesNothing) {
  EXPECT_FALSE(Held(path_));
  EXPECT_FALSE(FileExists(path_));

  NamedMutex first;
  ASSERT_EQ(first.Acquire(path_), 0u);
  first.Release();
  // Probing a free mutex, even many times, leaves it free for another process.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Held(path_));
  ChildProcess taker([this](ChildProcess&) {
    NamedMutex mutex;
    return mutex.Acquire(path_) == 0 ? 0 : 1;
  });
  EXPECT_EQ(taker.Wait(), 0);
}

TEST_F(NamedMutexTest, HolderThatDiesLetsGo) {
  ChildProcess holder = HolderChild();
  ASSERT_EQ(holder.Heard(), 'y');
  EXPECT_TRUE(Held(path_));
  holder.Kill();
  EXPECT_FALSE(Held(path_));
  NamedMutex mine;
  EXPECT_EQ(mine.Acquire(path_), 0u);
}

TEST_F(NamedMutexTest, TwoHoldersInOneProcessExcludeEachOther) {
  NamedMutex first;
  NamedMutex second;
  ASSERT_EQ(first.Acquire(path_), 0u);
  EXPECT_EQ(second.Acquire(path_), kErrorAlreadyExists);
  EXPECT_TRUE(Held(path_));
  first.Release();
  EXPECT_EQ(second.Acquire(path_), 0u);
}

TEST_F(NamedMutexTest, LockFileCarriesThePolicyMode) {
  NamedMutex mutex;
  ASSERT_EQ(mutex.Acquire(path_), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, kSharedFileMode);
}

TEST_F(NamedMutexTest, LinkAtTheLockPathIsNotFollowed) {
  const std::string target = dir_.File("elsewhere");
  testing::WriteWholeFile(target, "keep");
  ASSERT_EQ(::symlink(target.c_str(), path_.c_str()), 0);
  NamedMutex mutex;
  EXPECT_NE(mutex.Acquire(path_), 0u);
  EXPECT_FALSE(mutex.Held());
  EXPECT_EQ(testing::ReadWholeFile(target), "keep");
}

// The other program's lock file is looked at every few seconds: a FIFO in its place must not
// hold the looking thread up, nor be taken for a held lock.
TEST_F(NamedMutexTest, AFifoAtTheLockPathIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0660), 0);
  ::alarm(20);
  bool held = true;
  EXPECT_EQ(NamedMutexProbe(path_, held), kErrorAccessDenied);
  EXPECT_FALSE(held);
  NamedMutex mutex;
  EXPECT_EQ(mutex.Acquire(path_), kErrorAccessDenied);
  ::alarm(0);
}

}  // namespace
}  // namespace kestrin::platform
