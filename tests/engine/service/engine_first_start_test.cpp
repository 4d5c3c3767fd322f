// holdvane's first start in a new installation where the manager started at the same moment and
// wrote its own first-start settings before the engine read them: a first start, logged as one,
// with nothing reset or set aside.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/store/management_reset.h"
#include "tests/engine/service/engine_start_fixture.h"
#include "tests/engine/service/test_manager.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FileExists;
using testing::ReadWholeFile;

// The names in `folder` that a reset's set-aside folder takes.
int SetAsideFolders(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(kSetAsidePrefix)) ++count;
  }
  return count;
}

// Started at once, as the README's trial does, the manager wrote its settings record and mail
// settings while the engine was looking at its new, empty data folder. The engine took that for a
// data folder named by mistake: it logged a reset and how to get the files back, and set the
// manager's files of the same first start aside. Nothing was ever searched: the engine logs a
// first start, sets nothing aside and keeps the manager's settings as written.
TEST_F(EngineStartTest, TheManagersFirstStartSettingsAreAFirstStartForTheEngine) {
  ASSERT_TRUE(
      testing::ManagerFirstStart(dir.File("Install"), dir.File("Project"), dir.File("Log")));
  const std::string settings = ReadWholeFile(dir.File("Install/KestrinBase.ctl"));
  const std::string mail = ReadWholeFile(dir.File("Install/alert_env.ctl"));

  const int status = StartAndWait();
  if (NoAdapter(status)) GTEST_SKIP() << "no network adapter here (status " << status << ")";
  ASSERT_EQ(status, kReady) << Log();
  EXPECT_EQ(StopAndWait(), 0);

  const std::string log = Log();
  EXPECT_NE(log.find("A first start (no device list or search log was ever stored): the settings "
                     "record kept, the data folder made with the first-start defaults"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("The data folder is new"), std::string::npos) << log;
  EXPECT_EQ(log.find("set aside"), std::string::npos) << log;
  EXPECT_EQ(log.find("To get them back"), std::string::npos) << log;
  EXPECT_EQ(SetAsideFolders(dir.File("Install")), 0);
  EXPECT_EQ(SetAsideFolders(dir.File("Log")), 0);
  EXPECT_EQ(ReadWholeFile(dir.File("Install/KestrinBase.ctl")), settings);
  EXPECT_EQ(ReadWholeFile(dir.File("Install/alert_env.ctl")), mail);
  EXPECT_TRUE(FileExists(dir.File("Project/Base/00001")));
  EXPECT_TRUE(FileExists(dir.File("Project/Base/00002")));
}

}  // namespace
}  // namespace kestrin
