#include "engine/service/worker_threads.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "engine/core/log.h"
#include "engine/core/state.h"
#include "engine/store/folder_wipe.h"
#include "tests/support/engine_config.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::EngineConfig;
using testing::Eventually;
using testing::FileExists;
using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class WorkerThreadsTest : public ::testing::Test {
 protected:
  WorkerThreadsTest() : config(dir.File("i"), dir.File("p"), dir.Path()) {
    EngineLogForgetFolder();
    EngineStopping = 0;
    for (auto& word : ThreadControlWord) word = 0;
    EXPECT_EQ(EngineStopEvent.Create(), 0u);
  }
  ~WorkerThreadsTest() override {
    EngineStopEvent.Close();
    EngineStopping = 0;
    EngineLogForgetFolder();
  }
  void Stop() {
    EngineStopEvent.Set();
    EngineStopping |= kEngineStoppingBit;
  }
  std::string Log() { return ReadWholeFile(dir.File("Holdvane.log")); }

  TempDir dir;
  EngineConfig config;
};

TEST_F(WorkerThreadsTest, WorkersWaitAtTheLatchAndEndWhenTheEngineStops) {
  ASSERT_EQ(WorkersStart(), kEngineWorkerCount);
  // The last worker is started without a pause, so its first line may come a while later.
  EXPECT_TRUE(Eventually([&] { return Count(Log(), " Start") == 4; })) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Count(Log(), " Start"), 4);
  EXPECT_EQ(Count(Log(), " End"), 0);  // held at the latch
  EXPECT_EQ(ThreadControlWord[kNetworkScannerWord], 0u);

  WorkersRelease();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Count(Log(), " End"), 0);  // released, they idle until the stop

  Stop();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(WorkersJoin(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  const std::string log = Log();
  for (const char* name : {"Remote_Connect", "Timer_Scanner", "Network_Scanner", "Reports_Print"}) {
    EXPECT_EQ(Count(log, std::string(" ") + name + " End"), 1) << name;
  }
  EXPECT_EQ(ThreadControlWord[kNetworkScannerWord], kWorkerEnded);
  EXPECT_EQ(ThreadControlWord[kTimerScannerWord], kWorkerEnded);
  EXPECT_EQ(ThreadControlWord[kRemoteConnectWord], kWorkerEnded);
}

TEST_F(WorkerThreadsTest, AStopBeforeTheLatchOpensEndsTheWorkers) {
  ASSERT_EQ(WorkersStart(), kEngineWorkerCount);
  Stop();
  EXPECT_EQ(WorkersJoin(), 0);  // the join opens the latch for them
  EXPECT_EQ(Count(Log(), " End"), 4);
}

TEST(FolderWipeTest, DeletesRegularFilesOnlyAndFollowsNoLink) {
  TempDir dir;
  const std::string tmp = dir.File("Tmp");
  ::mkdir(tmp.c_str(), 0755);
  ::mkdir(dir.File("outside").c_str(), 0755);
  WriteWholeFile(dir.File("outside/keep.txt"), "precious");
  WriteWholeFile(tmp + "/mail.arg", "x");
  WriteWholeFile(tmp + "/report.csv", "y");
  ::mkdir((tmp + "/sub").c_str(), 0755);
  WriteWholeFile(tmp + "/sub/inner", "z");
  ASSERT_EQ(::symlink(dir.File("outside/keep.txt").c_str(), (tmp + "/link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("outside").c_str(), (tmp + "/dirlink").c_str()), 0);

  FolderWipe(tmp.c_str());
  EXPECT_FALSE(FileExists(tmp + "/mail.arg"));
  EXPECT_FALSE(FileExists(tmp + "/report.csv"));
  EXPECT_TRUE(FileExists(tmp + "/sub/inner"));
  EXPECT_EQ(ReadWholeFile(dir.File("outside/keep.txt")), "precious");
  struct stat st {};
  EXPECT_EQ(::lstat((tmp + "/link").c_str(), &st), 0);

  // A Tmp that is itself a link is not entered.
  ::symlink(dir.File("outside").c_str(), dir.File("TmpLink").c_str());
  FolderWipe(dir.File("TmpLink").c_str());
  EXPECT_TRUE(FileExists(dir.File("outside/keep.txt")));
  FolderWipe(dir.File("missing").c_str());  // nothing to do, nothing fails
}

// In a layout where a folder above Tmp is one the group may change, a member who swaps the folder
// holding Tmp for a link to another place gets nothing of that place deleted.
TEST(FolderWipeTest, ALinkAboveTmpInAFolderOthersMayChangeIsNotFollowed) {
  TempDir dir;
  const std::string shared = dir.File("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0770), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);
  const std::string rootOnly = dir.File("root-only");
  ASSERT_EQ(::mkdir(rootOnly.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((rootOnly + "/Tmp").c_str(), 0700), 0);
  WriteWholeFile(rootOnly + "/Tmp/keep.txt", "precious");

  ASSERT_EQ(::symlink(rootOnly.c_str(), (shared + "/site").c_str()), 0);
  FolderWipe((shared + "/site/Tmp").c_str());
  EXPECT_EQ(ReadWholeFile(rootOnly + "/Tmp/keep.txt"), "precious");

  // The same layout with the real folder in place is emptied.
  ASSERT_EQ(::unlink((shared + "/site").c_str()), 0);
  ASSERT_EQ(::mkdir((shared + "/site").c_str(), 0770), 0);
  ASSERT_EQ(::mkdir((shared + "/site/Tmp").c_str(), 0770), 0);
  WriteWholeFile(shared + "/site/Tmp/mail.arg", "x");
  FolderWipe((shared + "/site/Tmp").c_str());
  EXPECT_FALSE(FileExists(shared + "/site/Tmp/mail.arg"));
}

}  // namespace
}  // namespace kestrin
