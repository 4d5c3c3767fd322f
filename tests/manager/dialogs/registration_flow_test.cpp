// The registration dialogs' cores behind the real commands: what the commands write and send is
// what the dialogs registered, with the ids the dialogs hand out.

#include <gtest/gtest.h>

#include "manager/command_ids.h"
#include "manager/commands/command_handler.h"
#include "manager/dialogs/group_dialogs.h"
#include "manager/dialogs/switch_apply.h"
#include "manager/dialogs/switch_form.h"
#include "tests/manager/command_fixture.h"

namespace kestrin::testing {
namespace {

class RegistrationFlowTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_EQ(::mkdir(dir.File("Project/Base").c_str(), 0700), 0);
    manager.folders.base = platform::Utf8ToUtf16(dir.File("Project/Base"));
  }
};

TEST_F(RegistrationFlowTest, NewGroupIsWrittenAndAnnouncedWithItsId) {
  ui.dialogAnswer = [](Manager& m, DialogId dialog, DialogParams&) {
    EXPECT_EQ(dialog, DialogId::kNewGroup);
    GroupForm form{u"Annex"};
    DialogRefusal refusal;
    return NewGroupApply(m, form, 5000, refusal);
  };
  MainCommandHandler(manager, IDM_NEW_GROUP, 0);
  const ControlRecord written = FileRecord();
  EXPECT_EQ(written.groupCount, 3);
  EXPECT_STREQ(written.groups[2].name, "Annex");
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S4A");
  EXPECT_EQ(Word(requests[0], 48), 3);
  EXPECT_TRUE(FileExists(dir.File("Project/groups_list.reg")));
}

TEST_F(RegistrationFlowTest, NewHubIsWrittenAndAnnouncedWithItsGroupAndId) {
  ui.dialogAnswer = [](Manager& m, DialogId dialog, DialogParams& params) {
    EXPECT_EQ(dialog, DialogId::kNewSwitch);
    SwitchForm form = NewSwitchFormOpen(m.record, params.first, params.second);
    form.groupChoice = 1;
    form.name = u"Core";
    const uint8_t address[4] = {198, 18, 0, 1};
    std::memcpy(form.address, address, 4);
    DialogRefusal refusal;
    return NewSwitchApply(m, form, 5000, params.first, params.second, refusal);
  };
  MainCommandHandler(manager, IDM_NEW_SWITCH, 0);
  const ControlRecord written = FileRecord();
  ASSERT_EQ(written.groups[1].switchCount, 1);
  EXPECT_EQ(written.groups[1].switches[0].addressKey, 0xC6120001u);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S4E");
  EXPECT_EQ(Word(requests[0], 48), 2);
  EXPECT_EQ(Word(requests[0], 50), 1);
}

TEST_F(RegistrationFlowTest, AnUnwritableSettingsFileTakesTheGroupBackButNotItsId) {
  SettingsFileUnwritable();
  ui.dialogAnswer = [](Manager& m, DialogId, DialogParams&) {
    GroupForm form{u"Annex"};
    DialogRefusal refusal;
    return NewGroupApply(m, form, 5000, refusal);
  };
  MainCommandHandler(manager, IDM_NEW_GROUP, 0);
  EXPECT_EQ(manager.record.groupCount, 2);
  // The history already names id 3: the next group gets 4.
  EXPECT_EQ(manager.record.nextGroupId, 4);
  EXPECT_TRUE(Requests().empty());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
}

}  // namespace
}  // namespace kestrin::testing
