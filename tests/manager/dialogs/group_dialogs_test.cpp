// The new-group and rename-group dialogs' core: the name rules, what a registration writes into
// the record, its history record and its folder, and that a refused name changes nothing.

#include "manager/dialogs/group_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "manager/registration_names.h"
#include "tests/manager/dialogs/registration_fixture.h"

namespace kestrin::testing {
namespace {

class GroupDialogTest : public RegistrationTest {};

uint32_t Le32(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
         static_cast<uint8_t>(bytes[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

TEST_F(GroupDialogTest, NewGroupTakesTheNextSlotIdHistoryRecordAndFolder) {
  GroupForm form{u"  Floor 3  "};
  DialogRefusal refusal;
  ASSERT_EQ(NewGroupApply(manager, form, 7000, refusal), kDialogOk);

  const ControlRecord& record = manager.record;
  EXPECT_EQ(record.groupCount, 3);
  EXPECT_EQ(record.nextGroupId, 4);
  EXPECT_EQ(record.groups[2].groupId, 3);
  EXPECT_EQ(record.groups[2].registeredAt, 7000u);
  EXPECT_EQ(record.groups[2].switchCount, 0);
  EXPECT_STREQ(record.groups[2].name, "Floor 3");

  // groups_list.reg: one 56-byte record, id at 0, time at 4, name at 16.
  const std::string list = ReadWholeFile(dir.File("Project/groups_list.reg"));
  ASSERT_EQ(list.size(), 56u);
  EXPECT_EQ(static_cast<uint8_t>(list[0]) | static_cast<uint8_t>(list[1]) << 8, 3);
  EXPECT_EQ(Le32(list, 4), 7000u);
  EXPECT_EQ(std::string(list.data() + 16), "Floor 3");
  EXPECT_TRUE(IsFolder(dir.File("Project/Base/00003")));
}

TEST_F(GroupDialogTest, NamesAreRefusedEmptyTooLongOrTakenAndNothingChanges) {
  // Group 2 gets a name of full-width letters, which differ from their other case.
  SetFieldText(manager.record.groups[1].name, platform::Utf16ToCp932(u"ｇｒｏｕｐ"));
  const std::u16string longest(38, u'x');
  struct Case {
    std::u16string typed;
    uint32_t message;  // 0: accepted
    std::u16string text;
  } cases[] = {
      {u"", 2065, u"分類グループ名の入力を行って下さい。"},
      {u" \t ", 2065, u"分類グループ名の入力を行って下さい。"},
      {longest + u"y", 2066, u"分類グループ名は、38 文字数（半角文字数）以内に収めて下さい。"},
      // 20 double-byte characters are 40 bytes.
      {std::u16string(20, u'名'), 2066,
       u"分類グループ名は、38 文字数（半角文字数）以内に収めて下さい。"},
      {u"GROUP1", 2067, u"入力されたグループ名は登録済みです。"},
      {u"group1", 2067, u"入力されたグループ名は登録済みです。"},
      {u"ｇｒｏｕｐ", 2067, u"入力されたグループ名は登録済みです。"},
      {u"ＧＲＯＵＰ", 0, u""},
      {longest, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.typed));
    const ControlRecord before = manager.record;
    GroupForm form{c.typed};
    DialogRefusal refusal;
    const int result = NewGroupApply(manager, form, 7000, refusal);
    if (c.message == 0) {
      EXPECT_EQ(result, kDialogOk);
      manager.record = before;
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(refusal.control, kGroupNameEdit);
    EXPECT_EQ(refusal.text, c.text);
    EXPECT_TRUE(form.name.empty());
    EXPECT_EQ(std::memcmp(&before, &manager.record, sizeof before), 0);
  }
}

TEST_F(GroupDialogTest, RefusedNewGroupWritesNoHistoryAndNoFolder) {
  GroupForm form{u"Group2"};
  DialogRefusal refusal;
  EXPECT_EQ(NewGroupApply(manager, form, 7000, refusal), 0);
  EXPECT_FALSE(FileExists(dir.File("Project/groups_list.reg")));
  EXPECT_FALSE(IsFolder(dir.File("Project/Base/00003")));
}

TEST_F(GroupDialogTest, RenameChangesOnlyTheNameAndMayChangeItsOwnCase) {
  GroupForm form;
  ASSERT_TRUE(RenameGroupOpen(manager, 1, form));
  EXPECT_EQ(form.name, u"Group1");

  ControlRecord expected = manager.record;
  form.name = u"GROUP1";
  DialogRefusal refusal;
  ASSERT_EQ(RenameGroupApply(manager, 1, form, refusal), kDialogOk);
  std::memset(expected.groups[0].name, 0, sizeof expected.groups[0].name);
  std::memcpy(expected.groups[0].name, "GROUP1", 6);
  EXPECT_EQ(std::memcmp(&expected, &manager.record, sizeof expected), 0);
  EXPECT_FALSE(FileExists(dir.File("Project/groups_list.reg")));
}

TEST_F(GroupDialogTest, RefusedRenameShowsTheGroupsNameAgain) {
  const ControlRecord before = manager.record;
  for (const std::u16string& typed : {std::u16string(u"group2"), std::u16string(u"")}) {
    GroupForm form{typed};
    DialogRefusal refusal;
    EXPECT_EQ(RenameGroupApply(manager, 1, form, refusal), 0);
    EXPECT_EQ(form.name, u"Group1");
    EXPECT_EQ(std::memcmp(&before, &manager.record, sizeof before), 0);
  }
  GroupForm form;
  EXPECT_FALSE(RenameGroupOpen(manager, 77, form));
}

}  // namespace
}  // namespace kestrin::testing
