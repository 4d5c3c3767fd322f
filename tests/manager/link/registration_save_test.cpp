// Registrations reach the engine only through a settings file that was written: the requests'
// bytes, and a write that fails is told, undone in memory and followed by no request.

#include "manager/link/registration_save.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/control_file.h"
#include "common/mailslot_message.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "platform/creation_policy.h"
#include "platform/run_folder.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

using testing::FakeManagerUi;
using testing::ScopedEnv;
using testing::TempDir;

class RegistrationSaveTest : public ::testing::Test {
 protected:
  RegistrationSaveTest() : runFolder(platform::kRunFolderEnvVar, dir.File("run")) {}

  void SetUp() override {
    ASSERT_EQ(::mkdir(dir.File("Install").c_str(), 0700), 0);
    manager.folders.settings.install = platform::Utf8ToUtf16(dir.File("Install"));
    uint32_t error = 0;
    ASSERT_EQ(MailslotCreate(MailslotOwner::kEngine, engineSlot, &error), 0);
  }

  // The next request the engine's slot holds, or false when none waits.
  bool NextRequest(MailslotMessage& message) {
    uint32_t error = 0;
    return MailslotRead(engineSlot, message, 0, nullptr, &error) == 0;
  }

  TempDir dir;
  ScopedEnv runFolder;
  FakeManagerUi ui;
  Manager manager{ui};
  platform::MailslotReceiver engineSlot;
};

TEST_F(RegistrationSaveTest, AWrittenRecordIsSealedInTheFile) {
  const ControlRecord before = manager.record;
  manager.record.groupCount = 1;
  std::strcpy(manager.record.groups[0].name, "G");
  ASSERT_TRUE(RegistrationSave(manager, before));
  EXPECT_TRUE(ui.boxes.empty());
  ControlRecord read{};
  uint32_t error = 0;
  ASSERT_EQ(ControlFileLoad(dir.File("Install/KestrinBase.ctl"), read, &error), kControlFileLoaded);
  EXPECT_EQ(std::memcmp(&read, &manager.record, sizeof read), 0);
  EXPECT_NE(read.sealedAt, 0u);
}

TEST_F(RegistrationSaveTest, AFailedWriteIsToldAndUndoneButTheIdsStayTaken) {
  // A folder where the settings file should be.
  ASSERT_EQ(::mkdir(dir.File("Install/KestrinBase.ctl").c_str(), 0700), 0);
  manager.record.nextGroupId = 3;
  const ControlRecord before = manager.record;
  manager.record.groupCount = 1;
  manager.record.groups[0].groupId = 3;
  manager.record.nextGroupId = 4;
  EXPECT_FALSE(RegistrationSave(manager, before));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
  EXPECT_EQ(ui.boxes[0].text.rfind(u"設定ファイル（KestrinBase.ctl）の書き込みに失敗しました。", 0),
            0u);
  EXPECT_EQ(manager.record.groupCount, 0);
  EXPECT_EQ(manager.record.groups[0].groupId, 0);
  EXPECT_EQ(manager.record.sealedAt, before.sealedAt);
  EXPECT_EQ(manager.record.nextGroupId, 4);
}

TEST_F(RegistrationSaveTest, RequestsCarryTheirIdsAndName) {
  ASSERT_EQ(StoredChangeSend(kChangeSwitchAdded, 12, 34), 0);
  const std::string name = platform::Utf16ToCp932(u"営業部");
  ASSERT_EQ(StoredChangeSend(kChangeGroupRenamed, 7, 0, 7, name), 0);
  MailslotMessage message{};
  ASSERT_TRUE(NextRequest(message));
  const auto* bytes = reinterpret_cast<const uint8_t*>(&message);
  EXPECT_EQ(std::string(bytes + 32, bytes + 35), "S4E");
  EXPECT_EQ(bytes[48] | bytes[49] << 8, 12);
  EXPECT_EQ(bytes[50] | bytes[51] << 8, 34);
  ASSERT_TRUE(NextRequest(message));
  EXPECT_EQ(std::string(bytes + 32, bytes + 35), "S4C");
  EXPECT_EQ(bytes[48] | bytes[49] << 8, 7);
  EXPECT_EQ(bytes[52] | bytes[53] << 8, 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 280)), name);
  EXPECT_FALSE(NextRequest(message));
}

// The settings file as the engine's first-start reset left it (root's, 0640) refuses this user's
// write: the box names the file, its owner, group and mode, and the fix, not "(-43 - 5)" alone.
TEST_F(RegistrationSaveTest, AWriteRefusedForWantOfRightsNamesTheFileItsModeAndTheFix) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of root's and drop to a user";
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.File("Install").c_str(), 02770), 0);
  ASSERT_EQ(::chown(dir.File("Install").c_str(), 0, 65534), 0);
  const std::string settings = dir.File("Install/KestrinBase.ctl");
  testing::WriteWholeFile(settings, std::string(sizeof(ControlRecord), '\0'));
  ASSERT_EQ(::chmod(settings.c_str(), 0640), 0);
  ASSERT_EQ(::chown(settings.c_str(), 0, 0), 0);
  ASSERT_EQ(::mkdir(dir.File("said").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir.File("said").c_str(), 0777), 0);
  const std::string said = dir.File("said/box.txt");
  testing::ChildProcess member([&](testing::ChildProcess&) {
    // A member of the folder's group, as a second administrator is.
    const gid_t groups[] = {65534};
    if (::setgroups(1, groups) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
    platform::SetSharedGroupForTest(65534);
    const ControlRecord before = manager.record;
    manager.record.groupCount = 1;
    if (RegistrationSave(manager, before) || ui.boxes.size() != 1) return 3;
    testing::WriteWholeFile(said, platform::Utf16ToUtf8(ui.boxes[0].text));
    return 0;
  });
  ASSERT_EQ(member.Wait(), 0);
  const std::string text = testing::ReadWholeFile(said);
  EXPECT_EQ(text.rfind("設定ファイル（KestrinBase.ctl）の書き込みに失敗しました。", 0), 0u) << text;
  EXPECT_NE(text.find(settings +
                      " に書き込む権限がありません（所有者 root、グループ root、モード 0640）。"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("sudo chgrp kestrin " + settings + " と sudo chmod 660 " + settings),
            std::string::npos)
      << text;
  EXPECT_EQ(testing::ReadWholeFile(settings), std::string(sizeof(ControlRecord), '\0'));
}

}  // namespace
}  // namespace kestrin
