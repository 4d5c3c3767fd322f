// The white-list dialog's core: the path it shows, the files it takes, and white.list written,
// deleted or left alone together with the apply command's menu state.

#include "manager/dialogs/white_list_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "manager/command_ids.h"
#include "manager/manager.h"
#include "platform/codepage.h"
#include "tests/manager/fake_manager_ui.h"
#include "tests/support/temp_dir.h"

namespace kestrin::testing {
namespace {

class WhiteListDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.folders.settings.install = platform::Utf8ToUtf16(dir.Path());
    WriteWholeFile(dir.File("sites.txt"), "00-00-5E-00-53-01\r\n");
    WriteWholeFile(dir.File("empty.txt"), "");
  }
  std::u16string U(const std::string& path) { return platform::Utf8ToUtf16(path); }

  TempDir dir;
  FakeManagerUi ui;
  Manager manager{ui};
};

TEST_F(WhiteListDialogTest, SavingAPathWritesTheRecordAndEnablesApplying) {
  EXPECT_EQ(WhiteListDialogOpen(manager), u"");
  DialogRefusal refusal;
  ASSERT_EQ(WhiteListApply(manager, U(dir.File("sites.txt")), refusal), kDialogOk);
  EXPECT_TRUE(ui.enabled[IDM_APPLY_WHITE_LIST]);
  // One 280-byte record: the path, NUL-padded.
  const std::string record = ReadWholeFile(dir.File("white.list"));
  ASSERT_EQ(record.size(), 280u);
  EXPECT_EQ(std::string(record.c_str()), dir.File("sites.txt"));
  EXPECT_EQ(record.find_first_not_of('\0', dir.File("sites.txt").size()), std::string::npos);
  EXPECT_EQ(WhiteListDialogOpen(manager), U(dir.File("sites.txt")));
}

TEST_F(WhiteListDialogTest, ClearingThePathDeletesTheRecordAndGreysApplying) {
  DialogRefusal refusal;
  ASSERT_EQ(WhiteListApply(manager, U(dir.File("sites.txt")), refusal), kDialogOk);
  for (const std::u16string& cleared : {std::u16string(), std::u16string(u"   ")}) {
    ASSERT_EQ(WhiteListApply(manager, cleared, refusal), kDialogOk);
    EXPECT_FALSE(ui.enabled[IDM_APPLY_WHITE_LIST]);
    EXPECT_FALSE(FileExists(dir.File("white.list")));
  }
}

TEST_F(WhiteListDialogTest, AFailedWriteIsToldAndLeavesTheMenuAlone) {
  ASSERT_EQ(::mkdir(dir.File("white.list").c_str(), 0700), 0);
  DialogRefusal refusal;
  EXPECT_EQ(WhiteListApply(manager, U(dir.File("sites.txt")), refusal), 0);
  EXPECT_EQ(refusal.kind, MessageKind::kError);
  EXPECT_NE(refusal.text.find(U(dir.File("white.list"))), std::u16string::npos);
  EXPECT_EQ(ui.enabled.count(IDM_APPLY_WHITE_LIST), 0u);
}

TEST_F(WhiteListDialogTest, ChosenFilesAreTakenRefusedWhenEmptyOrIgnored) {
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
  struct Case {
    std::string path;
    WhiteListChoice choice;
  } cases[] = {
      {dir.File("sites.txt"), WhiteListChoice::kTaken},
      {dir.File("empty.txt"), WhiteListChoice::kRefused},
      {dir.File("missing.txt"), WhiteListChoice::kIgnored},
      {dir.File("folder"), WhiteListChoice::kIgnored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DialogRefusal refusal;
    EXPECT_EQ(WhiteListChoose(U(c.path), refusal), c.choice);
    if (c.choice == WhiteListChoice::kRefused) {
      EXPECT_EQ(refusal.text, u"空ファイルを選択する事は出来ません。");
    }
  }
}

TEST_F(WhiteListDialogTest, AChosenPathWhiteListCannotHoldIsRefusedWithItsReason) {
  // The file exists and is not empty, but white.list keeps at most 279 bytes of code page 932:
  // a longer path, or one with a character that code page has not, is never taken, and the
  // user is told why rather than seeing nothing happen.
  const std::string names[] = {std::string(250, 'a') + "/" + std::string(40, 'b'),
                               "caf\xc3\xa9.txt", "\xf0\x9f\x93\x8b.txt"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    const size_t slash = path.find_last_of('/');
    std::filesystem::create_directories(path.substr(0, slash));
    WriteWholeFile(path, "00:11:22:33:44:55\r\n");
    DialogRefusal refusal;
    EXPECT_EQ(WhiteListChoose(U(path), refusal), WhiteListChoice::kRefused);
    EXPECT_EQ(refusal.kind, MessageKind::kWarning);
    EXPECT_EQ(
        refusal.text,
        u"選択されたファイルは登録できません。\r\nファイルのパスは、279 文字数（半角文字数）以内"
        u"で、シフトJISの文字だけにして下さい。");
  }
}

TEST_F(WhiteListDialogTest, FileDialogStartsInTheFolderOfThePathShown) {
  EXPECT_EQ(WhiteListStartFolder(u"/srv/kestrin/white.txt"), u"/srv/kestrin");
  EXPECT_EQ(WhiteListStartFolder(u"/white.txt"), u"/");
  EXPECT_EQ(WhiteListStartFolder(u""), u"");
}

}  // namespace
}  // namespace kestrin::testing
